#include "browser_loop.h"

#include <emscripten.h>

#include <memory>
#include <utility>

#include "browser_input.h"
#include "platform/sdl/frame_clock.h"

extern "C" {
// src/platform/web/library.js
int ludo_web_sync_busy(void);
void ludo_web_quit(void);
int ludo_web_share(const char* text);
}

namespace web {
namespace {

struct Loop {
    engine::Engine& engine;
    sdl::Window& window;
    LoopHooks hooks;
    BrowserInput input;
    sdl::FrameClock frames;
    double last = emscripten_get_now();
    bool first = true;

    Loop(engine::Engine& e, sdl::Window& w, LoopHooks h) : engine(e), window(w), hooks(std::move(h)), input(e, w), frames(e) {}
};

Loop* running = nullptr;

void Finish() {
    emscripten_cancel_main_loop();
    auto hooks = std::move(running->hooks);
    delete running;
    running = nullptr;
    if (hooks.afterQuit) hooks.afterQuit();
    ludo_web_quit();
}

void Tick(void*) {
    Loop& loop = *running;
    // The game goes on only once what it made durable is kept; the time waited is owed.
    if (ludo_web_sync_busy()) return;
    loop.window.PumpEvents();
    if (!loop.engine.quitRequested()) {
        const double now = emscripten_get_now();
        const bool ran = loop.frames.Run(loop.engine, (now - loop.last) / 1000.0);
        loop.last = now;
        if (ran) {
            loop.window.Render();
            if (loop.hooks.afterFirstFrame && std::exchange(loop.first, false)) loop.hooks.afterFirstFrame();
        }
        loop.input.FollowFocus();
    }
    if (loop.engine.quitRequested()) Finish();
}

}  // namespace

void RunBrowserLoop(engine::Engine& engine, sdl::Window& window, LoopHooks hooks) {
    running = new Loop(engine, window, std::move(hooks));
    // The page's share sheet where the browser has one, else its clipboard.
    engine.clipboard = [](const std::string& text) { return ludo_web_share(text.c_str()) != 0; };
    // At every second animation frame (30 a second on a 60 Hz screen): the frames of 1/30 s
    // run as the time owes them, and a faster screen gains nothing the game would draw.
    emscripten_set_main_loop_arg(Tick, nullptr, 0, false);
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 2);
}

}  // namespace web
