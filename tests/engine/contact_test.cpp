#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

using testing_support::EngineTest;

class Recorder : public engine::Component {
public:
    std::vector<std::pair<std::string, long>> begun;
    void OnContactBegin(engine::GameObject& other) override { begun.emplace_back(other.name, engine().frameCount()); }
};

class ContactTest : public EngineTest {
protected:
    void SetUp() override {
        engine_.RegisterScene("A", [this](engine::Scene& s) {
            token_ = &s.CreateObject("token");
            token_->SetContact(engine::ContactArea{engine::ContactArea::Kind::Circle, 0, 0, 10, true});
            token_->SetPosition({500, 500, 0});
            recorder_ = &token_->AddComponent<Recorder>();
            for (int i = 0; i < 3; ++i) {
                auto& square = s.CreateObject("square" + std::to_string(i));
                square.SetPosition({100.0f + 44 * i, 100, 0});
                square.SetContact(engine::ContactArea{engine::ContactArea::Kind::Box, 44, 44, 0, false});
            }
        });
        engine_.LoadSceneNow("A");
        Frames(1);
    }
    void PlaceOn(int square) { token_->SetPosition(engine_.Find("square" + std::to_string(square))->position()); }

    engine::GameObject* token_ = nullptr;
    Recorder* recorder_ = nullptr;
};

TEST_F(ContactTest, APlacementIsNoticedInTheNextFrameNeverInsideTheMove) {
    PlaceOn(0);
    EXPECT_TRUE(recorder_->begun.empty());
    const long placedIn = engine_.frameCount();
    Frames(1);
    ASSERT_EQ(recorder_->begun.size(), 1u);
    EXPECT_EQ(recorder_->begun[0].first, "square0");
    EXPECT_EQ(recorder_->begun[0].second, placedIn + 1);
}

TEST_F(ContactTest, AnOverlapThatGoesOnGivesNoNewNotificationAndANewSquareDoes) {
    PlaceOn(1);
    Frames(3);
    PlaceOn(1);  // placed again where it already stands
    Frames(2);
    PlaceOn(2);
    Frames(1);
    ASSERT_EQ(recorder_->begun.size(), 2u);
    EXPECT_EQ(recorder_->begun[1].first, "square2");
}

TEST_F(ContactTest, NeighbouringSquaresThatShareAnEdgeAreNotBothEntered) {
    // A token radius smaller than half a square touches only the square it stands on.
    for (int i = 0; i < 3; ++i) {
        PlaceOn(i);
        Frames(1);
    }
    std::vector<std::string> names;
    for (auto& [n, f] : recorder_->begun) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"square0", "square1", "square2"}));
}

TEST_F(ContactTest, HiddenObjectsTakeNoPartInContacts) {
    engine_.Find("square0")->SetActive(false);
    PlaceOn(0);
    Frames(2);
    EXPECT_TRUE(recorder_->begun.empty());
    engine_.Find("square0")->SetActive(true);
    Frames(1);
    EXPECT_EQ(recorder_->begun.size(), 1u);
}

}  // namespace
