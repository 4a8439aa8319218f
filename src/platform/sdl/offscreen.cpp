/*
 * Draws the engine's current frame in memory with SDL's software renderer and, for a screenshot,
 * saves it as a PNG. The frame is painted on a surface twice the canvas's size each way and then
 * scaled down into the one returned. On failure the result is null or false, and `error` tells
 * which step it was.
 */
#include "offscreen.h"

#include "letterbox.h"
#include "png_file.h"
#include "renderer.h"

namespace sdl {

namespace {

// Drawn at twice the size and filtered down: smooth edges even where the software renderer
// rasterises on whole pixels.
constexpr int kSupersample = 2;

// A factor of 2 gives 1440 by 2560 pixels. Both surfaces share one 32-bit format, which the linear
// stretch relies on.
UniqueSurface CanvasSurface(int factor) {
    return UniqueSurface(SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(kCanvasWidth) * factor,
                                                        static_cast<int>(kCanvasHeight) * factor, 32,
                                                        SDL_PIXELFORMAT_RGBA32));
}

}  // namespace

UniqueSurface RenderOffscreen(engine::Engine& engine, std::string& error) {
    UniqueSurface large = CanvasSurface(kSupersample);
    UniqueSurface surface = CanvasSurface(1);
    if (!large || !surface) {
        error = std::string("cannot make a surface: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(large.get());
    if (!software) {
        error = std::string("cannot make a software renderer: ") + SDL_GetError();
        return nullptr;
    }
    {
        // The scope ends the drawing code's life, and that of its textures, before the SDL
        // renderer they belong to is destroyed.
        Renderer renderer(software, &engine.log());
        renderer.SetSurface(large.get());
        std::vector<DrawItem> items;
        // Without a scene the list stays empty, and the surface is still filled with one plain
        // colour.
        if (const engine::Scene* scene = engine.activeScene())
            items = BuildDrawList(*scene, engine.focus(), engine.time(), engine.pressed());
        renderer.Draw(items, large->w, large->h);
    }
    SDL_DestroyRenderer(software);
    if (SDL_SoftStretchLinear(large.get(), nullptr, surface.get(), nullptr) != 0) {
        error = std::string("cannot scale the frame: ") + SDL_GetError();
        return nullptr;
    }
    return surface;
}

bool WriteScreenshot(engine::Engine& engine, const std::filesystem::path& png, std::string& error) {
    const UniqueSurface surface = RenderOffscreen(engine, error);
    if (!surface) return false;
    return WritePng(surface.get(), png, error);
}

}  // namespace sdl
