/*
 * Drives the engine's input calls (taps, typed text, backspace, back and confirm) against one
 * small scene and checks what they leave behind. Input is queued: a call returns before anything
 * has happened, and the next frame handles what is waiting, in order. Each check on queued input
 * therefore runs a frame first, while Invoke acts at once. The fixture keeps plain pointers to the
 * scene's panel, button and field, and a click counter that the button's listener raises. The last
 * tests fit a label's text to its box and bind the confirm key.
 */
#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

using testing_support::EngineTest;

class InputTest : public EngineTest {
protected:
    // The builder must have run by the time LoadSceneNow returns, since the tests use the pointers
    // it fills straight away. They own nothing and are good only while scene A is loaded. The
    // button is a child of the panel, so hiding the panel hides the button without touching its
    // own flags.
    void SetUp() override {
        engine_.RegisterScene("A", [this](engine::Scene& s) {
            panel_ = &s.CreateObject("panel");
            auto& o = s.CreateObject("button", panel_);
            button_ = &o.AddComponent<engine::Button>();
            button_->AddListener([this] { ++clicks_; });
            field_ = &s.CreateObject("field").AddComponent<engine::InputField>(engine::KeyboardKind::Password);
        });
        engine_.LoadSceneNow("A");
    }
    // The frame is part of the helper because a tap counts only once a frame has handled it;
    // without it clicks_ would still hold the old value.
    void TapButton() {
        engine_.Tap(button_->gameObject());
        Frames(1);
    }

    engine::GameObject* panel_ = nullptr;
    engine::Button* button_ = nullptr;
    engine::InputField* field_ = nullptr;
    int clicks_ = 0;
};

TEST_F(InputTest, APersonsTapNeedsAnEnabledInteractableVisibleButtonWhileInvokeIgnoresTheFlags) {
    const struct {
        const char* what;
        bool enabled, interactable, parentActive;
        int clicks;
    } cases[] = {
        {"ready", true, true, true, 1},
        {"not interactable", true, false, true, 0},
        {"disabled", false, true, true, 0},
        {"parent hidden", true, true, false, 0},
    };
    for (const auto& c : cases) {
        clicks_ = 0;
        // All three flags are written for each row, so no row inherits what the one before
        // switched off.
        button_->SetEnabled(c.enabled);
        button_->interactable = c.interactable;
        panel_->SetActive(c.parentActive);
        TapButton();
        EXPECT_EQ(clicks_, c.clicks) << c.what;
        // No frame is run here: Invoke calls the listener directly, whatever the flags say. The
        // "ready" row therefore ends at 2 clicks and the other rows at 1.
        button_->Invoke();
        EXPECT_EQ(clicks_, c.clicks + 1) << c.what << ": Invoke raises the click as code does";
    }
}

TEST_F(InputTest, ATapIsHandledInTheNextFrameNotInTheCall) {
    engine_.Tap(button_->gameObject());
    EXPECT_EQ(clicks_, 0);
    Frames(1);
    EXPECT_EQ(clicks_, 1);
}

TEST_F(InputTest, BackIsPressedForExactlyOneFrame) {
    engine_.PressBack();
    EXPECT_FALSE(engine_.BackPressed());
    Frames(1);
    EXPECT_TRUE(engine_.BackPressed());
    Frames(1);
    EXPECT_FALSE(engine_.BackPressed());
}

TEST_F(InputTest, TypingEditsTheFocusedFieldAndPasswordsShowDots) {
    // The tap and both pieces of text wait for the same frame. The tap is handled first and gives
    // the field focus, so the text behind it finds a focused field.
    engine_.Tap(field_->gameObject());
    engine_.TypeText("pä");
    engine_.TypeText("ss");
    Frames(1);
    EXPECT_EQ(field_->text, "päss");
    // Dots are counted by character: "päss" is five bytes but shows four. The text itself stays
    // readable in the field.
    EXPECT_EQ(field_->DisplayText(), "\u2022\u2022\u2022\u2022");
    // Takes away s, s and ä. Removing three bytes instead would leave "p" followed by the first
    // half of ä, which is not valid UTF-8.
    engine_.Backspace();
    engine_.Backspace();
    engine_.Backspace();
    Frames(1);
    EXPECT_EQ(field_->text, "p") << "a backspace removes a whole character, not a byte";
}

TEST_F(InputTest, TextSetOnAFieldReplacesItsContentAndIsCappedAtItsLength) {
    field_->maxLength = 4;
    // Naming the field sends the text there without focus. Eight letters against a cap of four
    // keep the first four.
    engine_.TypeText("abcdefgh", field_);
    Frames(1);
    EXPECT_EQ(field_->text, "abcd");
    engine_.TypeText("", field_);
    Frames(1);
    EXPECT_EQ(field_->text, "");
}

}  // namespace

