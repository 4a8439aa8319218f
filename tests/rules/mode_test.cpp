/*
 * Checks one table of game modes against the functions that answer the same questions separately,
 * so that ModeOf, ColoursInPlay, NewMatch and ComputerPlays cannot drift apart. Numbers outside
 * the menu must give a null pointer.
 */
#include <gtest/gtest.h>

#include "rules/match_state.h"
#include "rules/mode.h"

namespace rules {
namespace {

constexpr Colour R = Colour::Red, G = Colour::Green, Y = Colour::Yellow, B = Colour::Blue;

TEST(ModeTest, EachMenuNumberNamesWhoPlaysWhoIsTheComputerAndHowManyWinnersEndIt) {
    const struct {
        std::int32_t number;
        std::vector<Colour> colours;
        Colour first;
        std::optional<Colour> computer, person;
        // One fewer than the colours in play: four colours need three winners.
        int winnersToEnd;
        // Modes without a computer map to themselves; the computer mode maps to 2, which has the
        // same two colours.
        std::int32_t peopleOnly;
    } cases[] = {
        {2, {R, Y}, R, std::nullopt, std::nullopt, 1, 2},
        {3, {R, G, Y}, R, std::nullopt, std::nullopt, 2, 3},
        {4, {R, G, Y, B}, R, std::nullopt, std::nullopt, 3, 4},
        {kComputerMode, {R, Y}, Y, R, Y, 1, 2},
    };
    for (const auto& c : cases) {
        const Mode* m = ModeOf(c.number);
        // ASSERT, because the lines below dereference m.
        ASSERT_NE(m, nullptr) << c.number;
        EXPECT_EQ(m->number, c.number);
        EXPECT_EQ(m->colours, c.colours) << c.number;
        EXPECT_EQ(m->colours, ColoursInPlay(c.number)) << c.number;
        EXPECT_EQ(m->first, c.first) << c.number;
        EXPECT_EQ(NewMatch(c.number).turn, c.first) << c.number;
        EXPECT_EQ(m->computer, c.computer) << c.number;
        EXPECT_EQ(m->person(), c.person) << c.number;
        EXPECT_EQ(m->winnersToEnd, c.winnersToEnd) << c.number;
        EXPECT_EQ(m->peopleOnly(), c.peopleOnly) << c.number;
        // An empty computer equals no colour, so in the modes without one ComputerPlays must be
        // false for all colours.
        for (Colour colour : kColours) EXPECT_EQ(ComputerPlays(colour, c.number), c.computer == colour) << c.number;
    }
    for (std::int32_t outside : {-1, 0, 1, 6, 100}) EXPECT_EQ(ModeOf(outside), nullptr) << outside;
}

}  // namespace
}  // namespace rules
