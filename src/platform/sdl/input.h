#pragma once

#include <SDL.h>

#include "letterbox.h"
#include "platform/engine/engine.h"

namespace sdl {

// Where a window's events land on the canvas: its size in the units SDL reports mouse
// positions in, and in pixels (they differ on high-density screens).
struct WindowGeometry {
    int width = 1;
    int height = 1;
    int pixelWidth = 1;
    int pixelHeight = 1;

    Point MouseToCanvas(int x, int y) const;
    // Touch positions come normalised to the window.
    Point TouchToCanvas(float x, float y) const;
};

// The one place SDL events become the engine's input: taps, typed text, Backspace, the Back
// key, quitting. A tap reaches only what a person can see and reach at that point.
void ApplyEvent(engine::Engine& engine, const SDL_Event& event, const WindowGeometry& geometry);

// A button acts when it is released where it was pressed: sliding off first cancels.
void PressAt(engine::Engine& engine, Point canvas, const WindowGeometry& geometry);
void MoveTo(engine::Engine& engine, Point canvas);
void ReleaseAt(engine::Engine& engine, Point canvas, const WindowGeometry& geometry);
// A person's tap at a canvas point of a window of that geometry: press and release there.
void TapAt(engine::Engine& engine, Point canvas, const WindowGeometry& geometry);

}  // namespace sdl
