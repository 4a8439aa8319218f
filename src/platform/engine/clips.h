#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

inline constexpr int kClipSampleRate = 44100;

// The game's sound clips by key, as mono 16-bit samples at kClipSampleRate. The game
// registers how each is made; it is made the first time someone asks for it, then kept.
// Main thread only.
class ClipLibrary {
public:
    using Maker = std::function<std::vector<std::int16_t>()>;

    void Register(std::string key, Maker make) { makers_[std::move(key)] = std::move(make); }
    // Null for a key that no clip has.
    const std::vector<std::int16_t>* Samples(const std::string& key);

private:
    std::map<std::string, Maker> makers_;
    std::map<std::string, std::vector<std::int16_t>> made_;
};

}  // namespace engine
