/*
 * Draws filled outlines, bands and feathers through sdl::Mesh with SDL's software renderer and
 * checks the resulting bytes, so no window is needed. Both helpers take the same path: outlines
 * are moved into place, gathered in a mesh, flushed to a renderer, and the surface is read once
 * that renderer is destroyed. One test measures how far a feather spreads past an edge; the other
 * draws the same shapes under two mesh settings and compares every byte.
 */
#include <gtest/gtest.h>

#include "platform/sdl/contours.h"
#include "platform/sdl/mesh.h"
#include "platform/sdl/offscreen.h"

namespace {

// How far left of x = 60 the darkest-reaching row of a filled pill reaches.
int FurthestReachLeftOfEdge(float halfHeight, float radius, float feather) {
    sdl::UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, 600, 600, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface.get());
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderClear(r);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    std::vector<SDL_FPoint> outline;
    // With a half width of 240 and the centre moved to 300, the left edge falls at x = 60, which
    // the scan below measures from.
    for (const auto& p : sdl::RoundedRectOutline(240, halfHeight, radius)) outline.push_back({p.x + 300, p.y + 300});
    sdl::Mesh mesh;
    mesh.Fill({300, 300}, outline, {0, 0, 0, 255}, feather);
    mesh.Flush(r);
    SDL_DestroyRenderer(r);
    // The scan reads the red byte of each pixel left of the edge. The ground is 255 and the fill
    // 0, so a value below 250 is a mark of the feather. A mark at x = 49 gives 60 - 49 = 11; no
    // mark at all gives 0.
    int reach = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 60; ++x)
            if (static_cast<Uint8*>(surface->pixels)[y * surface->pitch + x * 4] < 250) reach = std::max(reach, 60 - x);
    return reach;
}

TEST(MeshTest, TheFeatherKeepsItsWidthAroundEveryCornerIncludingPills) {
    struct Case {
        float halfHeight, radius;
    };
    // Radius 40 at half height 40 rounds the ends into half circles, 12 leaves a straight part
    // between the corners, and 0 keeps them square. The bound of 11 is the feather of 10 plus one
    // pixel.
    for (const Case c : {Case{40, 40}, Case{40, 12}, Case{100, 0}})
        EXPECT_LE(FurthestReachLeftOfEdge(c.halfHeight, c.radius, 10), 11) << c.halfHeight << " " << c.radius;
}

}  // namespace

namespace {

// Overlapping opaque fills, translucent fills, feathers and bands, in an order where each
// covers the one before: drawing opaque runs without blending must give the same pixels as
// blending everything.
std::vector<Uint8> DrawOverlaps(bool opaqueWithoutBlending) {
    sdl::UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, 300, 300, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface.get());
    SDL_SetRenderDrawColor(r, 30, 40, 50, 255);
    SDL_RenderClear(r);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    sdl::Mesh mesh;
    mesh.SetRoundToPixels(true);
    mesh.SetOpaqueWithoutBlending(opaqueWithoutBlending);
    auto at = [](std::vector<sdl::Point> outline, float x, float y) {
        std::vector<SDL_FPoint> out;
        for (const auto& p : outline) out.push_back({p.x + x, p.y + y});
        return out;
    };
    for (int i = 0; i < 6; ++i) {
        const float x = 60 + 35.0f * static_cast<float>(i), y = 80 + 20.0f * static_cast<float>(i % 3);
        // Circles 1 and 4 are translucent, so opaque fills come both before and after a
        // translucent one.
        const Uint8 alpha = i % 3 == 1 ? 120 : 255;
        mesh.Fill({x, y}, at(sdl::CircleOutline(40, 0, 32), x, y), {static_cast<Uint8>(40 * i), 200, 90, alpha}, 2);
        mesh.Band(at(sdl::CircleOutline(40, 0, 32), x, y + 90), at(sdl::CircleOutline(40, 6, 32), x, y + 90),
                  {250, 250, static_cast<Uint8>(30 * i), 255}, 1);
        mesh.Fill({x, y + 180}, at(sdl::StarOutline(45), x, y + 180), {200, static_cast<Uint8>(35 * i), 60, 255}, 1);
    }
    mesh.Flush(r);
    SDL_DestroyRenderer(r);
    auto* p = static_cast<Uint8*>(surface->pixels);
    // The bytes are copied into the vector before the surface is freed on return. Counting h *
    // pitch takes in any padding at the row ends.
    return {p, p + surface->h * surface->pitch};
}

TEST(MeshTest, OpaqueRunsDrawnWithoutBlendingGiveTheSamePixelsAsBlendingAll) {
    EXPECT_EQ(DrawOverlaps(true), DrawOverlaps(false));
}

}  // namespace
