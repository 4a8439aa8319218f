#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "component.h"

namespace engine {

// A tappable button. A person's tap reaches the handlers only when the button is enabled,
// interactable and visible; Invoke() raises the click as code does, ignoring all three.
class Button : public Component {
public:
    void AddListener(std::function<void()> handler) {
        handlers_.push_back(std::make_shared<const std::function<void()>>(std::move(handler)));
    }
    void Invoke();
    bool AcceptsTap() const;

    bool interactable = true;

private:
    // Shared, so that a running handler outlives its button and the list's growth, and
    // holding it on costs no copy of what it captured.
    std::vector<std::shared_ptr<const std::function<void()>>> handlers_;
};

class Label : public Component {
public:
    explicit Label(std::string initial = {}) : text(std::move(initial)) {}
    std::string text;
    float authoredTextSize = 0;  // what FitText shrinks from; taken at its first call
};

// Sets text (valid UTF-8) that must stay inside the label's box on one line: the text size
// shrinks down to `minTextSize`, and what still does not fit is cut with an ellipsis. Widths
// are estimated (wide East Asian characters and emoji one em, the rest 0.6 em), so a name of
// any length neither spills over its neighbours nor costs more than its first characters.
void FitText(Label& label, std::string_view text, float minTextSize = 16);

enum class KeyboardKind { Plain, Email, Password, Phone };

class InputField : public Component {
public:
    explicit InputField(KeyboardKind kind = KeyboardKind::Plain, std::string hint = {})
        : kind(kind), placeholder(std::move(hint)) {}

    // What the field shows: dots for a password.
    std::string DisplayText() const;

    KeyboardKind kind;
    std::string placeholder;
    // Valid UTF-8 of at most maxLength characters: typed text is made so as it arrives.
    std::string text;
    std::size_t maxLength = 256;
    // Where the player is told that typed text was cut to maxLength; may stay null.
    Label* cutNotice = nullptr;
};

}  // namespace engine
