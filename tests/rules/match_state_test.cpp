/*
 * Drives whole turns through the match state: a position is set up by hand, a roll and perhaps a
 * token go in, and a turn comes out holding the refusal or the path, captures, new winners and
 * next state. The state passed in is not changed, so a test can play several turns from one
 * position or go on from the returned state. Refusals, captures, passes, wins, the computer's rule
 * and the printed line are covered in that order.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "rules/match_state.h"

namespace rules {
namespace {

constexpr Colour R = Colour::Red, G = Colour::Green, Y = Colour::Yellow, B = Colour::Blue;

// Gives a writable step count for token k, counted from 1, so that tests can set up positions
// without playing to them. Nothing checks k or the value, and the winners' places are not updated
// to match.
std::int32_t& At(MatchState& s, Colour c, int k) {
    return s.steps[static_cast<std::size_t>(Index(c))][static_cast<std::size_t>(k - 1)];
}

TEST(MatchStateTest, ANewMatchOpensOnTheModesFirstColourWithEveryTokenInItsYard) {
    // Mode 5 opens on yellow, unlike 2 to 4, and the modes 0 and 6 have no colour to play, so
    // their turn is empty.
    const std::pair<std::int32_t, std::optional<Colour>> modes[] = {{2, R}, {3, R}, {4, R}, {5, Y}, {0, std::nullopt},
                                                                    {6, std::nullopt}};
    for (const auto& [mode, first] : modes) {
        const MatchState s = NewMatch(mode);
        EXPECT_EQ(s.turn, first) << mode;
        EXPECT_FALSE(s.lastMover);
        EXPECT_FALSE(s.ended);
        for (Colour c : kColours) EXPECT_EQ(s.InHouse(c), 0);
    }
}

TEST(MatchStateTest, RefusesWhatTheRulesDoNotAllowAndKeepsTheState) {
    MatchState ended = NewMatch(2);
    ended.ended = true;
    // With red's token 2 on the track, a three offers that token alone, so token 1 is refused for
    // standing in the yard and not because the turn has no move.
    MatchState onTrack = NewMatch(4);
    At(onTrack, R, 2) = 20;
    struct Case {
        const char* what;
        MatchState state;
        std::int32_t roll;
        std::optional<int> token;
        Refusal refusal;
    };
    const Case cases[] = {
        {"the match has ended", ended, 6, 1, Refusal::MatchEnded},
        {"a mode without turns", NewMatch(0), 6, 1, Refusal::NoTurn},
        {"a roll of 0", NewMatch(4), 0, std::nullopt, Refusal::BadRoll},
        {"a roll of 7", NewMatch(4), 7, std::nullopt, Refusal::BadRoll},
        {"a six offers tokens: one must be chosen", NewMatch(4), 6, std::nullopt, Refusal::ChoiceNeeded},
        {"a yard token on a three", onTrack, 3, 1, Refusal::NotOffered},
        {"a token that does not exist", onTrack, 3, 5, Refusal::NotOffered},
        {"a token when nothing is offered", NewMatch(4), 3, 1, Refusal::NotOffered},
        {"the computer's token not its pick", [] {
             // Mode 5 opens on yellow, so the turn is moved to red, the computer's colour. With
             // four tokens in the yard and a six its rule picks token 1, which makes token 2 a
             // refused choice.
             MatchState s = NewMatch(5);
             s.turn = R;
             return s;
         }(), 6, 2, Refusal::NotOffered},
    };
    for (const auto& c : cases) {
        const Turn t = Play(c.state, c.roll, c.token);
        EXPECT_EQ(t.refusal, c.refusal) << c.what;
        // A refused turn must hand back an equal state, so a caller may take over next without
        // looking at the refusal first.
        EXPECT_EQ(t.next, c.state) << c.what;
        EXPECT_FALSE(RefusalCode(c.refusal).empty());
    }
}

TEST(MatchStateTest, AWalkEndingOnAnOpponentSendsItHomeAndKeepsTheTurn) {
    MatchState s = NewMatch(4);
    At(s, R, 1) = 10;  // Block10
    At(s, G, 3) = 36;  // ring 13 + 35 = 48: Block49 ... not red's square
    At(s, B, 2) = 23;  // ring 39 + 22 = 61 - 52 = 9: Block10
    At(s, B, 4) = 23;
    // Red leaves Block10, where two blue tokens stand, and ends on step 14, green's start and a
    // star. Only the square where the walk ends counts, so nobody goes home and the turn moves on.
    const Turn t = Play(s, 4, 1);
    ASSERT_FALSE(t.refusal);
    EXPECT_EQ(t.path, (std::vector<std::int32_t>{11, 12, 13, 14}));
    EXPECT_TRUE(t.captured.empty());
    EXPECT_EQ(t.next.turn, G);

    MatchState before = s;
    // Now 6 + 4 = 10 ends on Block10 itself, and both blue tokens there are captured in one turn.
    // The four is no six, so the capture alone keeps red's turn.
    At(before, R, 1) = 6;
    const Turn capture = Play(before, 4, 1);
    EXPECT_EQ(capture.captured, (std::vector<TokenRef>{{B, 2}, {B, 4}}));
    EXPECT_EQ(capture.next.StepsOf({B, 2}), 0);
    EXPECT_EQ(capture.next.StepsOf({B, 4}), 0);
    EXPECT_EQ(capture.next.StepsOf({G, 3}), 36);
    EXPECT_EQ(capture.next.turn, R);
    EXPECT_EQ(capture.next.lastMover, (TokenRef{R, 1}));
}

TEST(MatchStateTest, NothingOfferedPassesTheTurnAndAWalkIntoTheHouseKeepsTheMoverBeforeIt) {
    MatchState s = NewMatch(2);
    // Three is no six and no token is out, so leaving the token out is right here; with a token on
    // offer the same call would be refused as ChoiceNeeded.
    const Turn pass = Play(s, 3);
    EXPECT_TRUE(pass.Passed());
    EXPECT_EQ(pass.next.turn, Y);

    At(s, R, 1) = 54;
    // A last mover of another colour is set first, so the check below can tell "kept" from
    // "cleared" and from "set to red".
    s.lastMover = TokenRef{Y, 2};
    At(s, Y, 2) = 5;
    const Turn home = Play(s, 3, 1);
    EXPECT_EQ(home.next.StepsOf({R, 1}), 57);
    EXPECT_EQ(home.next.InHouse(R), 1);
    EXPECT_EQ(home.next.turn, R);
    EXPECT_EQ(home.next.lastMover, (TokenRef{Y, 2}));
}

TEST(MatchStateTest, TheLastTokenHomeWinsAndTakesThePlace) {
    MatchState s = NewMatch(3);
    for (int k = 1; k <= 3; ++k) At(s, G, k) = 57;
    At(s, G, 4) = 55;
    s.turn = G;
    // 55 + 2 = 57 brings the fourth token home. A token home would normally keep the turn, but
    // green has now won, so yellow plays next.
    const Turn first = Play(s, 2, 4);
    EXPECT_EQ(first.newWinners, (std::vector<Colour>{G}));
    EXPECT_EQ(first.next.places, (std::array<int, 4>{0, 1, 0, 0}));
    EXPECT_EQ(first.next.turn, Y);
    EXPECT_FALSE(first.next.ended);

    // Goes on from the returned state so that green's place 1 is still recorded; red then gets
    // place 2, and the second winner ends a match of three.
    MatchState second = first.next;
    for (int k = 1; k <= 3; ++k) At(second, R, k) = 57;
    At(second, R, 4) = 56;
    second.turn = R;
    const Turn last = Play(second, 1, 4);
    EXPECT_EQ(last.newWinners, (std::vector<Colour>{R}));
    EXPECT_EQ(last.next.places, (std::array<int, 4>{2, 1, 0, 0}));
    EXPECT_TRUE(last.next.ended);
    EXPECT_EQ(Play(last.next, 6).refusal, Refusal::MatchEnded);
}

TEST(MatchStateTest, TheComputersRuleOffersOnlyItsPickAndPassesWhereAPersonCouldMove) {
    MatchState s = NewMatch(5);
    s.turn = R;
    At(s, R, 1) = 54;
    EXPECT_EQ(Offered(s, 6), (std::array<bool, 4>{false, false, false, false}));
    // 54 + 6 = 60 passes the house at 57, and the computer's rule brings no token out while one is
    // on the track, so even a six passes the turn.
    const Turn computer = Play(s, 6);
    EXPECT_TRUE(computer.Passed());
    EXPECT_EQ(computer.next.turn, Y);

    // For a person's colour the same position offers the yard tokens; the computer's rule
    // still picks nothing, and the turn passes.
    MatchState person = NewMatch(4);
    At(person, R, 1) = 54;
    EXPECT_EQ(Offered(person, 6), (std::array<bool, 4>{false, true, true, true}));
    EXPECT_EQ(Play(person, 6).refusal, Refusal::ChoiceNeeded);
    // Applies the computer's rule to a colour a person plays, so the position that just asked for
    // a choice now passes without a refusal.
    const Turn timedOut = PlayForComputer(person, 6);
    EXPECT_FALSE(timedOut.refusal);
    EXPECT_TRUE(timedOut.Passed());
    EXPECT_EQ(timedOut.next.turn, G);

    At(person, R, 1) = 20;
    const Turn picked = PlayForComputer(person, 6);
    EXPECT_EQ(picked.moved, (TokenRef{R, 1}));
    EXPECT_EQ(picked.next.StepsOf({R, 1}), 26);
}

TEST(MatchStateTest, ReadsAsOneLine) {
    MatchState s = NewMatch(2);
    At(s, R, 2) = 14;
    s.lastMover = TokenRef{R, 2};
    // A place above 0 is printed after the colour's steps, while colours at place 0 get no such
    // note.
    s.places[static_cast<std::size_t>(Index(Y))] = 1;
    s.ended = true;
    std::ostringstream line;
    line << s;
    EXPECT_EQ(line.str(),
              "mode 2, turn RED, last mover RED PLAYER 2, RED 0 14 0 0, GREEN 0 0 0 0, YELLOW 0 0 0 0 (place 1), BLUE 0 0 0 0, "
              "ended");
}

}  // namespace
}  // namespace rules
