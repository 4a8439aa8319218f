#pragma once

#include <filesystem>
#include <optional>

namespace engine {

// What the engine itself is told at start; the app's own settings live with the app.
struct Settings {
    std::filesystem::path dataDir;
    std::optional<bool> network;  // overrides the device's own reachability answer
};

}  // namespace engine
