/*
 * Checks which tokens a roll may move and which of them the computer takes. The tests go from one
 * token, to the four tokens of a colour, to the single pick. An offer looks at each token alone,
 * while the computer's pick depends on where its other tokens stand.
 */
#include <gtest/gtest.h>

#include "rules/offer.h"

namespace rules {
namespace {

TEST(OfferTest, ATokenMovesByTheExactCountIntoTheHouseAndOutOfItsYardOnASix) {
    struct Case {
        std::int32_t steps, roll;
        bool moves;
    };
    // A token in the yard needs a six, and any other must not pass 57: 54 + 3 = 57 is allowed, 54
    // + 4 = 58 is not, and a finished token has no move left.
    const Case cases[] = {
        {0, 6, true},   {0, 5, false}, {0, 1, false}, {1, 6, true},   {10, 4, true},  {51, 6, true},
        {54, 3, true},  {54, 4, false}, {56, 1, true}, {56, 2, false}, {57, 6, false}, {57, 1, false},
    };
    for (const auto& [steps, roll, moves] : cases) EXPECT_EQ(MayMove(steps, roll), moves) << steps << " + " << roll;
    // The board's length decides, not a fixed 57.
    EXPECT_TRUE(MayMove(7, 3, 10));
    EXPECT_FALSE(MayMove(7, 4, 10));
}

TEST(OfferTest, EveryTokenIsOfferedByItsOwnCountWhateverTheOthersStandOn) {
    using Offer = std::array<bool, 4>;
    EXPECT_EQ(Offers({0, 0, 0, 0}, 3), (Offer{false, false, false, false}));
    EXPECT_EQ(Offers({0, 0, 0, 0}, 6), (Offer{true, true, true, true}));
    EXPECT_EQ(Offers({12, 0, 0, 0}, 6), (Offer{true, true, true, true}));
    // With a four, 12 + 4 = 16 fits, 57 is finished, 54 + 4 = 58 is too far and the yard token
    // lacks its six, so one token is offered.
    EXPECT_EQ(Offers({12, 57, 54, 0}, 4), (Offer{true, false, false, false}));
    EXPECT_EQ(Offers({12, 57, 54, 0}, 3), (Offer{true, false, true, false}));
}

TEST(ComputerChoiceTest, TakesATokenOnTheTrackFirstAndLeavesTheYardOnlyInNumberOrder) {
    struct Case {
        const char* what;
        ColourSteps steps;
        std::int32_t roll;
        std::optional<int> pick;
    };
    // While a token is on the track, only such tokens are considered, and the lowest number that
    // can move wins: from {55, 57, 30, 0} a four skips 55 + 4 = 59 and takes token 3. A yard token
    // leaves only when the others are in the yard or finished.
    const Case cases[] = {
        {"all in the yard, six", {0, 0, 0, 0}, 6, 1},
        {"all in the yard, no six", {0, 0, 0, 0}, 5, std::nullopt},
        {"a token on the track moves rather than one leaving the yard", {20, 0, 0, 0}, 6, 1},
        {"too near the house for the value: it passes although tokens wait", {54, 0, 0, 0}, 6, std::nullopt},
        {"the first finished, the second captured back", {57, 0, 0, 0}, 6, 2},
        {"the first finished, the second too near the house", {57, 55, 0, 0}, 6, std::nullopt},
        {"three finished", {57, 57, 57, 0}, 6, 4},
        {"the first on the track that may move", {55, 57, 30, 0}, 4, 3},
        {"the house by the exact count", {57, 57, 57, 53}, 4, 4},
        {"nothing movable", {57, 57, 57, 57}, 6, std::nullopt},
    };
    for (const auto& [what, steps, roll, pick] : cases) EXPECT_EQ(ComputerChoice(steps, roll), pick) << what;
}

}  // namespace
}  // namespace rules
