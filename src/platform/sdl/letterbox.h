#pragma once

#include "platform/engine/geometry.h"

namespace sdl {

// The logical canvas every scene is authored on: portrait, y pointing down.
inline constexpr float kCanvasWidth = 720;
inline constexpr float kCanvasHeight = 1280;

using Point = engine::Point;

// How the canvas sits in an output of some pixel size: scaled uniformly to fit, centred,
// with bars on the two sides that are left over.
struct Letterbox {
    float scale = 1;
    float offsetX = 0;
    float offsetY = 0;

    static Letterbox Fit(int outputWidth, int outputHeight);

    Point ToPixels(Point canvas) const { return {offsetX + canvas.x * scale, offsetY + canvas.y * scale}; }
    Point ToCanvas(Point pixels) const { return {(pixels.x - offsetX) / scale, (pixels.y - offsetY) / scale}; }
    bool InsideCanvas(Point canvas) const {
        return canvas.x >= 0 && canvas.y >= 0 && canvas.x < kCanvasWidth && canvas.y < kCanvasHeight;
    }
};

}  // namespace sdl
