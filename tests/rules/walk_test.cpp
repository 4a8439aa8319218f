/*
 * Checks the decision about a single token before anything is applied to a match: what kind of
 * walk a roll gives, where it ends and who plays next. The first test is a table of such
 * decisions; the second takes four tokens of one position through the four kinds and checks the
 * squares entered and whether the walk makes its token the last mover.
 */
#include <gtest/gtest.h>

#include "rules/walk.h"

namespace rules {
namespace {

using Kind = Walk::Kind;
constexpr Colour R = Colour::Red, G = Colour::Green, Y = Colour::Yellow, B = Colour::Blue;

struct WalkCase {
    const char* what;
    std::int32_t mode;
    std::optional<Colour> turn;
    Colour colour;
    ColourSteps steps;  // the walking token is token 1
    std::int32_t roll;
    Kind kind;
    // Equals the steps before when there is no walk, so the step count is meaningful for each
    // kind.
    std::int32_t after;
    // Empty when the decision names no next colour, either because the turn stays where it is or
    // because the mode gives the colour no successor.
    std::optional<Colour> nextTurn;
};

TEST(WalkTest, DecidesTheWalkAndWhoPlaysNext) {
    // A token that would pass the house hands the turn on only if the roll is no six and the other
    // three are in the yard: {54, 0, 0, 0} with a five goes to green, but {54, 3, 0, 0} or {54, 0,
    // 57, 0} does not. When it is another colour's turn, the successor is that of the walking
    // colour, so red's walk names green although yellow has the turn.
    const WalkCase cases[] = {
        {"a six brings a token out", 4, R, R, {0, 0, 0, 0}, 6, Kind::YardExit, 1, R},
        {"a yard token without a six keeps the turn", 4, R, R, {0, 0, 0, 0}, 3, Kind::None, 0, std::nullopt},
        {"a walk hands the turn on", 4, R, R, {10, 0, 0, 0}, 4, Kind::Track, 14, G},
        {"a six rolls again", 4, R, R, {10, 0, 0, 0}, 6, Kind::Track, 16, R},
        {"into the house on a six", 4, R, R, {51, 0, 0, 0}, 6, Kind::House, 57, R},
        {"into the house without a six rolls again", 4, R, R, {54, 0, 0, 0}, 3, Kind::House, 57, R},
        {"past the house, the others in the yard: the turn passes", 4, R, R, {54, 0, 0, 0}, 5, Kind::None, 54, G},
        {"past the house on a six: the turn stays", 4, R, R, {54, 0, 0, 0}, 6, Kind::None, 54, std::nullopt},
        {"past the house, another on the track: the turn stays", 4, R, R, {54, 3, 0, 0}, 5, Kind::None, 54,
         std::nullopt},
        {"past the house, another finished: the turn stays", 4, R, R, {54, 0, 57, 0}, 5, Kind::None, 54,
         std::nullopt},
        {"a finished token moves nothing", 4, R, R, {57, 0, 0, 0}, 2, Kind::None, 57, G},
        {"another colour's turn: the no-move rule", 4, Y, R, {10, 0, 0, 0}, 2, Kind::None, 10, G},
        {"green has no successor with two players", 2, G, G, {10, 0, 0, 0}, 2, Kind::Track, 12, std::nullopt},
        {"blue has no successor with three players", 3, B, B, {10, 0, 0, 0}, 2, Kind::Track, 12, std::nullopt},
        {"against the computer red hands to yellow", 5, R, R, {10, 0, 0, 0}, 2, Kind::Track, 12, Y},
        {"and yellow to red", 5, Y, Y, {10, 0, 0, 0}, 2, Kind::Track, 12, R},
    };
    for (const auto& c : cases) {
        const Walk w = DecideWalk(c.mode, c.turn, c.colour, 1, c.steps, c.roll);
        EXPECT_EQ(w.kind, c.kind) << c.what;
        // The token passed in is number 1, so its count is steps[0].
        EXPECT_EQ(w.stepsBefore, c.steps[0]) << c.what;
        EXPECT_EQ(w.stepsAfter, c.after) << c.what;
        EXPECT_EQ(w.nextTurn, c.nextTurn) << c.what;
    }
}

TEST(WalkTest, ThePathEntersEverySquareInTurnAndOnlyTrackWalksAndExitsMakeTheLastMover) {
    // One position serves the four kinds: token 1 walks on the track, token 2 leaves the yard on a
    // six, token 3 goes 51 + 6 = 57 into the house, and token 4 stays in the yard on a three.
    const ColourSteps steps{10, 0, 51, 0};
    const Walk track = DecideWalk(4, R, R, 1, steps, 4);
    EXPECT_EQ(track.Path(), (std::vector<std::int32_t>{11, 12, 13, 14}));
    EXPECT_TRUE(track.MakesLastMover());
    const Walk exit = DecideWalk(4, R, R, 2, steps, 6);
    EXPECT_EQ(exit.Path(), (std::vector<std::int32_t>{1}));
    EXPECT_TRUE(exit.MakesLastMover());
    const Walk house = DecideWalk(4, R, R, 3, steps, 6);
    EXPECT_EQ(house.Path(), (std::vector<std::int32_t>{52, 53, 54, 55, 56, 57}));
    // A walk into the house enters squares like any other but does not count for the last mover,
    // so a match keeps the one it had.
    EXPECT_FALSE(house.MakesLastMover());
    const Walk none = DecideWalk(4, R, R, 4, steps, 3);
    EXPECT_TRUE(none.Path().empty());
    EXPECT_FALSE(none.MakesLastMover());
}

}  // namespace
}  // namespace rules
