#include "ui.h"

#include "game_object.h"

namespace engine {

void Button::Invoke() {
    // A handler may add handlers or load a scene; walk a copy.
    auto handlers = handlers_;
    for (auto& h : handlers) h();
}

bool Button::AcceptsTap() const { return enabled() && interactable && gameObject().activeInHierarchy(); }

std::string InputField::DisplayText() const {
    if (kind != KeyboardKind::Password) return text;
    std::string dots;
    // One dot per character, not per byte of UTF-8.
    for (unsigned char ch : text)
        if ((ch & 0xC0) != 0x80) dots += "\u2022";
    return dots;
}

}  // namespace engine
