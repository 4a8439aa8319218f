#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "surface_triangles.h"

namespace sdl {

// A fresh number for a texture whose pixels never change after it is made: draw calls name
// textures by it, so that a key built from them never confuses two textures at one address.
std::uint64_t NextTextureSerial();

// The render calls of a frame or a part of it, collected in order and issued together. The
// key sums up every call with all its arguments: two lists of equal key, issued over the
// same pixels, leave the same pixels.
class DrawCalls {
public:
    void SetClip(const SDL_Rect* clip);
    void SetBlend(SDL_BlendMode mode);
    void SetColor(SDL_Color color);
    void FillRect(const SDL_Rect& rect);
    void FillRectF(const SDL_FRect& rect);
    // Vertices for the triangles that follow, taken as they are (the caller rounds them where
    // it must); indices of later calls count from the first of them.
    void Vertices(const std::vector<SDL_Vertex>& vertices);
    void Geometry(const int* indices, int count);
    // `serial`: the texture's, from NextTextureSerial.
    void Copy(SDL_Texture* texture, std::uint64_t serial, const SDL_Rect& src, const SDL_Rect& dst);
    void CopyRotated(SDL_Texture* texture, std::uint64_t serial, const SDL_FRect& dst, double degrees,
                     SDL_FPoint pivot);

    // Adds to the key only: for what decides the pixels besides the calls.
    void Note(std::uint64_t value) { Mix(value); }

    bool empty() const { return calls_.empty(); }
    std::uint64_t key() const { return key_; }
    // Issues the calls in order and forgets them. With `surface`, the software renderer's own,
    // triangles are filled into it by `triangles`, to the same pixels.
    void Run(SDL_Renderer* renderer, SDL_Surface* surface = nullptr, SurfaceTriangles* triangles = nullptr);
    void Clear();

private:
    enum class Kind { Clip, NoClip, Blend, Color, FillRect, FillRectF, Geometry, Copy, CopyRotated };
    struct Call {
        Kind kind;
        SDL_Rect rect{0, 0, 0, 0};
        SDL_Rect src{0, 0, 0, 0};
        SDL_FRect frect{0, 0, 0, 0};
        SDL_BlendMode blend = SDL_BLENDMODE_NONE;
        SDL_Color color{0, 0, 0, 0};
        SDL_Texture* texture = nullptr;
        double degrees = 0;
        SDL_FPoint pivot{0, 0};
        int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    };
    void Mix(const void* data, std::size_t size);
    template <class T>
    void Mix(const T& value) {
        Mix(&value, sizeof(T));
    }
    // Keeps the call, its kind and `drawn` (what decides its pixels) mixed into the key.
    template <class... T>
    void Keep(const Call& c, const T&... drawn) {
        Mix(c.kind);
        (Mix(drawn), ...);
        calls_.push_back(c);
    }

    std::vector<Call> calls_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    int firstVertex_ = 0, vertexCount_ = 0;
    std::uint64_t key_ = 0;
};

}  // namespace sdl
