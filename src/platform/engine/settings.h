#pragma once

#include <filesystem>
#include <optional>

namespace engine {

// What the engine itself is told at start; the app's own settings live with the app.
struct Settings {
    std::filesystem::path dataDir;
    std::optional<bool> network;  // overrides the device's own reachability answer
    // Scripts pass over frames in which nothing can change; off runs every frame (the two
    // give the same output, which the tests check).
    bool frameSkipping = true;
    // A window's log is flushed line by line, to be read while it runs; a script's at the end.
    bool flushLogEachLine = true;
};

}  // namespace engine
