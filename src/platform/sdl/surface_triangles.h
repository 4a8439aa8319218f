#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace sdl {

// Draws untextured triangles into a software renderer's surface exactly as SDL 2.26's software
// renderer does (its rectangles from two triangles, its fill rule, its colour interpolation
// and its blending, pixel for pixel), without what it costs per triangle: SDL makes, clears,
// blits and frees a surface of each blended triangle's bounding box. Here blended triangles
// go into one layer, blitted with SDL's own blitter only when a triangle would cover a pixel
// the layer already holds, and each row is filled over its span only.
class SurfaceTriangles {
public:
    SurfaceTriangles() = default;
    ~SurfaceTriangles();
    SurfaceTriangles(const SurfaceTriangles&) = delete;
    SurfaceTriangles& operator=(const SurfaceTriangles&) = delete;

    // What SDL_RenderGeometry(renderer, nullptr, ...) would draw into `surface`, the
    // renderer's own, with the renderer's blend mode and clip. False when it cannot (another
    // pixel size or blend mode, another SDL release): the caller then asks SDL.
    bool Draw(SDL_Renderer* renderer, SDL_Surface* surface, const SDL_Vertex* vertices, int vertexCount,
              const int* indices, int indexCount);

private:
    struct Fixed {
        int x, y;
    };
    void Triangle(const Fixed& d0, const Fixed& d1, const Fixed& d2, SDL_Color c0, SDL_Color c1, SDL_Color c2,
                  SDL_BlendMode blend);
    void FlushLayer();
    bool PrepareLayer();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Rect clip_{0, 0, 0, 0};
    bool sdlPending_ = false;     // SDL has calls queued that come before the next pixels
    SDL_Surface* layer_ = nullptr;  // blended triangles waiting to be blitted, in SDL's format for them
    struct Span {
        int lo, hi;
    };
    std::vector<Span> spans_;  // of the triangle being filled, by row
    SDL_Rect dirty_{0, 0, 0, 0};   // what the layer holds lies within it
    long long dirtyPieces_ = 0;    // the area of the triangles' own boxes in it
};

}  // namespace sdl
