#include "browser_input.h"

#include <emscripten.h>

#include <algorithm>

#include "platform/sdl/letterbox.h"

extern "C" {
// src/platform/web/library.js
void ludo_web_keyboard_show(int x, int y, int width, int height);
void ludo_web_keyboard_hide(void);
}

namespace web {
namespace {
BrowserInput* current = nullptr;
}  // namespace

BrowserInput::BrowserInput(engine::Engine& engine, sdl::Window& window) : engine_(engine), window_(window) {
    current = this;
}

BrowserInput::~BrowserInput() {
    if (current == this) current = nullptr;
    ludo_web_keyboard_hide();
}

void BrowserInput::FollowFocus() {
    const engine::InputField* field = engine_.focus();
    if (field == shown_ && engine_.sceneLoads() == shownLoads_) return;
    shown_ = field;
    shownLoads_ = engine_.sceneLoads();
    if (!field) {
        ludo_web_keyboard_hide();
        return;
    }
    // Over the field, in CSS pixels, so that the browser keeps it in sight above the keyboard.
    const engine::GameObject& o = field->gameObject();
    const sdl::WindowGeometry g = window_.geometry();
    const sdl::Letterbox box = sdl::Letterbox::Fit(g.pixelWidth, g.pixelHeight);
    const sdl::Point topLeft = box.ToPixels({o.position().x - o.size.width / 2, o.position().y - o.size.height / 2});
    const float toCss = static_cast<float>(g.width) / static_cast<float>(std::max(g.pixelWidth, 1));
    ludo_web_keyboard_show(static_cast<int>(topLeft.x * toCss), static_cast<int>(topLeft.y * toCss),
                           static_cast<int>(o.size.width * box.scale * toCss),
                           static_cast<int>(o.size.height * box.scale * toCss));
}

}  // namespace web

// What the page reports; each lands in the next frame, as a person's input does.
extern "C" {

EMSCRIPTEN_KEEPALIVE void ludo_web_back() {
    if (web::current) web::current->engine().PressBack();
}

EMSCRIPTEN_KEEPALIVE void ludo_web_text(const char* text) {
    if (web::current && web::current->engine().focus()) web::current->engine().TypeText(text);
}

EMSCRIPTEN_KEEPALIVE void ludo_web_backspace() {
    if (web::current && web::current->engine().focus()) web::current->engine().Backspace();
}

EMSCRIPTEN_KEEPALIVE void ludo_web_confirm() {
    if (web::current) web::current->engine().PressConfirm();
}

// The page is hidden: a phone may end it there without a word, so what the game holds is
// kept first (as when an app goes to the background).
EMSCRIPTEN_KEEPALIVE void ludo_web_hidden() {
    if (web::current) web::current->engine().EnterBackground();
}
}
