#pragma once

#include <SDL.h>

#include <vector>

#include "letterbox.h"

namespace sdl {

// Places an object's local outline (canvas units about its centre) on the output: turned by
// the object's rotation, moved to its centre, scaled into pixels.
struct Placement {
    Point centre;
    float degrees = 0;
    Letterbox box;

    SDL_FPoint Apply(Point local) const;
    SDL_FPoint Centre() const { return Apply({0, 0}); }
    std::vector<SDL_FPoint> Apply(const std::vector<Point>& local) const;
};

// Outlines about (0, 0). `inset` shrinks each one by that much on every side while keeping
// its vertex count, so an outline and its inset form a band (a stroke).
std::vector<Point> RoundedRectOutline(float halfWidth, float halfHeight, float radius, float inset = 0);
std::vector<Point> CircleOutline(float radius, float inset = 0, int segments = 64);
std::vector<Point> StarOutline(float radius, float inset = 0);
std::vector<Point> TriangleOutline(float halfWidth, float halfHeight, int direction, float inset = 0);

// A circle smooth at this many pixels of radius.
int SegmentsFor(float pixelRadius);

}  // namespace sdl
