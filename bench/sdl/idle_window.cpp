// Runs a real window for some seconds so that idle_cpu.sh can measure its CPU use:
//   bench_sdl_idle_window match SECONDS   the busy match in the game's window loop, untouched
//   bench_sdl_idle_window motion SECONDS [HEIGHT]
//                                         the busy match in motion (the die tumbling, a token
//                                         walking) in a window HEIGHT pixels tall (the default 720)
//   bench_sdl_idle_window game SECONDS    the game itself, led into a four-player match, untouched
//   bench_sdl_idle_window clear SECONDS [HEIGHT]
//                                         a bare window that clears and presents at 30 fps
//                                         (once at least)
//   bench_sdl_idle_window start           the game as it starts, in the game's window loop, quitting
//                                         once its first frame is presented
// With SECONDS 0, clear and start print "first_frame_ns N": the real-time clock as the first
// frame is presented, for startup.sh to take the time from exec.
#include <SDL.h>

#include <iostream>
#include <string>

#include "app/app.h"
#include "busy_scene.h"
#include "clear_window.h"
#include "platform/sdl/mixer.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_renderer.h"

namespace {

// Runs the window loop until `seconds` of the engine's time have passed, the window `height`
// pixels tall when given.
int RunFor(engine::Engine& engine, double seconds, int height = 0) {
    std::string error;
    auto window = sdl::Window::Open(engine, error);
    if (!window) {
        std::cerr << error << "\n";
        return 1;
    }
    if (height > 0) SDL_SetWindowSize(window->handle(), height * 9 / 16, height);
    const double until = engine.time() + seconds;
    engine.onFrameEnd = [&engine, until] {
        if (engine.time() >= until) engine.Quit();
    };
    const int status = sdl::RunWindowLoop(engine, *window);
    engine.onFrameEnd = nullptr;
    std::cout << "frames run " << engine.frameCount() << ", drawn " << window->framesDrawn() << ", pixels drawn "
              << window->pixelsDrawn() << "\n";
    return status;
}

engine::Settings BenchSettings(const char* name) {
    engine::Settings settings;
    settings.dataDir = std::filesystem::temp_directory_path() / name;
    settings.network = false;
    return settings;
}

int IdleMatch(double seconds, void (*author)(engine::Scene&) = sdl_bench::AuthorBusyMatch, int height = 0) {
    engine::Engine engine(BenchSettings("ludo-bench-idle"));
    engine.log().SetEcho(false);
    engine.RegisterScene("Match", author);
    engine.LoadSceneNow("Match");
    return RunFor(engine, seconds, height);
}

int IdleGame(double seconds) {
    app::AppSettings settings;
    settings.engine = BenchSettings("ludo-bench-idle-game");
    app::App game(settings);
    engine::Engine& engine = game.engine();
    engine.log().SetEcho(false);
    game.Begin();
    for (const char* button : {"offlineButton", "FourPlayersButton"}) {
        engine::GameObject* o = engine.Find(button);
        if (!o) {
            std::cerr << "no " << button << " in the scene\n";
            return 1;
        }
        engine.Tap(*o);
        for (int i = 0; i < 3; ++i) engine.RunFrame(1.0 / 30);
    }
    return RunFor(engine, seconds);
}

// As the game's main does without a script: the start screen in the window loop, the sound
// device opened after the first frame.
int FirstFrame() {
    app::AppSettings settings;
    settings.engine = BenchSettings("ludo-bench-first-frame");
    app::App game(settings);
    engine::Engine& engine = game.engine();
    engine.log().SetEcho(false);
    game.Begin();
    std::string error;
    auto window = sdl::Window::Open(engine, error);
    if (!window) {
        std::cerr << error << "\n";
        return 1;
    }
    auto mixer = sdl::Mixer::Attach(engine);
    return sdl::RunWindowLoop(engine, *window, [&] {
        sdl_bench::PrintFirstFrameTime();
        mixer->Start();
        engine.Quit();
    });
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const double seconds = argc > 2 ? std::stod(argv[2]) : 60;
    const int height = argc > 3 ? std::stoi(argv[3]) : 720;
    if (mode == "match") return IdleMatch(seconds);
    if (mode == "motion") return IdleMatch(seconds, sdl_bench::AuthorBusyMatchInMotion, height);
    if (mode == "game") return IdleGame(seconds);
    if (mode == "clear") return sdl_bench::ClearAndPresent(seconds, height);
    if (mode == "start") return FirstFrame();
    std::cerr << "usage: bench_sdl_idle_window match|game SECONDS, motion|clear SECONDS [HEIGHT], or start\n";
    return 2;
}
