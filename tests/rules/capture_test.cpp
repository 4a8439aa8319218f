/*
 * Checks which tokens a move sends home, through both forms of Captured: one reads square names,
 * the other step counts. The first test fixes the rules with hand-written boards of names; the
 * second then uses the name form as the yardstick for the step form over a sweep of positions.
 * Results are compared as ordered lists, so the order of the captures counts as well as which
 * tokens they are.
 */
#include <gtest/gtest.h>

#include <string>

#include "rules/capture.h"

namespace rules {
namespace {

constexpr Colour R = Colour::Red, G = Colour::Green, Y = Colour::Yellow, B = Colour::Blue;

// Every token in its yard but those placed.
SquareNames Board(std::initializer_list<std::pair<TokenRef, std::string_view>> placed) {
    SquareNames squares;
    for (auto& colour : squares) colour.fill("none");
    // Token numbers start at 1 and array slots at 0, so {Y, 2} fills yellow's slot 1.
    for (const auto& [t, name] : placed)
        squares[static_cast<std::size_t>(Index(t.colour))][static_cast<std::size_t>(t.token - 1)] = name;
    return squares;
}

TEST(CaptureTest, SendsHomeTheOpponentsOnTheMoversSquareInTheModesOrder) {
    struct Case {
        const char* what;
        std::int32_t mode;
        Colour mover;
        std::string_view square;
        SquareNames board;
        std::vector<TokenRef> captured;
    };
    // The order of captures depends on the mode: for red, mode 4 lists green, blue, yellow, while
    // mode 3 lists yellow before green. A colour without turns in the mode neither captures nor is
    // captured.
    const Case cases[] = {
        {"one opponent", 2, R, "Block5", Board({{{Y, 2}, "Block5"}, {{Y, 3}, "Block6"}}), {{Y, 2}}},
        {"two of one colour", 2, Y, "Block5", Board({{{R, 1}, "Block5"}, {{R, 4}, "Block5"}}), {{R, 1}, {R, 4}}},
        {"nobody on a star", 4, R, "Star", Board({{{G, 1}, "Star"}, {{B, 1}, "Star"}}), {}},
        {"a mover in its yard shares nothing", 2, R, "none", Board({}), {}},
        {"a mover off the board shares nothing", 2, R, "", Board({{{Y, 1}, ""}}), {}},
        {"own colour shares freely", 4, R, "Block7", Board({{{R, 2}, "Block7"}}), {}},
        {"four players: green, then blue, then yellow", 4, R, "Block30",
         Board({{{Y, 1}, "Block30"}, {{B, 2}, "Block30"}, {{G, 3}, "Block30"}}), {{G, 3}, {B, 2}, {Y, 1}}},
        {"three players: yellow before green for red", 3, R, "Block30",
         Board({{{G, 1}, "Block30"}, {{Y, 1}, "Block30"}}), {{Y, 1}, {G, 1}}},
        {"colours without turns are never tested", 2, R, "Block30", Board({{{G, 1}, "Block30"}, {{B, 1}, "Block30"}}),
         {}},
        {"a mover without turns tests nothing", 2, G, "Block30", Board({{{R, 1}, "Block30"}}), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Captured(c.mode, c.mover, c.square, c.board), c.captured) << c.what;
}

// The step counts' capture and the names' capture agree wherever the tokens stand: a mover
// anywhere on its track, and two tokens of one opponent together anywhere on theirs.
TEST(CaptureTest, StepCountsCaptureWhatTheSquareNamesCapture) {
    for (std::int32_t mode = 2; mode <= kComputerMode; ++mode)
        for (Colour mover : kColours)
            for (std::int32_t moverSteps = 0; moverSteps <= kTrackLength + 1; ++moverSteps)
                for (Colour o : kColours)
                    for (std::int32_t steps = 0; steps <= kTrackLength; ++steps) {
                        // With both colours equal, the writes to slots 1 and 3 would land on the
                        // mover's own tokens and leave no opponent to test.
                        if (o == mover) continue;
                        AllSteps all{};
                        // Slot 2 is token 3, the one passed as TokenRef{mover, 3} below.
                        all[static_cast<std::size_t>(Index(mover))][2] = moverSteps;
                        all[static_cast<std::size_t>(Index(mover))][0] = steps;  // its own colour shares freely
                        all[static_cast<std::size_t>(Index(o))][1] = steps;
                        all[static_cast<std::size_t>(Index(o))][3] = steps;
                        // The strings live here for as long as squares is in use, so squares can
                        // refer to them without owning them.
                        std::array<std::array<std::string, kTokensPerColour>, 4> names;
                        SquareNames squares;
                        // Red on 30 steps and yellow on 4 both translate to Block30, so for that
                        // position both forms must report yellow's tokens 2 and 4.
                        for (Colour c : kColours)
                            for (std::size_t k = 0; k < kTokensPerColour; ++k) {
                                names[static_cast<std::size_t>(Index(c))][k] =
                                    SquareName(c, all[static_cast<std::size_t>(Index(c))][k]);
                                squares[static_cast<std::size_t>(Index(c))][k] = names[static_cast<std::size_t>(Index(c))][k];
                            }
                        // ASSERT ends the test at the first mismatch; otherwise one broken rule
                        // could print a flood of positions.
                        ASSERT_EQ(Captured(mode, TokenRef{mover, 3}, all),
                                  Captured(mode, mover, SquareName(mover, moverSteps), squares))
                            << "mode " << mode << ", " << Id(mover) << " " << moverSteps << ", " << Id(o) << " " << steps;
                    }
}

}  // namespace
}  // namespace rules
