#include "window_renderer.h"

#include <string>

namespace sdl {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

std::string RendererName(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer, &info) == 0 && info.name ? info.name : "";
}

bool EmulatedGl(SDL_Renderer* renderer) {
    if (RendererName(renderer).rfind("opengl", 0) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    if (!name) return false;
    const std::string gl(reinterpret_cast<const char*>(name));
    return gl.find("llvmpipe") != std::string::npos || gl.find("softpipe") != std::string::npos ||
           gl.find("Software Rasterizer") != std::string::npos;
}

}  // namespace

SDL_Renderer* CreateWindowRenderer(SDL_Window* window, bool vsync, engine::Log& log) {
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (renderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && EmulatedGl(renderer)) {
        SDL_DestroyRenderer(renderer);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = nullptr;
        log.Info("The display's GL runs on the processor; drawing with SDL's software renderer");
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer;
}

bool KeepsItsPicture(SDL_Renderer* renderer) { return RendererName(renderer) == "software"; }

}  // namespace sdl
