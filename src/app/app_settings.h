#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/settings.h"

namespace app {

// What the app is told at start: a settings file (JSON) and command-line flags, the flags
// winning. Everything that a deployment may change lives here; nothing is built in.
struct AppSettings {
    engine::Settings engine;
    std::string databaseUrl = "embedded";
    std::string adGameId = "ludo-house-ads";
    std::string adPlacement = "rewardedVideo";
    int adSeconds = 15;  // length of a house ad's video, at least 1

    bool headless = false;
    std::optional<std::filesystem::path> script;  // "-" for standard input
};

struct SettingsResult {
    AppSettings settings;
    std::string error;  // empty when the settings are usable
    bool helpRequested = false;
    std::string help;   // the usage text
};

// The user's data directory: $LUDO_DATA_DIR, else $XDG_DATA_HOME/ludo, else ~/.local/share/ludo.
std::filesystem::path DefaultDataDir();

SettingsResult ParseSettings(const std::vector<std::string>& args);

}  // namespace app
