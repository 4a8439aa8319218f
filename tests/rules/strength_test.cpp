/*
 * Checks the token choice at both strengths and the move that carries it out. Positions built by
 * RedToPlay set HardChoice beside the easy rule, ComputerChoice, with ChoiceAt selecting between
 * them; random matches then feed each hard pick to PlayToken to show that it can be played.
 * Choices are token numbers from 1, and an empty one means that the rule moves nothing for this
 * roll.
 */
#include <gtest/gtest.h>

#include <random>

#include "rules/strength.h"

namespace rules {
namespace {

// Red (the computer's colour) to play against yellow: red's tokens stand on ring square
// steps - 1; a yellow token with steps s on ring square (25 + s) % 52.
MatchState RedToPlay(ColourSteps red, ColourSteps yellow) {
    MatchState s = NewMatch(kComputerMode);
    // A new computer match begins with yellow, so the turn is handed to red here.
    s.turn = Colour::Red;
    s.steps[static_cast<std::size_t>(Index(Colour::Red))] = red;
    s.steps[static_cast<std::size_t>(Index(Colour::Yellow))] = yellow;
    return s;
}

TEST(HardChoiceTest, WeighsCapturesSafetyAndProgressWhereTheEasyRuleTakesTheFirstToken) {
    struct Case {
        const char* what;
        ColourSteps red, yellow;
        std::int32_t roll;
        std::optional<int> hard, easy;
    };
    // In the first row red's token 2 goes from 20 to 23 steps, ring index 22, where yellow's 49
    // steps also stand: (25 + 49) % 52 = 22. In the fifth, token 1 would leave its star for index
    // 10, five squares ahead of yellow on index 5, so token 2 moves instead.
    const Case cases[] = {
        {"takes a capture with its second token", {10, 20, 0, 0}, {49, 0, 0, 0}, 3, 2, 1},
        {"escapes a threatened token onto a star", {30, 5, 0, 0}, {29, 0, 0, 0}, 4, 2, 1},
        {"brings a token out on a six when nothing threatens", {20, 0, 0, 0}, {0, 0, 0, 0}, 6, 2, 1},
        {"prefers a capture to leaving the yard", {19, 0, 0, 0}, {51, 0, 0, 0}, 6, 1, 1},
        {"stays on its star rather than stepping in front of an opponent", {9, 30, 0, 0}, {32, 0, 0, 0}, 2, 2, 1},
        {"walks a token home by the exact count", {20, 53, 0, 0}, {0, 0, 0, 0}, 4, 2, 1},
        {"takes the only token the roll lets move", {0, 54, 57, 0}, {0, 0, 0, 0}, 3, 2, 2},
        {"passes when nothing may move", {0, 0, 57, 0}, {10, 0, 0, 0}, 5, std::nullopt, std::nullopt},
        // The easy rule leaves the yard in number order only; the hard one takes any token.
        {"leaves the yard with its first token, as the easy rule does", {0, 57, 0, 57}, {0, 0, 0, 0}, 6, 1, 1},
        {"brings out a later token the easy rule will not", {54, 0, 0, 0}, {0, 0, 0, 0}, 6, 2, std::nullopt},
    };
    for (const Case& c : cases) {
        const MatchState s = RedToPlay(c.red, c.yellow);
        EXPECT_EQ(HardChoice(s, c.roll), c.hard) << c.what;
        EXPECT_EQ(ChoiceAt(Strength::Hard, s, c.roll), c.hard) << c.what;
        EXPECT_EQ(ChoiceAt(Strength::Easy, s, c.roll), c.easy) << c.what;
        EXPECT_EQ(ChoiceAt(Strength::Easy, s, c.roll), ComputerChoice(s, c.roll)) << c.what;
    }
}

TEST(HardChoiceTest, PicksAMovableTokenWheneverOneMovesInRandomMatchesOfEveryMode) {
    // The fixed seed repeats the same rolls from run to run, so a failure can be reproduced.
    std::mt19937 rng(25);
    for (std::int32_t mode = 2; mode <= kComputerMode; ++mode)
        for (int match = 0; match < 60; ++match) {
            MatchState s = NewMatch(mode);
            // The cap keeps a match that does not finish from hanging the test; reaching it is not
            // a failure.
            for (int turn = 0; turn < 2000 && !s.ended; ++turn) {
                const std::int32_t roll = std::uniform_int_distribution<std::int32_t>(1, 6)(rng);
                // This refers into s, so it has to be read before s takes the next state.
                const auto& own = s.steps[static_cast<std::size_t>(Index(*s.turn))];
                const auto pick = HardChoice(s, roll);
                ASSERT_EQ(pick.has_value(), AnyOffered(Offers(own, roll))) << s << " roll " << roll;
                if (!pick) {
                    // With no token to move, Play gets the roll alone and the match goes on from
                    // the state it returns.
                    s = Play(s, roll).next;
                    continue;
                }
                ASSERT_TRUE(MayMove(own[static_cast<std::size_t>(*pick - 1)], roll)) << s << " roll " << roll;
                EXPECT_EQ(HardChoice(s, roll), pick) << "the same state and roll give the same pick";
                const Turn t = PlayToken(s, roll, *pick);
                ASSERT_FALSE(t.refusal) << s << " roll " << roll;
                EXPECT_EQ(t.next.mode, mode);
                s = t.next;
            }
        }
}

TEST(HardChoiceTest, PlayTokenRefusesWhatTheRollDoesNotMoveAndPlaysAnyTokenItDoes) {
    const MatchState s = RedToPlay({54, 0, 0, 0}, {0, 0, 0, 0});
    EXPECT_EQ(PlayToken(s, 6, 1).refusal, Refusal::NotOffered) << "past the final square";
    // Roll 3 would take token 1 from 54 to exactly 57, so this refusal comes from the token number
    // 0 and not from the roll.
    EXPECT_EQ(PlayToken(s, 3, 0).refusal, Refusal::NotOffered);
    // Token 1 could not move 7 steps either, yet the answer is BadRoll: the roll's range takes
    // precedence over the move.
    EXPECT_EQ(PlayToken(s, 7, 1).refusal, Refusal::BadRoll);
    // The computer's own rule offers token 2 nothing here; PlayToken moves it all the same.
    EXPECT_EQ(Play(s, 6, 2).refusal, Refusal::NotOffered);
    const Turn t = PlayToken(s, 6, 2);
    ASSERT_FALSE(t.refusal);
    EXPECT_EQ(t.next.StepsOf({Colour::Red, 2}), 1);
    EXPECT_EQ(t.next.mode, kComputerMode);
    EXPECT_EQ(t.next.turn, Colour::Red) << "a six rolls again";
}

TEST(StrengthTest, NamesReadBackAndAnythingElseReadsAsEasy) {
    EXPECT_EQ(StrengthName(Strength::Easy), "Easy");
    EXPECT_EQ(StrengthName(Strength::Hard), "Hard");
    for (Strength s : {Strength::Easy, Strength::Hard}) EXPECT_EQ(StrengthFromName(StrengthName(s)), s);
    // Matching is exact, so a different case or a trailing blank is enough to fall back to Easy.
    for (const char* broken : {"", "hard", "HARD", "Hard ", "Medium", "1"})
        EXPECT_EQ(StrengthFromName(broken), Strength::Easy) << '"' << broken << '"';
}

}  // namespace
}  // namespace rules
