// The game's program in a page. The shell page (web/shell.html) mounts the data directory
// from IndexedDB, fetches a script when the address asks for one, and calls main with the
// same flags as the desktop's; the browser then drives the frames (src/platform/web).
#include <emscripten.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app.h"
#include "platform/sdl/mixer.h"
#include "platform/sdl/window.h"
#include "platform/web/browser_loop.h"
#include "script_commands.h"
#include "script_runner.h"

extern "C" {
// src/platform/web/library.js
void ludo_web_script_done(int status);
void ludo_web_first_frame(void);
}

namespace {

// What lives on after main returns, while the browser runs the frames.
struct Live {
    std::unique_ptr<app::App> game;
    std::unique_ptr<sdl::Window> window;
    std::unique_ptr<sdl::Mixer> mixer;
    // window.ludoCommand's runner: the scripted mode's commands against the drawn game.
    std::ostringstream output;
    std::unique_ptr<app::ScriptRunner> commands;
};
Live* live = nullptr;

int RunScript(app::App& game, const std::filesystem::path& path) {
    app::ScriptRunner runner(game.engine(), std::cout);
    app::AddAppCommands(runner, game);
    std::ifstream file(path);
    if (!file) {
        std::cerr << "ludo: cannot read the script " << path.string() << "\n";
        return 2;
    }
    const int status = runner.Run(file, std::cerr);
    game.engine().Quit();
    std::cout.flush();
    return status;
}

}  // namespace

// One command of the scripted mode, run between frames; its output lines, then, when the
// line was wrong, "error: " and why.
extern "C" EMSCRIPTEN_KEEPALIVE const char* ludo_web_command(const char* line) {
    static std::string reply;
    if (!live || !live->commands) return "error: the game is not running";
    live->output.str({});
    std::istringstream script(line);
    std::ostringstream errors;
    // The command's frames are drawn, as a script's in the desktop's window.
    engine::Engine& engine = live->game->engine();
    engine.onFrameEnd = [] { live->window->Render(); };
    const int status = live->commands->Run(script, errors);
    engine.onFrameEnd = nullptr;
    reply = live->output.str();
    if (status != 0) reply += "error: " + errors.str();
    return reply.c_str();
}

int main(int argc, char** argv) {
    const auto parsed = app::ParseSettings(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "ludo: " << parsed.error << "\n";
        ludo_web_script_done(2);
        return 2;
    }
    const app::AppSettings& settings = parsed.settings;
    live = new Live;
    try {
        live->game = std::make_unique<app::App>(settings);
    } catch (const std::exception& e) {
        std::cerr << "ludo: " << e.what() << "\n";
        ludo_web_script_done(2);
        return 2;
    }
    app::App& game = *live->game;
    if (settings.script) game.engine().log().SetEcho(false);
    game.Begin();
    if (settings.headless && settings.script) {
        const int status = RunScript(game, *settings.script);
        ludo_web_script_done(status);
        return status;
    }

    std::string error;
    live->window = sdl::Window::Open(game.engine(), error);
    if (!live->window) {
        std::cerr << "ludo: cannot open the window: " << error << "\n";
        return 1;
    }
    live->mixer = sdl::Mixer::Attach(game.engine());
    live->commands = std::make_unique<app::ScriptRunner>(game.engine(), live->output);
    app::AddAppCommands(*live->commands, game);
    web::RunBrowserLoop(game.engine(), *live->window,
                        {.afterFirstFrame =
                             [] {
                                 live->mixer->Start();
                                 ludo_web_first_frame();
                             },
                         .afterQuit =
                             [] {
                                 // As the desktop's end: the scene, the client (its queued
                                 // writes finish), then the engine; the mixer and window first.
                                 live->commands.reset();
                                 live->mixer.reset();
                                 live->window.reset();
                                 live->game.reset();
                             }});
    return 0;
}
