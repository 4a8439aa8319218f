/*
 * Works out the scale and offsets that fit the canvas into an output.
 */
#include "letterbox.h"

#include <algorithm>

namespace sdl {

Letterbox Letterbox::Fit(int outputWidth, int outputHeight) {
    const float w = static_cast<float>(std::max(outputWidth, 1));
    const float h = static_cast<float>(std::max(outputHeight, 1));
    Letterbox box;
    // The tighter side decides: 1000 by 1280 gives scale 1 and side bars of 140.
    box.scale = std::min(w / kCanvasWidth, h / kCanvasHeight);
    box.offsetX = (w - kCanvasWidth * box.scale) / 2;
    box.offsetY = (h - kCanvasHeight * box.scale) / 2;
    return box;
}

}  // namespace sdl
