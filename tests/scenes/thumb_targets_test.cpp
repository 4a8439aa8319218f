#include <gtest/gtest.h>

#include "authoring/scene_registry.h"
#include "support/app_fixture.h"

namespace {

using testing_support::AppTest;

bool CarriedByToken(const engine::GameObject& o) {
    for (const engine::GameObject* p = &o; p; p = p->parent())
        if (p->appearance.shape == engine::Shape::Token) return true;
    return false;
}

// A 44-unit target on a 720-wide canvas is about 4 mm on a phone: half what a thumb needs.
// Tokens are reached by their squares instead; every other button is tall enough itself,
// shown or not.
TEST_F(AppTest, EveryButtonOffTheBoardIsAtLeastAThumbTall) {
    Begin();
    Script("tap offlineButton\ntap " + authoring::ModeButtonName(4) + "\n");
    ASSERT_EQ(SceneName(), "Ludo");
    for (const char* scene :
         {"Ludo", authoring::kStartScene, "MainScene", "LoginScene", "Withdraw", "SettingsScene", "RulesScene"}) {
        if (std::string(scene) != "Ludo") engine().LoadSceneNow(scene);
        int buttons = 0;
        for (const auto& o : engine().activeScene()->objects()) {
            if (!o->GetComponent<engine::Button>() || CarriedByToken(*o)) continue;
            ++buttons;
            EXPECT_GE(o->size.height, 88) << scene << ": " << o->name;
            EXPECT_GE(o->size.width, 88) << scene << ": " << o->name;
        }
        EXPECT_GT(buttons, 0) << scene;
    }
}

}  // namespace
