/*
 * Plays single turns and checks them frame by frame: a tap starts the roll, the movable tokens are
 * offered later, and the chosen one walks square by square until the die is free again. Some tests
 * go through taps; others set steps, turn and value directly and raise a token's handler, which
 * skips the roll. A frame lasts a thirtieth of a second and a wait ends in the first frame at or
 * past its length, so the frame counts depend on both.
 */
#include <gtest/gtest.h>

#include "match_fixture.h"

// The roll, the offer and the walks of one turn, on the virtual clock.
namespace match::testing {
namespace {

using Access = MatchHarness::Access;

// The 0.28 s end between frame 8 (0.267 s) and frame 9 (0.3 s). Until then the value reads 0, and
// it appears in the same frame as its face.
TEST(RollTest, ShowsTheRollingDieForPointTwentyEightSecondsThenOneFace) {
    MatchHarness h(2);
    h.Roll(4);
    EXPECT_EQ(h.Plays(), std::vector<std::string>{"diceAudioSource"});
    EXPECT_FALSE(h.gm().diceRollButton->interactable);
    h.Frames(8);  // 0.267 s after the tap
    EXPECT_TRUE(h.Visible("diceAnimation"));
    for (int v = 1; v <= 6; ++v) EXPECT_FALSE(h.Visible("dice" + std::to_string(v) + "rollAnimation"));
    EXPECT_EQ(Access::Dice(h.gm()), 0);
    h.Frames(1);  // 0.3 s
    EXPECT_EQ(Access::Dice(h.gm()), 4);
    EXPECT_FALSE(h.Visible("diceAnimation"));
    for (int v = 1; v <= 6; ++v) EXPECT_EQ(h.Visible("dice" + std::to_string(v) + "rollAnimation"), v == 4);
}

TEST(RollTest, TheDieStaysLockedFromTheTapUntilTheNextTurnStarts) {
    MatchHarness h(2);
    h.RollAndOffer(6);
    EXPECT_FALSE(h.gm().diceRollButton->interactable);
    h.Tap("redPlayer2Button");
    EXPECT_FALSE(h.gm().diceRollButton->interactable);
    // Seven frames make 0.233 s and eight 0.267 s, so a wait of 0.25 s ends in the eighth.
    h.Frames(7);
    EXPECT_FALSE(h.gm().diceRollButton->interactable);
    h.Frames(1);  // 0.25 s after the tap the walk ends
    EXPECT_TRUE(h.gm().diceRollButton->interactable);
    for (int v = 1; v <= 6; ++v) EXPECT_FALSE(h.Visible("dice" + std::to_string(v) + "rollAnimation"));
    // A second tap in the frame of the first roll reaches nothing.
    h.Forget();
    // One value is queued because one roll is expected. Both taps go in before the single frame
    // runs, so the first must lock the die at once.
    h.engine().rigged().Push(2);
    h.engine().Tap(h.Find("diceRollButton"));
    h.engine().Tap(h.Find("diceRollButton"));
    h.Frames(1);
    EXPECT_EQ(h.Count(h.Plays(), "diceAudioSource"), 1u);
}

// Slots 0 and 7 catch values just outside the range. In 300 rolls each face is expected about 50
// times, give or take 6.5, so the bound of 20 leaves a wide margin, and the fixed seed makes the
// result repeatable.
TEST(RollTest, SeededRollsDrawEveryValueFromOneToSixAndNoOther) {
    MatchHarness h(4, 99);
    std::array<int, 8> seen{};
    for (int i = 0; i < 300; ++i) {
        // Rolls of a colour with every token in its yard: a six is offered and left standing.
        h.SetTurn(Colour::Green);
        h.gm().InitializeDice();
        h.Tap("diceRollButton");
        // Long enough for the 0.28 s of the roll, but short of the 0.8 s at which the offer is
        // decided.
        h.RunFor(0.3);
        ++seen[static_cast<std::size_t>(Access::Dice(h.gm()))];
    }
    EXPECT_EQ(seen[0] + seen[7], 0);
    for (int v = 1; v <= 6; ++v) EXPECT_GT(seen[static_cast<std::size_t>(v)], 20) << v;
}

struct OfferCase {
    const char* what;
    std::array<std::int32_t, 4> steps;
    int value;
    std::array<bool, 4> offered;
    friend void PrintTo(const OfferCase& c, std::ostream* os) { *os << c.what; }
};

class OfferTest : public ::testing::TestWithParam<OfferCase> {};

TEST_P(OfferTest, OffersTheTokensTheValueCanMove) {
    const OfferCase& c = GetParam();
    MatchHarness h(2);
    for (int k = 1; k <= 4; ++k) h.SetSteps(kRed, k, c.steps[static_cast<std::size_t>(k - 1)]);
    h.Roll(c.value);
    h.Frames(23);
    for (int k = 1; k <= 4; ++k) EXPECT_FALSE(h.Offered(kRed, k));
    h.Frames(1);  // 0.8 s after the roll
    // Worked out from the expected row, not from the game. With no token to offer, the turn has
    // already passed to yellow and the die is free there; otherwise it stays locked at red's place
    // until a token is chosen.
    bool any = false;
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(h.Offered(kRed, k), c.offered[static_cast<std::size_t>(k - 1)]) << "token " << k;
        any = any || c.offered[static_cast<std::size_t>(k - 1)];
    }
    EXPECT_EQ(h.Turn(), any ? "RED" : "YELLOW");
    EXPECT_EQ(h.Find("diceRoll").position(), h.Find(any ? "redDiceRoll" : "yellowDiceroll").position());
    EXPECT_EQ(h.gm().diceRollButton->interactable, !any);
}

// A yard token needs a six; one on the track needs steps plus value to be at most 57. With a 3, a
// token at 54 reaches 57 and is offered, while one at 55 would need 58 and is not.
INSTANTIATE_TEST_SUITE_P(
    Rules, OfferTest,
    ::testing::Values(OfferCase{"AllInTheYardNoSix", {0, 0, 0, 0}, 5, {false, false, false, false}},
                      OfferCase{"AllInTheYardSix", {0, 0, 0, 0}, 6, {true, true, true, true}},
                      OfferCase{"ExactCountIntoTheHouse", {54, 55, 0, 0}, 3, {true, false, false, false}},
                      OfferCase{"FinishedNeverEvenOnSix", {57, 0, 52, 56}, 6, {false, true, false, false}},
                      OfferCase{"SixWithOneOnTheTrack", {0, 20, 0, 0}, 6, {true, true, true, true}},
                      OfferCase{"OnTheTrackAnyValue", {3, 0, 40, 57}, 2, {true, false, true, false}},
                      OfferCase{"TooFarForAll", {55, 56, 57, 0}, 3, {false, false, false, false}}),
    [](const auto& info) { return std::string(info.param.what); });

// Leaving the yard uses up the whole six: the steps go from 0 to 1, not to 6. The button has to
// move with the token so that the next tap finds it.
TEST(WalkTest, ASixBringsATokenOutOfItsYardOntoItsStartSquare) {
    MatchHarness h(2);
    h.RollAndOffer(6);
    h.Forget();
    h.Tap("redPlayer1Button");
    EXPECT_EQ(h.Find("redPlayer1").position(), h.SquareOf(kRed, 1));
    EXPECT_EQ(h.Find("redPlayer1Button").position(), h.SquareOf(kRed, 1));
    EXPECT_EQ(h.Steps(kRed, 1), 1);
    EXPECT_EQ(h.Turn(), "RED");
    EXPECT_EQ(Access::CurrentPlayerName(h.gm()), "RED PLAYER 1");
    EXPECT_EQ(h.Plays(), std::vector<std::string>{"pieceAudioSource"});
    for (int k = 1; k <= 4; ++k) EXPECT_FALSE(h.Offered(kRed, k));
    h.Frames(7);
    EXPECT_FALSE(h.DieReady());
    h.Frames(1);
    EXPECT_TRUE(h.DieReady());
    EXPECT_EQ(redPlayerI_ColName, "Star");
    EXPECT_EQ(h.Find("diceRoll").position(), h.Find("redDiceRoll").position());
}

TEST(WalkTest, ATokenWalksOneSquareAQuarterSecondApartAndHandsTheTurnOn) {
    MatchHarness h(4);
    h.SetSteps(kRed, 1, 10);
    h.RollAndOffer(4);
    h.Forget();
    h.Tap("redPlayer1Button");
    // Each round lasts eight frames, one square's wait. The token is already on its square when
    // the round begins, but its contact name is checked one frame later.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(h.Find("redPlayer1").position(), h.SquareOf(kRed, 11 + i)) << i;
        EXPECT_EQ(h.Find("redPlayer1Border").position(), h.SquareOf(kRed, 11 + i));
        h.Frames(1);
        EXPECT_EQ(ContactName(kRed, 1), h.gm().of(kRed).movementBlock[static_cast<std::size_t>(10 + i)]->name);
        h.Frames(7);
    }
    EXPECT_EQ(h.Count(h.Plays(), "pieceAudioSource"), 4u);
    EXPECT_EQ(h.Steps(kRed, 1), 14);
    EXPECT_EQ(h.Turn(), "GREEN");
    EXPECT_EQ(h.Find("diceRoll").position(), h.Find("greenDiceRoll").position());
    EXPECT_TRUE(h.Visible("frameGreen"));
    EXPECT_FALSE(h.Visible("frameRed"));
    EXPECT_EQ(Access::CurrentPlayerName(h.gm()), "RED PLAYER 1");
    EXPECT_EQ(ContactName(kRed, 1), "Star");  // green's start square
}

