#include "ui.h"

#include <algorithm>

#include "game_object.h"
#include "utf8/utf8.h"

namespace engine {

void Button::Invoke() {
    // A handler may add handlers or load a scene; walk a copy. Most buttons have one, held
    // on without a list.
    if (handlers_.size() == 1) {
        const auto handler = handlers_.front();
        (*handler)();
        return;
    }
    const auto handlers = handlers_;
    for (const auto& h : handlers) (*h)();
}

bool Button::AcceptsTap() const { return enabled() && interactable && gameObject().activeInHierarchy(); }

namespace {

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || c >= 0x20000;
}

float EmsOf(char32_t c) { return IsWide(c) ? 1.0f : 0.6f; }

}  // namespace

void FitText(Label& label, std::string_view text, float minTextSize) {
    Appearance& look = label.gameObject().appearance;
    const float width = label.gameObject().size.width;
    if (label.authoredTextSize == 0) label.authoredTextSize = look.textSize > 0 ? look.textSize : minTextSize;
    const float baseSize = label.authoredTextSize;
    const float fitEms = width / std::min(baseSize, minTextSize);  // the most that fits at the smallest size
    // Only as much of the text as could ever be shown is looked at.
    constexpr float kEllipsisEms = 0.6f;
    float ems = 0;
    std::size_t whole = 0, fits = 0;
    bool all = true;
    while (whole < text.size()) {
        std::size_t next = whole;
        const float wider = ems + EmsOf(utf8::NextCharacter(text, next));
        if (wider > fitEms) {
            all = false;
            break;
        }
        ems = wider;
        whole = next;
        if (ems + kEllipsisEms <= fitEms) fits = whole;
    }
    if (all) {
        look.textSize = std::min(baseSize, std::max(minTextSize, width / std::max(ems, 0.001f)));
        label.text = std::string(text);
        return;
    }
    look.textSize = minTextSize;
    label.text = std::string(text.substr(0, fits)) + "\u2026";
}

std::string InputField::DisplayText() const {
    if (kind != KeyboardKind::Password) return text;
    std::string dots;
    // One dot per character, not per byte of UTF-8.
    for (unsigned char ch : text)
        if ((ch & 0xC0) != 0x80) dots += "\u2022";
    return dots;
}

}  // namespace engine
