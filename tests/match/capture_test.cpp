#include <gtest/gtest.h>

#include "match_fixture.h"

namespace match::testing {
namespace {

using Access = MatchHarness::Access;

// The step count that puts a colour's token on red's square of step count `redSteps`.
std::int32_t SameSquareAs(Colour c, std::int32_t redSteps) { return (redSteps - 1 - 13 * Index(c) + 52) % 52 + 1; }

class CaptureTest : public ::testing::Test {
protected:
    // Red token 1 walks from `from` by `value` squares on red's turn.
    void RedWalks(MatchHarness& h, std::int32_t from, int value) {
        h.SetSteps(kRed, 1, from);
        h.SetTurn(kRed);
        h.RollAndOffer(value);
        h.Forget();
        h.Move(kRed, 1, value);
    }
    bool InYard(MatchHarness& h, Colour c, int k) {
        return h.Steps(c, k) == 0 && ContactName(c, k) == "none" &&
               h.Find(h.TokenName(c, k)).position() == Access::YardPos(h.gm(), c, k);
    }
};

TEST_F(CaptureTest, SendsEveryOpponentOnTheSquareHomeAndKeepsTheTurn) {
    MatchHarness h(2);
    h.SetSteps(kYellow, 1, SameSquareAs(kYellow, 11));
    h.SetSteps(kYellow, 3, SameSquareAs(kYellow, 11));
    h.SetSteps(kYellow, 2, SameSquareAs(kYellow, 12));
    RedWalks(h, 8, 3);
    EXPECT_TRUE(InYard(h, kYellow, 1));
    EXPECT_TRUE(InYard(h, kYellow, 3));
    EXPECT_EQ(h.Steps(kYellow, 2), SameSquareAs(kYellow, 12));
    EXPECT_EQ(h.Count(h.Plays(), "dismissalAudioSource"), 2u);
    EXPECT_EQ(h.Turn(), "RED");
    EXPECT_EQ(h.Find("diceRoll").position(), h.Find("redDiceRoll").position());
    EXPECT_TRUE(h.Visible("frameRed"));
    EXPECT_TRUE(h.engine().log().Contains("Current Player = Block11"));

    // The captured token comes out again on a six like any token in its yard.
    h.SetTurn(kYellow);
    h.gm().InitializeDice();
    h.RollAndOffer(6);
    EXPECT_TRUE(h.Offered(kYellow, 1));
    h.Move(kYellow, 1, 1);
    EXPECT_EQ(h.Steps(kYellow, 1), 1);
    EXPECT_EQ(yellowPlayerI_ColName, "Star");
}

TEST_F(CaptureTest, FourPlayersCaptureEveryOpponentColourOnTheSquare) {
    MatchHarness h(4);
    h.SetSteps(kGreen, 2, SameSquareAs(kGreen, 11));
    h.SetSteps(kBlue, 4, SameSquareAs(kBlue, 11));
    h.SetSteps(kRed, 2, 11);
    RedWalks(h, 8, 3);
    EXPECT_TRUE(InYard(h, kGreen, 2));
    EXPECT_TRUE(InYard(h, kBlue, 4));
    EXPECT_EQ(h.Steps(kRed, 2), 11);  // its own colour shares freely
    EXPECT_EQ(h.Count(h.Plays(), "dismissalAudioSource"), 2u);
    EXPECT_EQ(h.Turn(), "RED");
}

TEST_F(CaptureTest, NobodyIsCapturedOnAStar) {
    MatchHarness h(2);
    h.SetSteps(kYellow, 1, SameSquareAs(kYellow, 9));
    RedWalks(h, 6, 3);
    EXPECT_EQ(redPlayerI_ColName, "Star");
    EXPECT_EQ(h.Steps(kYellow, 1), SameSquareAs(kYellow, 9));
    EXPECT_EQ(h.Count(h.Plays(), "dismissalAudioSource"), 0u);
    EXPECT_EQ(h.Turn(), "YELLOW");
}

TEST_F(CaptureTest, ColoursWithoutTurnsAreNeverCaptured) {
    MatchHarness h(2);
    greenPlayerI_ColName = "Block11";  // as if a hidden green token stood there
    RedWalks(h, 8, 3);
    EXPECT_EQ(greenPlayerI_ColName, "Block11");
    EXPECT_EQ(h.Turn(), "YELLOW");
}

TEST_F(CaptureTest, AMoverInItsYardSharesNoSquareWithTheTokensInTheirs) {
    MatchHarness h(2);
    // The last mover's name points at a token that stands in its yard.
    Access::LastMover(h.gm()) = rules::TokenRef{kRed, 1};
    h.RollAndOffer(2);  // nothing can move: the turn passes
    EXPECT_EQ(Access::CurrentPlayer(h.gm()), "none");
    EXPECT_EQ(h.Count(h.Plays(), "dismissalAudioSource"), 0u);
    EXPECT_EQ(h.Turn(), "YELLOW");
}

TEST_F(CaptureTest, BeforeTheFirstMoveNothingIsLookedUp) {
    MatchHarness h(2);
    h.RollAndOffer(2);
    EXPECT_EQ(Access::CurrentPlayer(h.gm()), "none");
    EXPECT_FALSE(h.engine().log().Contains("Current Player = "));
}

TEST_F(CaptureTest, OnlyRedAndYellowMoversAreLogged) {
    MatchHarness h(4);
    h.SetSteps(kGreen, 1, 5);
    h.SetTurn(kGreen);
    h.gm().InitializeDice();
    h.RollAndOffer(2);
    h.Move(kGreen, 1, 2);
    EXPECT_EQ(Access::CurrentPlayer(h.gm()), greenPlayerI_ColName);
    EXPECT_FALSE(h.engine().log().Contains("Current Player = "));
    h.SetSteps(kYellow, 2, 5);
    h.SetTurn(kYellow);
    h.gm().InitializeDice();
    h.RollAndOffer(2);
    h.Move(kYellow, 2, 2);
    EXPECT_TRUE(h.engine().log().Contains("Current Player = " + yellowPlayerII_ColName));
}

}  // namespace
}  // namespace match::testing
