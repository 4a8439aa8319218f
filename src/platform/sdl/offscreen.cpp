#include "offscreen.h"

#include <SDL_image.h>

#include "letterbox.h"
#include "renderer.h"

namespace sdl {

UniqueSurface RenderOffscreen(engine::Engine& engine, std::string& error) {
    const int width = static_cast<int>(kCanvasWidth), height = static_cast<int>(kCanvasHeight);
    UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface) {
        error = std::string("cannot make a surface: ") + SDL_GetError();
        return nullptr;
    }
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface.get());
    if (!software) {
        error = std::string("cannot make a software renderer: ") + SDL_GetError();
        return nullptr;
    }
    {
        Renderer renderer(software, &engine.log());
        if (const engine::Scene* scene = engine.activeScene())
            renderer.Draw(BuildDrawList(*scene, engine.focus(), engine.time()), width, height);
        else
            renderer.Draw({}, width, height);
    }
    SDL_DestroyRenderer(software);
    return surface;
}

bool WriteScreenshot(engine::Engine& engine, const std::filesystem::path& png, std::string& error) {
    const UniqueSurface surface = RenderOffscreen(engine, error);
    if (!surface) return false;
    if (IMG_SavePNG(surface.get(), png.string().c_str()) != 0) {
        error = "cannot write " + png.string() + ": " + IMG_GetError();
        return false;
    }
    return true;
}

}  // namespace sdl