// The result of selecting token 1. A refused move has squares 0; otherwise it is the distance
// covered, as in 10 to 16 for 6 squares, and also the number of step sounds.
struct WalkCase {
    const char* what;
    std::int32_t mode;
    Colour colour;
    std::array<std::int32_t, 4> steps;  // token 1 moves
    int value;
    std::int32_t stepsAfter;
    const char* turnAfter;
    int squares;  // walked, for the timing
    friend void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }
};

class WalkRuleTest : public ::testing::TestWithParam<WalkCase> {};

// The rules of the walk, with the handler raised as the computer raises it.
TEST_P(WalkRuleTest, MovesAndHandsTheTurnAsTheRuleSays) {
    const WalkCase& c = GetParam();
    MatchHarness h(c.mode);
    for (int k = 1; k <= 4; ++k) h.SetSteps(c.colour, k, c.steps[static_cast<std::size_t>(k - 1)]);
    h.SetTurn(c.colour);
    Access::Dice(h.gm()) = c.value;
    // No row moves blue's token 3, so it serves as a marker. If its name is still there
    // afterwards, the last mover has not changed, as expected of a refused move and of one that
    // finishes.
    Access::LastMover(h.gm()) = rules::TokenRef{Colour::Blue, 3};
    const std::int32_t inHouse = Access::InHouse(h.gm(), c.colour);
    // Calling Movement directly skips the tap that locks the die, so it is locked by hand. A free
    // die then shows that the move is over: at once if nothing is walked, else after the last
    // square.
    h.gm().diceRollButton->interactable = false;
    h.gm().Movement(c.colour, 1);
    EXPECT_EQ(h.DieReady(), c.squares == 0);
    h.Walk(c.squares);
    EXPECT_TRUE(h.DieReady());
    EXPECT_EQ(h.Steps(c.colour, 1), c.stepsAfter);
    EXPECT_EQ(h.Turn(), c.turnAfter);
    // A token that was at 57 before the move also ends there, but must not be counted as finished
    // a second time.
    const bool finishes = c.stepsAfter == 57 && c.steps[0] != 57;
    EXPECT_EQ(Access::InHouse(h.gm(), c.colour), inHouse + (finishes ? 1 : 0));
    EXPECT_EQ(h.gm().of(c.colour).tokens[0].button->enabled(), c.stepsAfter != 57);
    EXPECT_EQ(h.Count(h.Plays(), "pieceAudioSource"), static_cast<std::size_t>(c.squares));
    if (finishes || c.squares == 0) {
        EXPECT_EQ(Access::CurrentPlayerName(h.gm()), "BLUE PLAYER 3");
    } else {
        EXPECT_EQ(Access::CurrentPlayerName(h.gm()), Label(c.colour, 1));
    }
}

