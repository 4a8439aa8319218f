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
    for (const auto& p : sdl::RoundedRectOutline(240, halfHeight, radius)) outline.push_back({p.x + 300, p.y + 300});
    sdl::Mesh mesh;
    mesh.Fill({300, 300}, outline, {0, 0, 0, 255}, feather);
    mesh.Flush(r);
    SDL_DestroyRenderer(r);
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
    for (const Case c : {Case{40, 40}, Case{40, 12}, Case{100, 0}})
        EXPECT_LE(FurthestReachLeftOfEdge(c.halfHeight, c.radius, 10), 11) << c.halfHeight << " " << c.radius;
}

}  // namespace
