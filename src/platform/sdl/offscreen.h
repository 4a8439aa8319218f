#pragma once

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/engine.h"

namespace sdl {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using UniqueSurface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// The engine's current frame drawn by the window's own drawing code into a canvas-sized
// RGBA surface, with no display. Null (and `error` set) when SDL cannot make one.
UniqueSurface RenderOffscreen(engine::Engine& engine, std::string& error);

// Writes the current frame as a PNG.
bool WriteScreenshot(engine::Engine& engine, const std::filesystem::path& png, std::string& error);

}  // namespace sdl
