/*
 * Keeps finished parts of the output as textures, found again by key, within a budget of bytes.
 * Keep reads the pixels back once they are drawn; Restore copies them out in place of drawing. A
 * counter stamps each use, and MakeRoom drops the lowest stamp first. The textures belong to the
 * renderer passed in, so the cache must be cleared while that still exists.
 */
#include "region_cache.h"

#include <algorithm>

namespace sdl {

bool RegionCache::Restore(SDL_Renderer* renderer, std::uint64_t key, const SDL_Rect& region) {
    const auto it = entries_.find(key);
    // A key kept for another rectangle does not count: the copy is not moved or scaled.
    if (it == entries_.end() || !SDL_RectEquals(&it->second.region, &region)) return false;
    it->second.lastUse = ++clock_;
    SDL_RenderSetClipRect(renderer, &region);
    SDL_RenderCopy(renderer, it->second.texture, nullptr, &region);
    SDL_RenderSetClipRect(renderer, nullptr);
    return true;
}

void RegionCache::Keep(SDL_Renderer* renderer, std::uint64_t key, const SDL_Rect& region) {
    const std::size_t bytes = static_cast<std::size_t>(region.w) * static_cast<std::size_t>(region.h) * 4;
    // A budget of 0 keeps nothing, and a part larger than the whole budget does not push the
    // others out.
    if (region.w <= 0 || region.h <= 0 || bytes > budget_ || entries_.contains(key)) return;
    MakeRoom(bytes);
    SDL_Texture* texture = SDL_CreateTexture(renderer, format_, SDL_TEXTUREACCESS_STREAMING, region.w, region.h);
    if (!texture) return;
    // The copy has to replace what it lands on, whatever alpha was read back.
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    void* pixels = nullptr;
    int pitch = 0;
    bool read = false;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
        read = SDL_RenderReadPixels(renderer, &region, format_, pixels, pitch) == 0;
        SDL_UnlockTexture(texture);
    }
    if (!read) {
        SDL_DestroyTexture(texture);
        return;
    }
    entries_[key] = {texture, region, bytes, ++clock_};
    bytes_ += bytes;
}

void RegionCache::MakeRoom(std::size_t bytes) {
    // With a budget of 100, 90 in use and 30 wanted, entries go until at most 70 are left.
    while (!entries_.empty() && bytes_ + bytes > budget_) {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        bytes_ -= oldest->second.bytes;
        SDL_DestroyTexture(oldest->second.texture);
        entries_.erase(oldest);
    }
}

void RegionCache::Clear() {
    for (auto& [key, entry] : entries_) SDL_DestroyTexture(entry.texture);
    entries_.clear();
    bytes_ = 0;
}

}  // namespace sdl
