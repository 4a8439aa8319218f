/*
 * Checks what happens when a colour brings its fourth token home: the win screen and sound, who
 * plays next, and when the match is over. The helpers either set up a colour as having won already
 * or play its last walk for real, so a test can choose the order of the winners. The match ends at
 * the first winner in modes 2 and 5, at the second in mode 3 and at the third in mode 4. Until
 * then, winners are passed over when their turn comes.
 */
#include <gtest/gtest.h>

#include "match_fixture.h"

namespace match::testing {
namespace {


std::string WinScreen(Colour c) { return std::string(LowerName(c)) + "WinScreen"; }

class WinTest : public ::testing::Test {
protected:
    // A colour that has won before: all four home, its screen shown.
    static void HasWon(MatchHarness& h, Colour c) {
        // Sets the result directly without a walk, so no win sound is played and no end of match
        // is started by it.
        for (int k = 1; k <= 4; ++k) h.SetSteps(c, k, 57);
        h.Find(WinScreen(c)).SetActive(true);
    }
    // Three tokens home and the fourth six squares from the end; it then walks home.
    static void WalksItsLastTokenHome(MatchHarness& h, Colour c) {
        for (int k = 1; k <= 3; ++k) h.SetSteps(c, k, 57);
        // 51 plus 6 is exactly 57, so the six is not too far and the walk ends on the last square.
        h.SetSteps(c, 4, 51);
        h.SetTurn(c);
        h.gm().InitializeDice();
        h.RollAndOffer(6);
        // Drops the sounds of the roll, so that the counts made afterwards begin with the walk.
        h.Forget();
        h.Move(c, 4, 6);
    }
    // Must be called right when the winning walk ends, as the frames are counted from there: 29
    // are 0.967 s, and the 30th completes the second. The die has to stay locked, with no computer
    // roll running.
    static void ExpectMatchEndsOneSecondLater(MatchHarness& h) {
        EXPECT_FALSE(h.gm().diceRollButton->interactable);
        EXPECT_FALSE(h.engine().activeScene()->IsRoutineRunning("diceButton"));
        h.Frames(29);
        EXPECT_FALSE(h.Visible("MatchCompletedScreen"));
        h.Frames(1);
        EXPECT_TRUE(h.Visible("MatchCompletedScreen"));
    }
    // A colour that cannot move rolls and passes the turn.
    static void Passes(MatchHarness& h, Colour c) {
        ASSERT_EQ(h.Turn(), Id(c));
        // A 2 moves nothing out of the yard, so the turn passes without a token being chosen.
        h.RollAndOffer(2);
    }
};

TEST_F(WinTest, TwoPlayersEndOnTheFirstWinner) {
    MatchHarness h(2);
    WalksItsLastTokenHome(h, kRed);
    EXPECT_EQ(h.Count(h.Plays(), "winAudioSource"), 1u);
    EXPECT_TRUE(h.Visible(WinScreen(kRed)));
    EXPECT_FALSE(h.Visible(WinScreen(kYellow)));
    EXPECT_EQ(h.Turn(), "RED");
    EXPECT_EQ(h.Find("diceRoll").position(), h.Find("redDiceRoll").position());
    ExpectMatchEndsOneSecondLater(h);
}

TEST_F(WinTest, AgainstTheComputerThePersonsWinHidesTheComputersPlace) {
    MatchHarness h(5);
    WalksItsLastTokenHome(h, kYellow);
    EXPECT_TRUE(h.Visible(WinScreen(kYellow)));
    EXPECT_FALSE(h.Visible("computerplace"));
    ExpectMatchEndsOneSecondLater(h);
}

TEST_F(WinTest, AgainstTheComputerItsWinStartsNoFurtherRoll) {
    MatchHarness h(5);
    for (int k = 1; k <= 3; ++k) h.SetSteps(kRed, k, 57);
    h.SetSteps(kRed, 4, 51);
    h.engine().rigged().Push(6);
    h.SetTurn(kRed);
    h.gm().InitializeDice();
    // Nothing is tapped here: the computer plays by itself as the clock runs, so the wait must
    // cover its three pauses, 46 frames in all, before the walk starts.
    h.Frames(11 + 24 + 11);  // its roll, its pick and its click
    h.Walk(6);
    EXPECT_EQ(h.Steps(kRed, 4), 57);
    EXPECT_TRUE(h.Visible(WinScreen(kRed)));
    EXPECT_FALSE(h.Visible("computerplace"));
    EXPECT_TRUE(h.Visible("credPlace"));
    ExpectMatchEndsOneSecondLater(h);
}

TEST_F(WinTest, ThreePlayersPassOverTheFirstWinnerAndEndOnTheSecond) {
    MatchHarness h(3);
    WalksItsLastTokenHome(h, kRed);
    EXPECT_EQ(h.Count(h.Plays(), "winAudioSource"), 1u);
    // A six, or a token reaching home, would normally keep the turn; a colour that has won gives
    // it up even so.
    EXPECT_EQ(h.Turn(), "GREEN");
    EXPECT_EQ(h.Find("diceRoll").position(), h.Find("greenDiceRoll").position());
    EXPECT_TRUE(h.gm().diceRollButton->interactable);
    Passes(h, kGreen);
    Passes(h, kYellow);
    // Back at red: its screen again without a sound, and on to green.
    EXPECT_EQ(h.Turn(), "GREEN");
    EXPECT_EQ(h.Count(h.Plays(), "winAudioSource"), 0u);
    EXPECT_TRUE(h.Visible(WinScreen(kRed)));
    EXPECT_FALSE(h.Visible("MatchCompletedScreen"));

    WalksItsLastTokenHome(h, kGreen);
    EXPECT_EQ(h.Count(h.Plays(), "winAudioSource"), 1u);
    EXPECT_TRUE(h.Visible(WinScreen(kGreen)));
    EXPECT_FALSE(h.Visible(WinScreen(kYellow)));
    EXPECT_EQ(h.Turn(), "GREEN");
    ExpectMatchEndsOneSecondLater(h);
}

struct SecondWinner {
    const char* what;
    Colour first;
    Colour second;
    const char* turnAfter;
    friend void PrintTo(const SecondWinner& c, std::ostream* os) { *os << c.what; }
};

// Takes the helpers from WinTest and adds the parameter through the interface class, because
// TestWithParam would bring in a second Test base.
class FourPlayerSecondWinTest : public WinTest, public ::testing::WithParamInterface<SecondWinner> {};

TEST_P(FourPlayerSecondWinTest, HandsTheTurnToTheNextColourThatHasNotWon) {
    const SecondWinner& c = GetParam();
    MatchHarness h(4);
    HasWon(h, c.first);
    WalksItsLastTokenHome(h, c.second);
    EXPECT_EQ(h.Count(h.Plays(), "winAudioSource"), 1u);
    EXPECT_TRUE(h.Visible(WinScreen(c.second)));
    EXPECT_EQ(h.Turn(), c.turnAfter);
    EXPECT_TRUE(h.gm().diceRollButton->interactable);
    // Waits as long as the end of a match would take, to show that the second win of four has not
    // started it.
    h.RunFor(1.0);
    EXPECT_FALSE(h.Visible("MatchCompletedScreen"));
}

// Play goes red, green, yellow, blue and back to red. After RedThenBlue, blue's successor red has
// already won, so green is next; after GreenThenRed, green is passed over and yellow plays.
INSTANTIATE_TEST_SUITE_P(Orders, FourPlayerSecondWinTest,
                         ::testing::Values(SecondWinner{"YellowThenBlue", kYellow, kBlue, "RED"},
                                           SecondWinner{"RedThenBlue", kRed, kBlue, "GREEN"},
                                           SecondWinner{"BlueThenYellow", kBlue, kYellow, "RED"},
                                           SecondWinner{"GreenThenRed", kGreen, kRed, "YELLOW"}),
                         [](const auto& info) { return std::string(info.param.what); });

// With red and green set as winners, blue's pass must skip two colours in a row without replaying
// their win sounds. Yellow's win is then the third and leaves blue as the only one not home, which
// ends the match with the turn still at yellow.
TEST_F(WinTest, FourPlayersPassOverBothWinnersAndEndOnTheThird) {
    MatchHarness h(4);
    HasWon(h, kRed);
    HasWon(h, kGreen);
    h.SetTurn(kYellow);
    h.gm().InitializeDice();
    Passes(h, kYellow);
    Passes(h, kBlue);
    // Red, then green, passed over at once.
    EXPECT_EQ(h.Turn(), "YELLOW");
    EXPECT_EQ(h.Find("diceRoll").position(), h.Find("yellowDiceroll").position());
    EXPECT_EQ(h.Count(h.Plays(), "winAudioSource"), 0u);

    WalksItsLastTokenHome(h, kYellow);
    EXPECT_EQ(h.Count(h.Plays(), "winAudioSource"), 1u);
    EXPECT_TRUE(h.Visible(WinScreen(kYellow)));
    EXPECT_FALSE(h.Visible(WinScreen(kBlue)));
    EXPECT_EQ(h.Turn(), "YELLOW");
    ExpectMatchEndsOneSecondLater(h);
}

}  // namespace
}  // namespace match::testing
