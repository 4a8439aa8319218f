package org.ludo.game;

import org.libsdl.app.SDLActivity;

/** The game in SDL's activity: which native libraries it loads and where the player's data lives. */
public class LudoActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        // Each before the libraries that need it; SDLActivity calls SDL_main in the last one.
        return new String[] {"c++_shared", "SDL2", "SDL2_ttf", "SDL2_image", "main"};
    }

    @Override
    protected String[] getArguments() {
        // The app's private storage: kept across runs and updates, removed with the app.
        return new String[] {"--data-dir", getFilesDir().getAbsolutePath()};
    }
}
