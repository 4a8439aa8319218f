#pragma once

#include <functional>

#include "platform/engine/engine.h"
#include "platform/sdl/window.h"

namespace web {

// What the page's program does around the loop.
struct LoopHooks {
    std::function<void()> afterFirstFrame;  // once the first frame is on screen
    // Once the game has quit and its quit handlers ran: lets the rest of the app go (its
    // queued writes finish), before the page keeps everything and says the tab may close.
    std::function<void()> afterQuit;
};

// The window loop of a page: the browser calls it at its animation frames, and each call runs
// the frames of fixed length that the time since the last one owes, as the desktop's loop
// does. No frame runs while a write the game made durable is still on its way to the
// browser's storage. Returns at once; the loop runs on after main returns.
void RunBrowserLoop(engine::Engine& engine, sdl::Window& window, LoopHooks hooks);

}  // namespace web
