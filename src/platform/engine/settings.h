#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// What the app is told at start: a settings file (JSON) and command-line flags, the flags
// winning. Everything that a deployment may change lives here; nothing is built in.
struct Settings {
    std::string databaseUrl = "embedded";
    std::string adGameId = "ludo-house-ads";
    std::string adPlacement = "rewardedVideo";
    std::filesystem::path dataDir;
    std::optional<bool> network;  // overrides the device's own reachability answer

    bool headless = false;
    // Scripts pass over frames in which nothing can change; off runs every frame (the two
    // give the same output, which the tests check).
    bool frameSkipping = true;
    std::optional<std::filesystem::path> script;  // "-" for standard input
};

struct SettingsResult {
    Settings settings;
    std::string error;  // empty when the settings are usable
    bool helpRequested = false;
};

// The user's data directory: $LUDO_DATA_DIR, else $XDG_DATA_HOME/ludo, else ~/.local/share/ludo.
std::filesystem::path DefaultDataDir();

SettingsResult ParseSettings(const std::vector<std::string>& args);
const char* SettingsUsage();

}  // namespace engine
