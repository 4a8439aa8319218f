/*
 * Checks what follows when colours have four tokens home: which effects are announced and in what
 * order, who has the turn afterwards and whether the match is over. The cases form one table,
 * grouped by mode, each giving the counts and earlier winners before the check. Effects are
 * compared as an ordered list, so a swapped pair fails.
 */
#include <gtest/gtest.h>

#include "rules/wins.h"

namespace rules {
namespace {

constexpr Colour R = Colour::Red, G = Colour::Green, Y = Colour::Yellow, B = Colour::Blue;
using K = WinEffect::Kind;

WinEffect Sound() { return {K::WinSound}; }
// The only effect here that carries a colour; the other helpers leave it at its default.
WinEffect Show(Colour c) { return {K::ShowWinner, c}; }
WinEffect Video() { return {K::RequestVideo}; }
WinEffect End() { return {K::EndMatch}; }

struct WinCase {
    const char* what;
    std::int32_t mode;
    std::array<std::int32_t, 4> inHouse;  // red, green, yellow, blue
    // Colours announced before this check; an empty initialiser means none. It decides whether the
    // winner's sound is played again.
    std::array<bool, 4> won;
    std::optional<Colour> turn;
    std::vector<WinEffect> effects;
    std::optional<Colour> turnAfter;
    bool ended;
};

TEST(WinTest, AnnouncesWinnersPassesOverThemAndEndsByTheMode) {
    // With two players, or against the computer, the end comes before the video; with three or
    // four the video comes first. The turn skips earlier winners: after blue comes red, but with
    // red already a winner green is next. When the match ends, the turn stays where it was. With
    // three players green can be announced on yellow's turn, whereas with two a finished red waits
    // for its own turn.
    const WinCase cases[] = {
        {"two players: the first winner ends", 2, {4, 0, 1, 0}, {}, R, {Sound(), Show(R), End(), Video()}, R, true},
        {"against the computer alike", 5, {0, 0, 4, 0}, {}, Y, {Sound(), Show(Y), End(), Video()}, Y, true},
        {"a finished colour is announced only on its turn", 2, {4, 0, 0, 0}, {}, Y, {}, Y, false},
        {"nothing finished", 4, {3, 3, 3, 3}, {}, G, {}, G, false},
        {"three players: the first winner hands on", 3, {4, 0, 0, 0}, {}, R, {Sound(), Show(R), Video()}, G, false},
        {"three players: passing the winner again shows it silently", 3, {4, 1, 2, 0}, {true, false, false, false}, R,
         {Show(R), Video()}, G, false},
        {"three players: the second winner ends whoever's turn it is", 3, {4, 4, 0, 0}, {true, false, false, false}, Y,
         {Sound(), Show(G), Show(R), Video(), End()}, Y, true},
        {"four players: yellow first", 4, {0, 0, 4, 0}, {}, Y, {Sound(), Show(Y), Video()}, B, false},
        {"four players: blue second after yellow goes to red", 4, {0, 0, 4, 4}, {false, false, true, false}, B,
         {Sound(), Show(B), Video()}, R, false},
        {"four players: blue second after red skips red", 4, {4, 0, 0, 4}, {true, false, false, false}, B,
         {Sound(), Show(B), Video()}, G, false},
        {"four players: the turn reaching a winner passes over it", 4, {4, 4, 0, 0}, {true, true, false, false}, R,
         {Show(R), Video()}, Y, false},
        {"four players: the third winner ends", 4, {4, 4, 4, 0}, {true, true, false, false}, Y,
         {Sound(), Show(Y), Video(), End()}, Y, true},
        {"no mode, no winners", 0, {4, 4, 4, 4}, {}, std::nullopt, {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const WinCheck check = DetectWinners(c.mode, c.inHouse, c.won, c.turn);
        EXPECT_EQ(check.effects, c.effects) << c.what;
        EXPECT_EQ(check.turn, c.turnAfter) << c.what;
        EXPECT_EQ(check.ended, c.ended) << c.what;
    }
}

}  // namespace
}  // namespace rules
