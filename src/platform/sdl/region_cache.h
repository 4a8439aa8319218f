#pragma once

#include <SDL.h>

#include <cstdint>
#include <unordered_map>

namespace sdl {

// Pixels of parts of the output as they stood after the draw calls of a given key, so that
// calls met again (the turn frame back at a pose it had) are replaced by a copy of their
// result. Holds at most `byteBudget` bytes, forgetting the least recently used first.
class RegionCache {
public:
    RegionCache(Uint32 format, std::size_t byteBudget) : format_(format), budget_(byteBudget) {}
    ~RegionCache() { Clear(); }
    RegionCache(const RegionCache&) = delete;
    RegionCache& operator=(const RegionCache&) = delete;

    // Draws what was kept under `key` into `region`; false when nothing is.
    bool Restore(SDL_Renderer* renderer, std::uint64_t key, const SDL_Rect& region);
    // Reads `region` of the output back and keeps it under `key`.
    void Keep(SDL_Renderer* renderer, std::uint64_t key, const SDL_Rect& region);
    void SetBudget(std::size_t byteBudget) { budget_ = byteBudget; }
    void Clear();
    std::size_t size() const { return entries_.size(); }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        SDL_Rect region{0, 0, 0, 0};
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;
    };
    void MakeRoom(std::size_t bytes);

    Uint32 format_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
    std::unordered_map<std::uint64_t, Entry> entries_;
};

}  // namespace sdl
