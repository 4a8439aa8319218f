#pragma once

#include "platform/engine/engine.h"
#include "platform/sdl/window.h"

namespace web {

// The browser's own input, beyond the events SDL reads from the canvas: history Back, the
// hidden text input that opens a phone's keyboard, the page being hidden. The page calls
// the exported ludo_web_* functions; they act on the engine given here.
class BrowserInput {
public:
    BrowserInput(engine::Engine& engine, sdl::Window& window);
    ~BrowserInput();
    BrowserInput(const BrowserInput&) = delete;
    BrowserInput& operator=(const BrowserInput&) = delete;

    // Once a frame: the hidden input follows the field the game types into.
    void FollowFocus();

    engine::Engine& engine() { return engine_; }

private:
    engine::Engine& engine_;
    sdl::Window& window_;
    const engine::InputField* shown_ = nullptr;
    long shownLoads_ = -1;
};

}  // namespace web
