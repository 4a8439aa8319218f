#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "frame_diff.h"
#include "input.h"
#include "platform/engine/engine.h"
#include "renderer.h"

namespace sdl {

// The game's window: a resizable "Ludo" window showing the canvas with letterboxing.
// PumpEvents and Render are safe to call once per frame from the engine's onFrameEnd.
class Window {
public:
    static std::unique_ptr<Window> Open(engine::Engine& engine, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hands every waiting SDL event to the engine as input.
    void PumpEvents();
    // Draws and presents the frame, unless it would look exactly like the one on screen.
    void Render();
    // Sleeps until the next frame is due at the engine's target frame rate.
    void Pace();

    WindowGeometry geometry() const;
    SDL_Window* handle() const { return window_; }
    long framesDrawn() const { return framesDrawn_; }
    // Output pixels drawn again, over all frames: the cost a still or nearly still screen avoids.
    long long pixelsDrawn() const { return pixelsDrawn_; }

private:
    Window(engine::Engine& engine, SDL_Window* window, SDL_Renderer* renderer);
    void ApplyVSync();
    void Present(const std::vector<SDL_Rect>& regions, const WindowGeometry& g);

    engine::Engine& engine_;
    SDL_Window* window_;
    SDL_Renderer* sdlRenderer_;
    std::unique_ptr<Renderer> renderer_;
    bool keepsPicture_;
    std::vector<Footprint> shown_;
    bool stale_ = true;
    int vSync_ = -1;
    long framesDrawn_ = 0;
    long long pixelsDrawn_ = 0;
    std::uint64_t nextFrameAt_ = 0;
};

// The app's real-clock loop: events, a frame of the time that passed, drawing, pacing,
// until the game quits; `afterFirstFrame` runs once the first frame is on screen. Returns
// the exit status.
int RunWindowLoop(engine::Engine& engine, Window& window, const std::function<void()>& afterFirstFrame = nullptr);

}  // namespace sdl
