#pragma once

#include <algorithm>
#include <cmath>

#include "platform/sdl/letterbox.h"
#include "sdl_fixture.h"

namespace sdl_testing {

// A stroked rounded panel as authored, in canvas points.
struct PanelShape {
    float x, y, halfWidth, halfHeight, corner, stroke;
    engine::Color fill;
};

struct PanelFaults {
    int open = 0;    // pixels inside the edge that are not the fill
    int beyond = 0;  // pixels beyond the outline that are not what lies around
};

// Looks at the pixels of a width x height output (`pixel(x, y)` gives its colour) for a panel
// drawn over `around`, in the band either side of its outline as wide as its corners are round:
// there its straight parts meet its corners, and what it holds and what stands near it lie
// further off. The two pixels either side of the outline, where its edge blends, are left out.
template <class PixelOf>
PanelFaults CheckPanel(const PanelShape& p, int width, int height, engine::Color around, PixelOf pixel) {
    const auto box = sdl::Letterbox::Fit(width, height);
    PanelFaults faults;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float cx = (static_cast<float>(x) + 0.5f - box.offsetX) / box.scale;
            const float cy = (static_cast<float>(y) + 0.5f - box.offsetY) / box.scale;
            const float dx = std::max(std::abs(cx - p.x) - (p.halfWidth - p.corner), 0.f);
            const float dy = std::max(std::abs(cy - p.y) - (p.halfHeight - p.corner), 0.f);
            // How far the pixel's centre lies outside the rounded outline, in pixels.
            const float outside = (std::hypot(dx, dy) - p.corner) * box.scale;
            const float band = p.corner * box.scale;
            if (outside < -(p.stroke * box.scale + 2) && outside > -band) faults.open += !Near(pixel(x, y), p.fill);
            else if (outside > 2 && outside < band) faults.beyond += !Near(pixel(x, y), around);
        }
    return faults;
}

}  // namespace sdl_testing
