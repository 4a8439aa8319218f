/*
 * Plays red's turn as the computer in a match made with MatchHarness h(5), where yellow is the
 * person. Each case sets red's four step counts and a rigged die value, then runs to the frames of
 * the roll, the pick and the click and checks what is seen, heard and moved. The last test checks
 * that the computer's turn begins by itself when yellow cannot move.
 */
#include <gtest/gtest.h>

#include "match_fixture.h"

namespace match::testing {
namespace {

using Access = MatchHarness::Access;

// Frames from the computer's turn start: its roll 0.35 s later, its pick 0.8 s after the
// roll, its click 0.35 s after the pick.
constexpr int kRollFrame = 11;
// Each wait starts on the frame where the last one ended and is rounded up by itself: 10.5 frames
// to 11, 24 as it is, 10.5 to 11. The click thus falls on frame 46, not on 45 as 1.5 s in one
// piece would give.
constexpr int kPickFrame = kRollFrame + 24;
constexpr int kClickFrame = kPickFrame + 11;

struct ComputerCase {
    const char* what;
    std::array<std::int32_t, 4> steps;
    int value;
    int chosen;  // 0: nothing moves
    friend void PrintTo(const ComputerCase& c, std::ostream* os) { *os << c.what; }
};

class ComputerTest : public ::testing::TestWithParam<ComputerCase> {
protected:
    void StartRedTurn(MatchHarness& h, int value) {
        // Queued before the turn begins, so that the computer's own roll draws it some frames
        // later.
        h.engine().rigged().Push(value);
        h.SetTurn(kRed);
        h.gm().InitializeDice();
    }
};

TEST_P(ComputerTest, RollsByItselfAndPicksByItsPreferences) {
    const ComputerCase& c = GetParam();
    MatchHarness h(5);
    for (int k = 1; k <= 4; ++k) h.SetSteps(kRed, k, c.steps[static_cast<std::size_t>(k - 1)]);
    StartRedTurn(h, c.value);
    EXPECT_TRUE(h.Visible("credPlace"));
    EXPECT_FALSE(h.Visible("cyellowPlace"));
    EXPECT_TRUE(h.Visible("frameRed"));
    EXPECT_FALSE(h.Visible("frameYellow"));
    EXPECT_EQ(h.Find("diceRoll").position(), h.Find("cRedDicePlace").position());
    EXPECT_FALSE(h.ButtonOf("diceRollButton").AcceptsTap());

    // Stopping one frame short pins the roll to frame 11 exactly.
    h.Frames(kRollFrame - 1);
    EXPECT_TRUE(h.Plays().empty());
    h.Frames(1);
    EXPECT_EQ(h.Plays(), std::vector<std::string>{"diceAudioSource"});
    h.Frames(kPickFrame - kRollFrame);
    // With no token to move there is no pick and no click: yellow has the dice by the frame of the
    // pick.
    if (c.chosen == 0) {
        EXPECT_EQ(h.Turn(), "YELLOW");
        EXPECT_EQ(h.Find("diceRoll").position(), h.Find("cYellowDicePlace").position());
        EXPECT_TRUE(h.ButtonOf("diceRollButton").AcceptsTap());
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(h.Steps(kRed, k), c.steps[static_cast<std::size_t>(k - 1)]);
        return;
    }
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(h.Visible(h.TokenName(kRed, k) + "Border"), k == c.chosen) << k;
    // The person cannot take the computer's pick, nor can a click raised in its pause.
    h.Tap(h.TokenButton(kRed, c.chosen));
    for (auto& t : h.gm().of(kRed).tokens) t.button->Invoke();
    h.Frames(kClickFrame - kPickFrame - 2);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(h.Steps(kRed, k), c.steps[static_cast<std::size_t>(k - 1)]);
    EXPECT_TRUE(h.Plays().empty());
    h.Frames(1);
    EXPECT_EQ(h.Plays(), std::vector<std::string>{"pieceAudioSource"});
    h.Walk(c.value);
    for (int k = 1; k <= 4; ++k) {
        const std::int32_t before = c.steps[static_cast<std::size_t>(k - 1)];
        // A six brings a token from the yard to step 1 and no further; on the track the whole
        // value counts.
        const std::int32_t moved = before == 0 ? 1 : before + c.value;
        EXPECT_EQ(h.Steps(kRed, k), k == c.chosen ? moved : before) << k;
    }
}

// 57 is the last step and has to be hit exactly: 55 + 3 overshoots, so the second token goes from
// 20 to 23, while 53 + 4 fits. From 54 a six overshoots too, and the tokens in the yard still stay
// there, since a lower one is out and not home.
INSTANTIATE_TEST_SUITE_P(
    Preferences, ComputerTest,
    ::testing::Values(ComputerCase{"AllInTheYardSixBringsOutTheFirst", {0, 0, 0, 0}, 6, 1},
                      ComputerCase{"OnTheTrackBeforeTheYard", {10, 0, 0, 0}, 6, 1},
                      ComputerCase{"FirstMovableOnTheTrack", {55, 20, 30, 0}, 3, 2},
                      ComputerCase{"TooNearTheHouseEvenOnSix", {54, 0, 0, 0}, 6, 0},
                      ComputerCase{"NoSixNoneOut", {0, 0, 0, 0}, 4, 0},
                      ComputerCase{"NextOutOnlyWhenTheLowerAreHome", {57, 0, 0, 0}, 6, 2},
                      ComputerCase{"NotWhileALowerOneIsOut", {57, 55, 0, 0}, 6, 0},
                      ComputerCase{"IntoTheHouseByTheExactCount", {53, 0, 0, 0}, 4, 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ComputerTurnTest, FollowsThePersonsTurnWhenTheTurnPasses) {
    MatchHarness h(5);
    h.RollAndOffer(3);  // yellow cannot move
    EXPECT_EQ(h.Turn(), "RED");
    // This routine is the computer's pause before its roll, started without a tap.
    EXPECT_TRUE(h.engine().activeScene()->IsRoutineRunning("diceButton"));
    EXPECT_FALSE(h.ButtonOf("diceRollButton").AcceptsTap());
}

}  // namespace
}  // namespace match::testing
