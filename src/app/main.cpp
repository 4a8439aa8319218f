#include <fstream>
#include <iostream>

#include "app.h"
#include "script_runner.h"

namespace {

int RunScript(app::App& game, const std::filesystem::path& path) {
    app::ScriptRunner runner(game.engine(), std::cout);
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
    game.engine().Quit();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = engine::ParseSettings(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.helpRequested) {
        std::cout << engine::SettingsUsage();
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "ludo: " << parsed.error << "\n" << engine::SettingsUsage();
        return 2;
    }
    const engine::Settings& settings = parsed.settings;
    if (settings.headless && !settings.script) {
        std::cerr << "ludo: --headless needs --script FILE (or - for standard input)\n";
        return 2;
    }
    app::App game(settings);
    // A script's output is its own; the log stays in the file and in the `log` command.
    if (settings.script) game.engine().log().SetEcho(false);
    game.Begin();
    if (settings.script) return RunScript(game, *settings.script);
    std::cerr << "ludo: this build has no window yet; run with --headless --script FILE\n";
    return 2;
}
