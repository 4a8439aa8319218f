#pragma once

#include <SDL.h>

#include <cmath>
#include <vector>

#include "draw_calls.h"

namespace sdl {

// Triangles collected for one SDL_RenderGeometry call. Shapes are filled as fans from their
// centre (every outline here is star-shaped about it) with a one-pixel feather of fading
// alpha around the edge, which reads as anti-aliasing on every renderer.
class Mesh {
public:
    // `contour` in pixels, around `centre`.
    void Fill(SDL_FPoint centre, const std::vector<SDL_FPoint>& contour, SDL_Color color, float feather = 1);
    // A pie slice: fanned from `hub` to the arc, feathered along the arc only, so that it
    // joins the straight fills beside it without a seam.
    void Sector(SDL_FPoint hub, const std::vector<SDL_FPoint>& arc, SDL_Color color, float feather = 1);
    // The band between two contours of equal length (the inner one inset from the outer).
    void Band(const std::vector<SDL_FPoint>& outer, const std::vector<SDL_FPoint>& inner, SDL_Color color,
              float feather = 1);

    // SDL's software renderer truncates vertices to whole pixels, and sizes separately when it
    // turns an upright quad into a rectangle; vertices on whole pixels keep every row.
    void SetRoundToPixels(bool round) { roundToPixels_ = round; }
    bool roundsToPixels() const { return roundToPixels_; }
    // The same rounding for a vertex drawn some other way, so that its edges meet the triangles'.
    static float ToPixel(float v) { return std::floor(v + 0.5f); }

    // Opaque triangles (every corner of alpha 255) replace what they cover, which blending
    // them would do too, pixel for pixel; the software renderer blends a triangle through a
    // surface of its own. Runs of them are drawn without blending, in their order.
    void SetOpaqueWithoutBlending(bool on) { opaqueWithoutBlending_ = on; }

    bool empty() const { return indices_.empty(); }
    // Draws what was collected, if anything; leaves the renderer blending.
    void Flush(SDL_Renderer* renderer);
    // The same, as calls to issue later.
    void Flush(DrawCalls& calls);

private:
    int Add(SDL_FPoint p, SDL_Color c);
    void Quad(int a, int b, int c, int d);
    void Feather(const std::vector<SDL_FPoint>& contour, const std::vector<int>& edge, SDL_FPoint towards,
                 SDL_Color color, float feather, bool outward);

    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    bool roundToPixels_ = false;
    bool opaqueWithoutBlending_ = true;
};

}  // namespace sdl
