/*
 * Plays out turns that the game takes by itself and checks them frame by frame: the computer's
 * roll, pick and click, and a person's only movable token. Each test sets the tokens' step counts,
 * rigs the dice, starts the turn and then advances an exact number of frames. Borders show the
 * pick, sounds show when something happened, and step counts show the result. Plays hands over the
 * sounds since it was last called, so each call also empties the list for the next check.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "match_fixture.h"
#include "support/temp_dir.h"

namespace match::testing {
namespace {

using Access = MatchHarness::Access;

// Frames from the computer's turn start: its roll 0.35 s later, its pick 0.8 s after the
// roll, its click 0.35 s after the pick.
constexpr int kRollFrame = 11;
// 24 frames for 0.8 s means 30 frames a second, and 0.35 s is 10.5 frames, rounded up to 11. The
// roll therefore falls on frame 11, the pick on 35 and the click on 46.
constexpr int kPickFrame = kRollFrame + 24;
constexpr int kClickFrame = kPickFrame + 11;

// In steps, 0 is the yard and 57 the house. chosen counts tokens from 1, which leaves 0 free for
// "none". what also becomes the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct ComputerCase {
    const char* what;
    std::array<std::int32_t, 4> steps;
    int value;
    int chosen;  // 0: nothing moves
    // GoogleTest finds this by argument lookup and prints the case's name in its messages instead
    // of the raw bytes of the struct.
    friend void PrintTo(const ComputerCase& c, std::ostream* os) { *os << c.what; }
};

class ComputerTest : public ::testing::TestWithParam<ComputerCase> {
protected:
    // The value is pushed before the turn starts, so it is waiting when the computer rolls.
    // InitializeDice comes last because the frame counts run from it.
    void StartRedTurn(MatchHarness& h, int value) {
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

    // Stopping one frame short and then running one more pins the roll to its exact frame, neither
    // early nor late.
    h.Frames(kRollFrame - 1);
    EXPECT_TRUE(h.Plays().empty());
    h.Frames(1);
    EXPECT_EQ(h.Plays(), std::vector<std::string>{"diceAudioSource"});
    h.Frames(kPickFrame - kRollFrame);
    // When nothing can move, the turn has already passed by the frame of the pick, so there is no
    // pause or click to wait for.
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
    // Invoke skips the checks a tap goes through, so this shows that the game itself turns the
    // click down, not just the button's flags.
    for (auto& t : h.gm().of(kRed).tokens) t.button->Invoke();
    // The tap above used up one frame. 35 + 1 + 9 makes 45, the last frame before the click.
    h.Frames(kClickFrame - kPickFrame - 2);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(h.Steps(kRed, k), c.steps[static_cast<std::size_t>(k - 1)]);
    EXPECT_TRUE(h.Plays().empty());
    h.Frames(1);
    EXPECT_EQ(h.Plays(), std::vector<std::string>{"pieceAudioSource"});
    h.Walk(c.value);
    for (int k = 1; k <= 4; ++k) {
        const std::int32_t before = c.steps[static_cast<std::size_t>(k - 1)];
        // Leaving the yard uses the whole six and lands on step 1; a token already out adds the
        // roll, so 10 and a six give 16.
        const std::int32_t moved = before == 0 ? 1 : before + c.value;
        EXPECT_EQ(h.Steps(kRed, k), k == c.chosen ? moved : before) << k;
    }
}

// A token must reach 57 exactly: 53 + 4 does, while 55 + 3 is too far, so the choice falls to
// token 2 at 20, ahead of token 3 at 30. A six brings a token out only when the lower ones are all
// home. With {57, 55, 0, 0} token 2 can neither move nor let token 3 out, so the turn is lost.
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
    EXPECT_TRUE(h.engine().activeScene()->IsRoutineRunning("diceButton"));
    EXPECT_FALSE(h.ButtonOf("diceRollButton").AcceptsTap());
}

// A match whose player preferences file holds `prefs` (JSON) when it starts.
class PreferencesMatch {
public:
    PreferencesMatch(std::int32_t mode, const std::string& prefs) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the match is built and reads it.
        std::ofstream(dir_.path() / "player.json") << prefs;
        h_.emplace(mode, std::nullopt, dir_.path());
    }
    MatchHarness& h() { return *h_; }

private:
    // Declared before the match so that it is destroyed after it: the directory outlives the
    // harness using it.
    testing_support::TempDir dir_;
    // Optional only to delay construction until the constructor's body has written the file.
    std::optional<MatchHarness> h_;
};

struct HardCase {
    const char* what;
    std::array<std::int32_t, 4> red, yellow;
    int value;
    int easy, hard;  // the token each strength picks
    friend void PrintTo(const HardCase& c, std::ostream* os) { *os << c.what; }
};

class HardComputerTest : public ::testing::TestWithParam<HardCase> {};

// Hard moves a different token from Easy, through the same pick, pause and click.
TEST_P(HardComputerTest, PicksItsOwnTokenAtTheEasyComputersTimes) {
    const HardCase& c = GetParam();
    // Each strength gets a match of its own, so the second run starts from the same board as the
    // first.
    for (const char* strength : {"Easy", "Hard"}) {
        SCOPED_TRACE(strength);
        PreferencesMatch m(5, std::string(R"({"computerStrength": ")") + strength + "\"}");
        MatchHarness& h = m.h();
        for (int k = 1; k <= 4; ++k) {
            h.SetSteps(kRed, k, c.red[static_cast<std::size_t>(k - 1)]);
            h.SetSteps(kYellow, k, c.yellow[static_cast<std::size_t>(k - 1)]);
        }
        const int chosen = std::string(strength) == "Hard" ? c.hard : c.easy;
        h.engine().rigged().Push(c.value);
        h.SetTurn(kRed);
        h.gm().InitializeDice();
        h.Frames(kPickFrame);
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(h.Visible(h.TokenName(kRed, k) + "Border"), k == chosen) << k;
        // Throws away the sound of the roll, so the next check covers only the pause before the
        // click.
        h.Plays();
        // Nothing is tapped in this test, so all 10 frames up to frame 45 are run here.
        h.Frames(kClickFrame - kPickFrame - 1);
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(h.Steps(kRed, k), c.red[static_cast<std::size_t>(k - 1)]);
        EXPECT_TRUE(h.Plays().empty());
        h.Frames(1);
        EXPECT_EQ(h.Plays(), std::vector<std::string>{"pieceAudioSource"});
        h.Walk(c.value);
        for (int k = 1; k <= 4; ++k) {
            const std::int32_t before = c.red[static_cast<std::size_t>(k - 1)];
            EXPECT_EQ(h.Steps(kRed, k), k == chosen ? (before == 0 ? 1 : before + c.value) : before) << k;
        }
    }
}

// In each row Easy takes token 1, the first that can move. Token 2 offers more: leaving the yard,
// landing on yellow at 20 + 3 = 23, or reaching the star at 5 + 4 = 9.
INSTANTIATE_TEST_SUITE_P(
    Board, HardComputerTest,
    ::testing::Values(HardCase{"BringsOutASecondTokenOnASix", {20, 0, 0, 0}, {0, 0, 0, 0}, 6, 1, 2},
                      HardCase{"TakesACaptureWithItsSecondToken", {10, 20, 0, 0}, {49, 0, 0, 0}, 3, 1, 2},
                      HardCase{"EscapesOntoAStar", {30, 5, 0, 0}, {29, 0, 0, 0}, 4, 1, 2}),
    [](const auto& info) { return std::string(info.param.what); });

// Covers a missing key, a value in the wrong case and a number in place of a string. One token out
// and a six tell the strengths apart, since Easy moves token 1 and Hard would bring out token 2.
TEST(ComputerStrengthTest, AMissingOrBrokenStrengthPlaysTheEasyRule) {
    for (const char* prefs : {"{}", R"({"computerStrength": "hard"})", R"({"computerStrength": 2})"}) {
        SCOPED_TRACE(prefs);
        PreferencesMatch m(5, prefs);
        MatchHarness& h = m.h();
        h.SetSteps(kRed, 1, 20);
        h.engine().rigged().Push(6);
        h.SetTurn(kRed);
        h.gm().InitializeDice();
        h.Frames(kPickFrame);
        EXPECT_TRUE(h.Visible(h.TokenName(kRed, 1) + "Border"));
        EXPECT_FALSE(h.Visible(h.TokenName(kRed, 2) + "Border"));
    }
}

// With the switch on, a person's only movable token moves without a tap, at the offer.
TEST(MoveOnlyTokenTest, TheOnlyOfferedTokenMovesByItselfWhenSwitchedOn) {
    struct Case {
        const char* what;
        bool on;
        std::array<std::int32_t, 4> red;
        int value;
        int moves;  // 0: nothing moves without a tap
    };
    // In the second row 54 + 5 passes 57, token 3 is home and token 4 needs a six, which leaves
    // only token 2. In the fourth the six also offers the yard tokens, so the choice stays with
    // the person.
    const Case cases[] = {
        {"switched on, one token offered", true, {10, 0, 0, 0}, 3, 1},
        {"switched on, one token near the house offered", true, {54, 30, 57, 0}, 5, 2},
        {"switched on, two tokens offered", true, {10, 20, 0, 0}, 3, 0},
        {"switched on, a six offers the yard too", true, {10, 0, 0, 0}, 6, 0},
        {"switched off, one token offered", false, {10, 0, 0, 0}, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreferencesMatch m(2, std::string(R"({"moveOnlyToken": )") + (c.on ? "true" : "false") + "}");
        MatchHarness& h = m.h();
        for (int k = 1; k <= 4; ++k) h.SetSteps(kRed, k, c.red[static_cast<std::size_t>(k - 1)]);
        h.Plays();
        h.RollAndOffer(c.value);
        // Gives a walk its full time in the rows where nothing should move too, so a token that
        // set off by itself would be seen.
        h.Walk(c.value);
        for (int k = 1; k <= 4; ++k) {
            const std::int32_t before = c.red[static_cast<std::size_t>(k - 1)];
            EXPECT_EQ(h.Steps(kRed, k), k == c.moves ? before + c.value : before) << k;
        }
        if (c.moves == 0) {
            EXPECT_EQ(h.Turn(), "RED") << "the offer waits for a tap";
            continue;
        }
        // One sound for each square walked, so a roll of 3 gives three.
        EXPECT_EQ(h.Count(h.Plays(), "pieceAudioSource"), static_cast<std::size_t>(c.value)) << "walked as a tap walks";
    }
}

}  // namespace
}  // namespace match::testing
