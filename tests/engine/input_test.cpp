#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

using testing_support::EngineTest;

class InputTest : public EngineTest {
protected:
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
        button_->SetEnabled(c.enabled);
        button_->interactable = c.interactable;
        panel_->SetActive(c.parentActive);
        TapButton();
        EXPECT_EQ(clicks_, c.clicks) << c.what;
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
    engine_.Tap(field_->gameObject());
    engine_.TypeText("pä");
    engine_.TypeText("ss");
    Frames(1);
    EXPECT_EQ(field_->text, "päss");
    EXPECT_EQ(field_->DisplayText(), "\u2022\u2022\u2022\u2022");
    engine_.Backspace();
    engine_.Backspace();
    engine_.Backspace();
    Frames(1);
    EXPECT_EQ(field_->text, "p") << "a backspace removes a whole character, not a byte";
}

TEST_F(InputTest, TextSetOnAFieldReplacesItsContentAndIsCappedAtItsLength) {
    field_->maxLength = 4;
    engine_.TypeText("abcdefgh", field_);
    Frames(1);
    EXPECT_EQ(field_->text, "abcd");
    engine_.TypeText("", field_);
    Frames(1);
    EXPECT_EQ(field_->text, "");
}

}  // namespace
