/*
 * Builds the start settings from defaults, a JSON settings file and the command line.
 * ParseSettings walks the arguments first, because they can name the data directory and the
 * settings file; then it applies the file, and last the named flags it held back, so a flag wins
 * over the same setting in the file. Both sources go through Apply and so share its names and
 * checks. The helpers return errors as text, empty meaning success, and the first error ends the
 * parse.
 */
#include "settings.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {

// A variable set to the empty string counts as unset and falls through to the next choice.
// LUDO_DATA_DIR is used as given, while the other two get a subdirectory: XDG_DATA_HOME=/x gives
// /x/ludo.
std::filesystem::path DefaultDataDir() {
    if (const char* dir = std::getenv("LUDO_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "ludo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "ludo";
    return std::filesystem::current_path() / "ludo-data";
}

const char* SettingsUsage() {
    return "usage: ludo [--headless] [--script FILE|-] [--data-dir DIR] [--settings FILE]\n"
           "            [--database-url embedded|http://HOST:PORT] [--ad-game-id ID]\n"
           "            [--ad-placement ID] [--network on|off|auto]\n"
           "            [--every-frame]\n";
}

namespace {

// "auto" is a value of its own that clears the override, so a flag can undo an "on" from the file.
// An unknown word leaves `out` as it was.
bool ParseNetwork(const std::string& value, std::optional<bool>& out) {
    if (value == "on") out = true;
    else if (value == "off") out = false;
    else if (value == "auto") out.reset();
    else return false;
    return true;
}

// Applies one named setting; the same names serve the file and the flags.
std::string Apply(Settings& s, const std::string& name, const std::string& value) {
    if (name == "databaseUrl") s.databaseUrl = value;
    else if (name == "adGameId") s.adGameId = value;
    else if (name == "adPlacement") s.adPlacement = value;
    else if (name == "network") {
        if (!ParseNetwork(value, s.network)) return "network must be on, off or auto, not \"" + value + "\"";
    } else return "unknown setting \"" + name + "\"";
    // The assignment above has already happened when this fails, so settings that come back with
    // an error may be partly changed.
    if (name == "adPlacement" && value.empty()) return "adPlacement must not be empty";
    return {};
}

std::string ReadFile(const std::filesystem::path& file, Settings& s) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return "cannot read the settings file " + file.string();
    std::stringstream buffer;
    buffer << in.rdbuf();
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(buffer.str());
    } catch (const std::exception& e) {
        return "the settings file " + file.string() + " is not valid JSON: " + e.what();
    }
    // A bare array or number is valid JSON too, and items() would walk an array with its indexes
    // as names.
    if (!doc.is_object()) return "the settings file " + file.string() + " must hold a JSON object";
    for (const auto& [name, value] : doc.items()) {
        // Tested first because get<std::string>() throws on other types, and this loop is outside
        // the try block. So "network": true is refused, while "network": "on" passes.
        if (!value.is_string())
            return "the settings file " + file.string() + ": \"" + name + "\" must be a text";
        if (auto error = Apply(s, name, value.get<std::string>()); !error.empty())
            return "the settings file " + file.string() + ": " + error;
    }
    return {};
}

}  // namespace

SettingsResult ParseSettings(const std::vector<std::string>& args) {
    static const std::map<std::string, std::string> kValueFlags = {
        {"--database-url", "databaseUrl"}, {"--ad-game-id", "adGameId"},
        {"--ad-placement", "adPlacement"}, {"--network", "network"}};

    SettingsResult result;
    Settings& s = result.settings;
    std::optional<std::filesystem::path> settingsFile;
    std::vector<std::pair<std::string, std::string>> flagged;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Moves `i` on, so the loop does not read the value as a flag. The next argument is taken
        // whatever it looks like: "--script --headless" sets the script to "--headless".
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            result.helpRequested = true;
        } else if (arg == "--headless") {
            s.headless = true;
        } else if (arg == "--every-frame") {
            s.frameSkipping = false;
        } else if (arg == "--script" || arg == "--data-dir" || arg == "--settings" || kValueFlags.contains(arg)) {
            auto v = value();
            if (!v) {
                result.error = arg + " needs a value";
                return result;
            }
            if (arg == "--script") s.script = *v;
            else if (arg == "--data-dir") s.dataDir = *v;
            else if (arg == "--settings") settingsFile = *v;
            else flagged.emplace_back(kValueFlags.at(arg), *v);
        } else {
            result.error = "unknown argument \"" + arg + "\"";
            return result;
        }
    }

    if (s.dataDir.empty()) s.dataDir = DefaultDataDir();
    const auto file = settingsFile.value_or(s.dataDir / "settings.json");
    std::error_code ec;
    // A file named with --settings must be readable, but a missing default file is simply skipped.
    // The error_code overload keeps exists() from throwing.
    if (settingsFile || std::filesystem::exists(file, ec)) {
        if (auto error = ReadFile(file, s); !error.empty()) {
            result.error = error;
            return result;
        }
    }
    for (const auto& [name, v] : flagged) {
        if (auto error = Apply(s, name, v); !error.empty()) {
            result.error = error;
            return result;
        }
    }
    return result;
}

}  // namespace engine
