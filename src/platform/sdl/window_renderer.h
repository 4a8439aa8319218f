#pragma once

#include <SDL.h>

#include "platform/engine/log.h"

namespace sdl {

// The renderer for the game's window: the GPU's when there is one. A GL that is itself
// emulated on the processor (a virtual display, a machine without drivers) does the same
// work far slower than SDL's own software renderer, so that one is taken instead.
// SDL_RENDER_DRIVER, when set, is obeyed as it is.
SDL_Renderer* CreateWindowRenderer(SDL_Window* window, bool vsync, engine::Log& log);

// Whether what is drawn stays in the window between frames (SDL's software renderer draws
// straight into the window's own surface).
bool KeepsItsPicture(SDL_Renderer* renderer);

}  // namespace sdl