// The turn stays after a six, after a finish, and where the mode has no successor for the colour.
// If token 1 is too far on, as in 54 + 5 = 59, the others decide: with all of them in the yard the
// turn passes unless a six was rolled, while one on the track or already finished keeps it.
INSTANTIATE_TEST_SUITE_P(
    Rules, WalkRuleTest,
    ::testing::Values(WalkCase{"SixKeepsTheTurn", 4, kRed, {10, 0, 0, 0}, 6, 16, "RED", 6},
                      WalkCase{"FinishOnSix", 2, kRed, {51, 0, 0, 0}, 6, 57, "RED", 6},
                      WalkCase{"FinishOnThreeRollsAgain", 2, kRed, {54, 0, 0, 0}, 3, 57, "RED", 3},
                      WalkCase{"TooFarAloneHandsOn", 2, kRed, {54, 0, 0, 0}, 5, 54, "YELLOW", 0},
                      WalkCase{"TooFarAloneOnSixKeeps", 2, kRed, {54, 0, 0, 0}, 6, 54, "RED", 0},
                      WalkCase{"TooFarWithAnotherOutKeeps", 2, kRed, {54, 0, 3, 0}, 5, 54, "RED", 0},
                      WalkCase{"TooFarWithAnotherFinishedKeeps", 2, kRed, {54, 57, 0, 0}, 5, 54, "RED", 0},
                      WalkCase{"FinishedTokenDoesNotMove", 2, kRed, {57, 0, 0, 0}, 2, 57, "YELLOW", 0},
                      WalkCase{"YardWithoutSixStays", 2, kRed, {0, 0, 0, 0}, 3, 0, "RED", 0},
                      WalkCase{"GreenInModeTwoHasNoSuccessor", 2, Colour::Green, {5, 0, 0, 0}, 2, 7, "GREEN", 2},
                      WalkCase{"BlueInModeThreeHasNoSuccessor", 3, Colour::Blue, {5, 0, 0, 0}, 2, 7, "BLUE", 2},
                      WalkCase{"ComputerModeRedToYellow", 5, kRed, {5, 0, 0, 0}, 2, 7, "YELLOW", 2},
                      WalkCase{"ComputerModeYellowToRed", 5, kYellow, {5, 0, 0, 0}, 2, 7, "RED", 2},
                      WalkCase{"FourPlayersBlueToRed", 4, Colour::Blue, {5, 0, 0, 0}, 1, 6, "RED", 1},
                      WalkCase{"ThreePlayersYellowToRed", 3, kYellow, {5, 0, 0, 0}, 1, 6, "RED", 1}),
    [](const auto& info) { return std::string(info.param.what); });

