/*
 * Makes each clip once, on first request; the map keeps returned pointers valid as more clips are
 * added.
 */
#include "clips.h"

namespace engine {

const std::vector<std::int16_t>* ClipLibrary::Samples(const std::string& key) {
    if (const auto made = made_.find(key); made != made_.end()) return &made->second;
    const auto maker = makers_.find(key);
    if (maker == makers_.end()) return nullptr;
    return &made_.emplace(key, maker->second()).first->second;
}

}  // namespace engine
