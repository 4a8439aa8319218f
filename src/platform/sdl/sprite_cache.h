#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "offscreen.h"
#include "platform/engine/appearance.h"
#include "surface_triangles.h"

namespace sdl {

// Everything that decides the pixels of a sprite, compared by value: two shapes of equal key
// are one picture.
struct SpriteKey {
    engine::Shape shape = engine::Shape::None;
    bool shadow = false;  // the shape's shadow rather than the shape
    int pips = 0;         // a die's face
    float width = 0, height = 0, scale = 1;
    float degrees = 0;
    float pulse = 1;  // how much a marker has grown as it breathes
    float outputScale = 1;  // canvas points to output pixels
    engine::Color fill, stroke, pipColour;
    float strokeWidth = 0, cornerRadius = 0;
    friend bool operator==(const SpriteKey&, const SpriteKey&) = default;
};

struct SpriteKeyHash {
    std::size_t operator()(const SpriteKey& key) const;
};

// A shape drawn once into a texture of its own: what it covers of a square of 2 * half + 1
// pixels about its centre, on pixel (half, half) of that square.
struct Sprite {
    SDL_Texture* texture = nullptr;
    std::uint64_t serial = 0;
    int half = 0;
    SDL_Rect covered{0, 0, 0, 0};  // in the square; the texture's size
};

// The straight colour and coverage of each pixel of a shape, from two drawings of it that
// differ only in what lay under: opaque black and opaque white. Blending the result over any
// colour gives what drawing the shape there gives, to the rounding of the blends.
UniqueSurface Matte(SDL_Surface* overBlack, SDL_Surface* overWhite);

// The smallest rectangle holding every pixel of `surface` that is not wholly transparent.
SDL_Rect Covered(SDL_Surface* surface);

// Sprites of the shapes that cost the most to fill (tokens, dice, markers, the turn frame's poses),
// made once for each look and output size, then copied. Holds at most `byteBudget` bytes,
// forgetting the least recently used first at the end of a frame.
class SpriteCache {
public:
    // Draws the shape over what the surface holds, through the software renderer given,
    // its centre at pixel (half, half).
    using Paint = std::function<void(SDL_Renderer*, SDL_Surface*, SurfaceTriangles&)>;

    explicit SpriteCache(std::size_t byteBudget = 0) : budget_(byteBudget) {}
    ~SpriteCache() { Clear(); }
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The sprite of `key` for `output`, made with `paint` when missing; null when SDL cannot.
    // It lives at least until the next EndFrame, which the calls naming it must come before.
    const Sprite* Get(SDL_Renderer* output, const SpriteKey& key, int half, const Paint& paint);
    void SetBudget(std::size_t byteBudget) { budget_ = byteBudget; }
    // Forgets sprites beyond the budget, now that no call names them.
    void EndFrame();
    void Clear();
    std::size_t size() const { return entries_.size(); }
    std::size_t made() const { return made_; }

private:
    struct Entry {
        Sprite sprite;
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;
    };
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
    std::size_t made_ = 0;
    SurfaceTriangles triangles_;
    std::unordered_map<SpriteKey, Entry, SpriteKeyHash> entries_;
};

}  // namespace sdl
