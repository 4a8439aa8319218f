/*
 * Works out the game's settings from defaults, a JSON file and the command line. ParseSettings
 * parses the flags first, because they name the data directory and the file, but holds back those
 * that stand for a setting until the file has been read. Both sources then go through Apply, so a
 * value is checked the same way wherever it came from. Failures travel as text: an empty string
 * means success, and the first error ends the work.
 */
#include "app_settings.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace app {

std::filesystem::path DefaultDataDir() {
    // A variable that is set but empty counts as unset. This one is used as it stands, while
    // XDG_DATA_HOME=/x gives /x/ludo.
    if (const char* dir = std::getenv("LUDO_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "ludo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "ludo";
    // With none of the three variables set, the data goes under the directory the game was started
    // in.
    return std::filesystem::current_path() / "ludo-data";
}

namespace {

// "auto" empties the optional, so --network auto undoes an "on" or "off" from the file. When the
// text is refused, out keeps its value.
bool ParseNetwork(const std::string& value, std::optional<bool>& out) {
    if (value == "on") out = true;
    else if (value == "off") out = false;
    else if (value == "auto") out.reset();
    else return false;
    return true;
}

bool ParseSeconds(const std::string& value, int& out) {
    int seconds = 0;
    const auto* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, seconds);
    // from_chars stops at the first character it can't use, so "15s" yields 15 with ptr short of
    // end and is refused. A leading plus or space is refused too, and a number too big for an int
    // sets ec.
    if (value.empty() || ec != std::errc() || ptr != end || seconds < 1 || seconds > 3600) return false;
    out = seconds;
    return true;
}

// Applies one named setting; the same names serve the file and the flags.
std::string Apply(AppSettings& s, const std::string& name, const std::string& value) {
    if (name == "databaseUrl") s.databaseUrl = value;
    else if (name == "adGameId") s.adGameId = value;
    else if (name == "adPlacement") s.adPlacement = value;
    else if (name == "adSeconds") {
        if (!ParseSeconds(value, s.adSeconds)) return "adSeconds must be a whole number from 1 to 3600, not \"" + value + "\"";
    } else if (name == "network") {
        if (!ParseNetwork(value, s.engine.network)) return "network must be on, off or auto, not \"" + value + "\"";
    } else return "unknown setting \"" + name + "\"";
    // Runs after the assignment, so s already holds the empty text when this error is returned.
    if (name == "adPlacement" && value.empty()) return "adPlacement must not be empty";
    return {};
}

std::string ReadFile(const std::filesystem::path& file, AppSettings& s) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot read the settings file " + file.string();
    std::stringstream buffer;
    buffer << in.rdbuf();
    // The false turns exceptions off: bad JSON gives a discarded value, tested on the next line.
    const auto doc = nlohmann::json::parse(buffer.str(), nullptr, false);
    if (doc.is_discarded()) return "the settings file " + file.string() + " is not valid JSON";
    if (!doc.is_object()) return "the settings file " + file.string() + " must hold a JSON object";
    // Settings are applied one at a time, so an error leaves the earlier ones in s; the caller
    // must go by the returned text.
    for (const auto& [name, value] : doc.items()) {
        // A length may be written as a number too; every other setting is a text.
        const bool number = value.is_number_integer() && name == "adSeconds";
        if (!value.is_string() && !number)
            return "the settings file " + file.string() + ": \"" + name + "\" must be a text";
        // dump turns the number 20 into "20", which then meets the same range check as a text.
        // 20.5 is no integer and has been refused above.
        if (auto error = Apply(s, name, number ? value.dump() : value.get<std::string>()); !error.empty())
            return "the settings file " + file.string() + ": " + error;
    }
    return {};
}

}  // namespace

SettingsResult ParseSettings(const std::vector<std::string>& args) {
    SettingsResult result;
    AppSettings& s = result.settings;
    CLI::App cli("Ludo: two to four players on one device, or one against the computer.", "ludo");
    cli.set_help_flag();  // answered below, so that main decides how to print it
    bool help = false;
    std::string script, dataDir, settingsFile;
    // Flags that name a setting of the file: applied after it, in the order given.
    const std::pair<const char*, const char*> kSettingFlags[] = {{"--database-url", "databaseUrl"},
                                                                 {"--ad-game-id", "adGameId"},
                                                                 {"--ad-placement", "adPlacement"},
                                                                 {"--ad-seconds", "adSeconds"},
                                                                 {"--network", "network"}};
    // Filled by the option callbacks during parsing. With adSeconds 30 in the file and
    // --ad-seconds 20, Apply runs for the file, then for the flag, and 20 stays.
    std::vector<std::pair<std::string, std::string>> flagged;
    cli.add_flag("-h,--help", help, "Print this help and exit");
    cli.add_flag("--headless", s.headless, "Run without a window (needs --script)");
    bool everyFrame = false;
    cli.add_flag("--every-frame", everyFrame, "Run every frame of a script, none passed over (the output is the same)");
    cli.add_option("--script", script, "Run the script FILE (- for standard input) on the virtual clock")
        ->type_name("FILE|-");
    cli.add_option("--data-dir", dataDir, "The user's data directory")->type_name("DIR");
    cli.add_option("--settings", settingsFile, "A settings file (default DIR/settings.json)")->type_name("FILE");
    const char* kTypes[] = {"embedded|http://HOST:PORT", "ID", "ID", "SECONDS", "on|off|auto"};
    for (std::size_t i = 0; i < std::size(kSettingFlags); ++i) {
        const auto [flag, name] = kSettingFlags[i];
        cli.add_option_function<std::string>(
               flag, [&flagged, name = std::string(name)](const std::string& v) { flagged.emplace_back(name, v); },
               std::string("Setting ") + name)
            ->type_name(kTypes[i]);
    }
    // Taken before parsing, so the usage text is also there when parsing fails.
    result.help = cli.help();

    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        cli.parse(reversed);
    } catch (const CLI::ParseError& e) {
        result.error = e.what();
        return result;
    }
    // Asking for help doesn't stop the work below, so an error may be set as well; main looks at
    // helpRequested first.
    result.helpRequested = help;
    s.engine.frameSkipping = !everyFrame;
    s.engine.flushLogEachLine = !s.headless;
    if (!script.empty()) s.script = script;
    // Must come before the file's path, whose default lies in this directory.
    s.engine.dataDir = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
    const std::filesystem::path file =
        settingsFile.empty() ? s.engine.dataDir / "settings.json" : std::filesystem::path(settingsFile);
    std::error_code ec;
    // A file named with --settings must be readable, or ReadFile reports it; the default one may
    // be absent. Passing ec keeps exists from throwing, and a failed check counts as absent.
    if (!settingsFile.empty() || std::filesystem::exists(file, ec)) {
        if (auto error = ReadFile(file, s); !error.empty()) {
            result.error = error;
            return result;
        }
    }
    // Reached only when the file was accepted: a bad value there is an error even if a flag would
    // have replaced it.
    for (const auto& [name, v] : flagged) {
        if (auto error = Apply(s, name, v); !error.empty()) {
            result.error = error;
            return result;
        }
    }
    return result;
}

}  // namespace app
