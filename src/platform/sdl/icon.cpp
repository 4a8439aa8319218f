/*
 * Draws the icon into a memory surface through a temporary software renderer, the coloured
 * quarters first and the star over them.
 */
#include "icon.h"

#include "contours.h"
#include "mesh.h"

namespace sdl {

UniqueSurface MakeIcon(int size) {
    UniqueSurface icon(SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32));
    if (!icon) return nullptr;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(icon.get());
    // Without a renderer the caller still gets the surface, undrawn; null means that the surface
    // itself could not be made.
    if (!r) return icon;
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    const int half = size / 2;
    const SDL_Color yards[] = {{220, 50, 47, 255}, {46, 160, 67, 255}, {40, 110, 220, 255}, {240, 190, 30, 255}};
    for (int i = 0; i < 4; ++i) {
        const SDL_Rect quarter{(i % 2) * half, (i / 2) * half, half, half};
        SDL_SetRenderDrawColor(r, yards[i].r, yards[i].g, yards[i].b, 255);
        SDL_RenderFillRect(r, &quarter);
    }
    // Scale 1 and offsets of half the size put the local origin in the middle: (32, 32) for size
    // 64.
    Placement at{{0, 0}, 0, {1, static_cast<float>(half), static_cast<float>(half)}};
    Mesh mesh;
    mesh.Fill(at.Centre(), at.Apply(StarOutline(static_cast<float>(size) * 0.42f)), {255, 255, 255, 255});
    mesh.Flush(r);
    SDL_DestroyRenderer(r);
    return icon;
}

}  // namespace sdl