// Yellow's token could go from 10 to 12, so what refuses the move is that the turn is red's.
TEST(WalkTest, AWalkOfAnotherColoursTokenFollowsTheNoMoveRule) {
    MatchHarness h(2);
    h.SetSteps(kYellow, 1, 10);
    Access::Dice(h.gm()) = 2;
    h.gm().YellowPlayer1Movement();  // red's turn
    EXPECT_EQ(h.Steps(kYellow, 1), 10);
    EXPECT_EQ(h.Turn(), "RED");  // yellow's other tokens in the yard: yellow's successor
}

// Two frames in, the walk of three squares is still under way. Token 2 would end at 23 if its
// selection were accepted. The second that follows is enough for the whole walk, which takes three
// times eight frames, or 0.8 s.
TEST(WalkTest, ASelectionWhileAWalkOfThatColourRunsStartsNothing) {
    MatchHarness h(4);
    h.SetSteps(kRed, 1, 10);
    h.SetSteps(kRed, 2, 20);
    h.RollAndOffer(3);
    h.Tap("redPlayer1Button");
    h.Frames(2);
    // Raised as code: the flags no longer stand in the way.
    h.gm().of(kRed).tokens[0].button->Invoke();
    h.gm().of(kRed).tokens[1].button->Invoke();
    h.RunFor(1.0);
    EXPECT_EQ(h.Steps(kRed, 1), 13);
    EXPECT_EQ(h.Steps(kRed, 2), 20);
    EXPECT_EQ(h.Count(h.Plays(), "pieceAudioSource"), 3u);
    EXPECT_EQ(h.Turn(), "GREEN");
}

