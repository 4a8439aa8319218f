/*
 * Paints a shape twice with a software renderer, over black and over white, and works out each
 * pixel's colour and coverage from how the two pictures differ. The result is cropped to what the
 * shape covers and uploaded as a texture, kept under its key for later calls. Each request stamps
 * its entry from a rising clock; the end of a frame drops the lowest stamps until the byte total
 * fits the budget.
 */
#include "sprite_cache.h"

#include <algorithm>
#include <cstring>

#include "draw_calls.h"

namespace sdl {
namespace {

void MixBytes(std::uint64_t& h, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
}

// Hashes the raw bytes of the value, so T must have no padding and equal values must have equal
// bytes, or equal keys would land in different buckets.
template <class T>
void Mix(std::uint64_t& h, const T& value) {
    MixBytes(h, &value, sizeof value);
}

// A surface of the sprite's size, filled with one opaque grey.
UniqueSurface Ground(int size, Uint8 level) {
    UniqueSurface s(SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888));
    if (s) SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, level, level, level, 255));
    return s;
}

}  // namespace

std::size_t SpriteKeyHash::operator()(const SpriteKey& k) const {
    std::uint64_t h = 14695981039346656037ull;
    Mix(h, k.shape);
    Mix(h, k.shadow);
    Mix(h, k.pips);
    // Equal floats hash alike: -0 is 0.
    for (float f : {k.width, k.height, k.scale, k.degrees, k.pulse, k.outputScale, k.strokeWidth, k.cornerRadius})
        Mix(h, f == 0 ? 0.f : f);
    for (const auto& c : {k.fill, k.stroke, k.pipColour}) Mix(h, c);
    // Folds the high half into the low one, so the upper bits still count where size_t has 32
    // bits.
    return static_cast<std::size_t>(h ^ (h >> 32));
}

UniqueSurface Matte(SDL_Surface* overBlack, SDL_Surface* overWhite) {
    const int w = overBlack->w, h = overBlack->h;
    UniqueSurface out(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out || overWhite->w != w || overWhite->h != h) return nullptr;
    auto row = [](SDL_Surface* s, int y) { return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch); };
    for (int y = 0; y < h; ++y) {
        const Uint32* black = row(overBlack, y);
        const Uint32* white = row(overWhite, y);
        Uint32* to = row(out.get(), y);
        for (int x = 0; x < w; ++x) {
            Uint8 b[4], wh[4];
            SDL_GetRGBA(black[x], overBlack->format, &b[0], &b[1], &b[2], &b[3]);
            SDL_GetRGBA(white[x], overWhite->format, &wh[0], &wh[1], &wh[2], &wh[3]);
            // What shows of the ground is what the shape leaves uncovered: the same in each channel.
            const int through = (wh[0] - b[0]) + (wh[1] - b[1]) + (wh[2] - b[2]);
            // Half-covering red reads (128, 0, 0) over black and (255, 127, 127) over white:
            // through is 381, so alpha is 255 - 382 / 3 = 128.
            const int alpha = std::clamp(255 - (through + 1) / 3, 0, 255);
            if (alpha == 0) {
                to[x] = 0;
                continue;
            }
            // Over black a channel is already scaled by alpha; this divides it out again, rounding
            // to nearest: 64 at alpha 128 gives 128. Rounding can pass 255, hence the cap. The
            // zero alpha handled above would divide by zero here.
            auto straight = [alpha](Uint8 v) { return static_cast<Uint32>(std::min(255, (v * 255 + alpha / 2) / alpha)); };
            to[x] = static_cast<Uint32>(alpha) << 24 | straight(b[0]) << 16 | straight(b[1]) << 8 | straight(b[2]);
        }
    }
    return out;
}

SDL_Rect Covered(SDL_Surface* surface) {
    int left = surface->w, top = surface->h, right = -1, bottom = -1;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] & surface->format->Amask) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // No pixel had any alpha, so right never moved from -1.
    if (right < 0) return {0, 0, 0, 0};
    return {left, top, right - left + 1, bottom - top + 1};
}

const Sprite* SpriteCache::Get(SDL_Renderer* output, const SpriteKey& key, int half, const Paint& paint) {
    // A sprite of the same key but another half is no match: it is painted anew and replaced
    // below.
    if (const auto it = entries_.find(key); it != entries_.end() && it->second.sprite.half == half) {
        it->second.lastUse = ++clock_;
        return &it->second.sprite;
    }
    // An odd side gives the square a true middle pixel: half 10 makes 21 pixels, 0 to 20, with the
    // centre on 10.
    const int size = 2 * half + 1;
    UniqueSurface grounds[2] = {Ground(size, 0), Ground(size, 255)};
    for (auto& ground : grounds) {
        if (!ground) return nullptr;
        SDL_Renderer* painter = SDL_CreateSoftwareRenderer(ground.get());
        if (!painter) return nullptr;
        paint(painter, ground.get(), triangles_);
        // Drawing may still be queued in the renderer; it must reach the surface before Matte
        // reads it.
        SDL_RenderFlush(painter);
        SDL_DestroyRenderer(painter);
    }
    const UniqueSurface matte = Matte(grounds[0].get(), grounds[1].get());
    if (!matte) return nullptr;
    // Only what the shape covers is kept and copied: the rest would be blended for nothing.
    SDL_Rect covered = Covered(matte.get());
    // A texture cannot be empty, so a shape that drew nothing keeps one transparent pixel and is
    // still found next time.
    if (covered.w == 0) covered = {half, half, 1, 1};
    SDL_Texture* texture = SDL_CreateTexture(output, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, covered.w, covered.h);
    if (!texture) return nullptr;
    // The upload starts at the crop's corner but steps by the whole square's pitch, which skips
    // the pixels beside it.
    const auto* first = static_cast<const Uint8*>(matte->pixels) + covered.y * matte->pitch + covered.x * 4;
    if (SDL_UpdateTexture(texture, nullptr, first, matte->pitch) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    const std::size_t bytes = static_cast<std::size_t>(covered.w) * static_cast<std::size_t>(covered.h) * 4;
    // The old entry goes only once its replacement is ready, so a failure above leaves it usable.
    if (auto it = entries_.find(key); it != entries_.end()) {
        bytes_ -= it->second.bytes;
        SDL_DestroyTexture(it->second.sprite.texture);
        entries_.erase(it);
    }
    ++made_;
    auto& entry = entries_[key];
    entry = {{texture, NextTextureSerial(), half, covered}, bytes, ++clock_};
    bytes_ += bytes;
    // The address holds while other sprites are added, as an unordered_map does not move its
    // elements when it grows.
    return &entry.sprite;
}

void SpriteCache::EndFrame() {
    // A budget of 0 empties the cache here every time.
    while (!entries_.empty() && bytes_ > budget_) {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        bytes_ -= oldest->second.bytes;
        SDL_DestroyTexture(oldest->second.sprite.texture);
        entries_.erase(oldest);
    }
}

void SpriteCache::Clear() {
    for (auto& [key, entry] : entries_) SDL_DestroyTexture(entry.sprite.texture);
    entries_.clear();
    bytes_ = 0;
}

}  // namespace sdl
