#include "window_renderer.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace sdl {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
// Without a GPU, GL would run on the processor too: the same note either way.
constexpr const char* kSoftwareNote = "The display's GL runs on the processor; drawing with SDL's software renderer";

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

// No GPU to draw with: no DRM device, or Mesa told to rasterise on the processor. Creating a
// GL renderer to find that out would load llvmpipe, tens of milliseconds and megabytes.
bool NoGpu() {
#ifdef __EMSCRIPTEN__
    // A page has no /dev/dri; WebGL is its GPU. SDL's software renderer there would fill only
    // part of a high-density canvas.
    return false;
#endif
    std::error_code ec;
    if (!std::filesystem::exists("/dev/dri", ec)) return true;
    const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    return software && std::string(software) != "0" && std::string(software) != "false";
}

}  // namespace

SDL_Renderer* CreateWindowRenderer(SDL_Window* window, bool vsync, engine::Log& log) {
    const bool chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (!chosen && NoGpu()) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        log.Info(kSoftwareNote);
        return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    SDL_Renderer* renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (renderer && !chosen && EmulatedGl(renderer)) {
        SDL_DestroyRenderer(renderer);
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = nullptr;
        log.Info(kSoftwareNote);
    }
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer;
}

bool KeepsItsPicture(SDL_Renderer* renderer) { return RendererName(renderer) == "software"; }

}  // namespace sdl