// From 7 the token enters steps 8, 9 and 10; step 9 is element 8, so the star sound follows the
// second step sound. From 50 it enters 51, 52 and 53, and the last two, in red's house, each add
// the house sound after the step sound.
TEST(WalkTest, ATokenPassingAStarPlaysTheStarSoundAndItsHouseTheHouseSound) {
    MatchHarness h(2);
    h.SetSteps(kRed, 1, 7);  // the star is element 8
    h.RollAndOffer(3);
    h.Forget();
    h.Move(kRed, 1, 3);
    EXPECT_EQ(h.Plays(), (std::vector<std::string>{"pieceAudioSource", "pieceAudioSource", "playerAudioSource",
                                                   "pieceAudioSource"}));
    EXPECT_EQ(redPlayerI_ColName, "Block10");

    // The roll of 3 passed the turn on, so red needs it back and the die reset before rolling
    // again.
    h.SetTurn(kRed);
    h.gm().InitializeDice();
    h.SetSteps(kRed, 1, 50);
    h.RollAndOffer(3);
    h.Forget();
    h.Move(kRed, 1, 3);
    EXPECT_EQ(h.Plays(), (std::vector<std::string>{"pieceAudioSource", "pieceAudioSource", "safeHouseAudioSource",
                                                   "pieceAudioSource", "safeHouseAudioSource"}));
    EXPECT_EQ(redPlayerI_ColName, "RedHouse2");
}

TEST(ContactTest, RecordsOnlyBoardSquaresAndSoundsOnlyItsOwnHouse) {
    MatchHarness h(4);
    auto& g = h.gm();
    // Step 53 of green's track is GreenHouse2. The red token takes that name silently, as the
    // house sound needs a house of its own colour.
    Access::Place(g, kRed, 1, h.SquareOf(Colour::Green, 53));
    h.Frames(1);
    EXPECT_EQ(redPlayerI_ColName, "GreenHouse2");
    EXPECT_TRUE(h.Plays().empty());
    // Another token is no square.
    Access::Place(g, kRed, 2, h.SquareOf(Colour::Green, 53));
    Access::Place(g, kRed, 1, h.Find("yellowPlayer1").position());
    h.Frames(1);
    EXPECT_EQ(redPlayerI_ColName, "GreenHouse2");
    // Placed again where it already stands: no new notice.
    redPlayerII_ColName = "none";
    // The name was set to "none" by hand, so a repeated notice would show by writing GreenHouse2
    // back.
    Access::Place(g, kRed, 2, h.SquareOf(Colour::Green, 53));
    h.Frames(1);
    EXPECT_EQ(redPlayerII_ColName, "none");
}

}  // namespace
}  // namespace match::testing