// Typed text is the engine's one input boundary: whatever arrives, the field holds valid UTF-8
// of at most maxLength characters, and the player is told when it was cut.
TEST_F(InputTest, TypedTextBecomesValidUtf8CappedByCharactersNeverInsideOne) {
    auto repeat = [](const std::string& piece, int times) {
        std::string s;
        for (int i = 0; i < times; ++i) s += piece;
        return s;
    };
    auto& notice = field_->gameObject().AddComponent<engine::Label>();
    field_->cutNotice = &notice;
    // The 90 and 86 character rows take 270 and 258 bytes, so a cap of 256 bytes would cut them
    // while a cap of 256 characters does not. Invalid input gives one U+FFFD for each bad byte,
    // not one for each broken sequence: the two bytes left of a three-byte character become two
    // marks.
    const struct {
        const char* what;
        // "a\xFF" "b" is written in two pieces because b is a hex digit and would otherwise be
        // read as part of the escape.
        std::string typed;
        std::string held;
        bool cut;
    } cases[] = {
        {"ascii", "karim@example.com", "karim@example.com", false},
        {"90 three-byte characters fit", repeat("日", 90), repeat("日", 90), false},
        {"86 euro signs fit", repeat("€", 86), repeat("€", 86), false},
        {"300 characters are cut to 256 whole ones", repeat("日", 300), repeat("日", 256), true},
        {"four-byte characters", repeat("😀", 257), repeat("😀", 256), true},
        {"a stray 0xFF", "a\xFF" "b", "a\uFFFD" "b", false},
        {"a lone continuation byte", "\x80", "\uFFFD", false},
        {"a cut-off sequence at the end", "ab\xE6\x97", "ab\uFFFD\uFFFD", false},
        {"an overlong slash", "\xC0\xAF", "\uFFFD\uFFFD", false},
        {"a surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"invalid bytes count as one character each", repeat("\xFF", 300), repeat("\uFFFD", 256), true},
    };
    for (const auto& c : cases) {
        // Cleared for each row, or the message from a cut row would still be there when the next
        // row expects none.
        notice.text.clear();
        engine_.TypeText(c.typed, field_);
        Frames(1);
        EXPECT_EQ(field_->text, c.held) << c.what;
        EXPECT_EQ(notice.text, c.cut ? "Text cut to 256 characters" : "") << c.what;
    }
}

TEST_F(InputTest, TextTypedIntoTheFocusedFieldIsCappedAsAWhole) {
    engine_.SetFocus(field_);
    field_->maxLength = 3;
    // Each piece is made valid by itself, so the lone 0xE8 becomes U+FFFD and does not join the
    // bytes after it. It is the third character, which fills the field, and the last piece is
    // dropped.
    for (const char* piece : {"日", "本", "\xE8", "語"}) engine_.TypeText(piece);
    Frames(1);
    EXPECT_EQ(field_->text, "日本\uFFFD");
    engine_.Backspace();
    engine_.Backspace();
    Frames(1);
    EXPECT_EQ(field_->text, "日");
}

TEST_F(InputTest, FittedTextShrinksThenIsCutWithAnEllipsisNeverSpillingOverItsBox) {
    auto& o = engine_.activeScene()->CreateObject("nameText");
    o.size = {300, 40};
    o.appearance.textSize = 28;
    auto& label = o.AddComponent<engine::Label>();
    auto repeat = [](const std::string& piece, std::size_t times) {
        std::string s;
        for (std::size_t i = 0; i < times; ++i) s += piece;
        return s;
    };
    const struct {
        const char* what;
        std::string text;
        bool whole;
        float size;  // 0: below the authored size, at least the smallest
    } cases[] = {
        {"a short name keeps its size", "Karim", true, 28},
        {"a longer one shrinks", repeat("a", 24), true, 0},
        {"too long even when small: cut", repeat("a", 256), false, 16},
        {"wide characters take more room", repeat("日", 30), false, 16},
        {"a stored name of 100,000 characters", repeat("n", 100000), false, 16},
    };
    // The rows share one label and its text size is not reset, so each fit starts from the size
    // the row before left. The row that expects 28 has to come first.
    for (const auto& c : cases) {
        engine::FitText(label, c.text);
        if (c.whole) {
            EXPECT_EQ(label.text, c.text) << c.what;
        } else {
            EXPECT_TRUE(label.text.ends_with("\u2026")) << c.what;
            EXPECT_LT(label.text.size(), 200u) << c.what;
            // The ellipsis is three bytes in UTF-8, so dropping three bytes leaves the kept part.
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            EXPECT_EQ(c.text.rfind(label.text.substr(0, label.text.size() - 3), 0), 0u) << c.what << ": a beginning of it";
        }
        if (c.size > 0) EXPECT_EQ(o.appearance.textSize, c.size) << c.what;
        else EXPECT_TRUE(o.appearance.textSize < 28 && o.appearance.textSize >= 16) << c.what;
    }
}

TEST_F(InputTest, TheConfirmKeyTapsItsBoundButtonAsAPersonCouldUnlessAFieldIsBeingTypedInto) {
    engine_.PressConfirm();
    Frames(1);
    EXPECT_EQ(clicks_, 0) << "nothing bound yet";
    button_->gameObject().SetPosition({100, 100, 0});
    button_->gameObject().size = {80, 80};
    field_->gameObject().SetPosition({400, 100, 0});
    engine_.activeScene()->BindConfirmKey(button_->gameObject());
    const struct {
        const char* what;
        bool interactable, parentActive, typing;
        int clicks;
    } cases[] = {
        {"offered", true, true, false, 1},
        {"not interactable", false, true, false, 0},
        {"hidden", true, false, false, 0},
        {"a field has the keys", true, true, true, 0},
    };
    for (const auto& c : cases) {
        clicks_ = 0;
        button_->interactable = c.interactable;
        panel_->SetActive(c.parentActive);
        // Passing null clears any focus, so a focused field is the only thing that differs between
        // the last row and the first.
        engine_.SetFocus(c.typing ? field_ : nullptr);
        engine_.PressConfirm();
        Frames(1);
        EXPECT_EQ(clicks_, c.clicks) << c.what;
    }
}
