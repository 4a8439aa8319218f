#include <csignal>
#include <fstream>
#include <iostream>

#include "app.h"
#include "platform/sdl/mixer.h"
#include "platform/sdl/window.h"
#include "script_commands.h"
#include "script_runner.h"

namespace {

int RunScript(app::App& game, const std::filesystem::path& path) {
    app::ScriptRunner runner(game.engine(), std::cout);
    app::AddAppCommands(runner, game);
    std::ifstream file;
    if (path != "-") {
        file.open(path);
        if (!file) {
            std::cerr << "ludo: cannot read the script " << path.string() << "\n";
            return 2;
        }
    }
    const int status = runner.Run(path == "-" ? std::cin : file, std::cerr);
    // The end of a script leaves the app as a person would, quit handlers and all.
    runner.Quit();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // A write to a connection the server has closed fails that request; over TLS it would
    // otherwise raise SIGPIPE and end the game.
    std::signal(SIGPIPE, SIG_IGN);
    const auto parsed = app::ParseSettings(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.helpRequested) {
        std::cout << parsed.help;
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "ludo: " << parsed.error << "\n" << parsed.help;
        return 2;
    }
    const app::AppSettings& settings = parsed.settings;
    if (settings.headless && !settings.script) {
        std::cerr << "ludo: --headless needs --script FILE (or - for standard input)\n";
        return 2;
    }
    std::unique_ptr<app::App> created;
    try {
        created = std::make_unique<app::App>(settings);
    } catch (const std::exception& e) {
        std::cerr << "ludo: " << e.what() << "\n";
        return 2;
    }
    app::App& game = *created;
    // A script's output is its own; the log stays in the file and in the `log` command.
    if (settings.script) game.engine().log().SetEcho(false);
    game.Begin();
    if (settings.headless) return RunScript(game, *settings.script);

    std::string error;
    auto window = sdl::Window::Open(game.engine(), error);
    if (!window) {
        std::cerr << "ludo: cannot open the window: " << error << "\n";
        return 1;
    }
    // Destroyed before the engine; its device opens once the first frame is shown.
    auto mixer = sdl::Mixer::Attach(game.engine());
    if (settings.script) {
        // The script drives the real window, frame by frame on the virtual clock.
        game.engine().onFrameEnd = [&window, &mixer] {
            window->PumpEvents();
            window->Render();
            mixer->Start();
        };
        window->Render();
        const int status = RunScript(game, *settings.script);
        game.engine().onFrameEnd = nullptr;
        return status;
    }
    return sdl::RunWindowLoop(game.engine(), *window, [&mixer] { mixer->Start(); });
}
