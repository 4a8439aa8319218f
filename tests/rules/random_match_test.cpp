/*
 * Plays seeded random matches to the end and checks the rules' promises on the way instead of
 * fixed results. At each turn the board is checked, a roll and one of the offered tokens are
 * drawn, the turn is played and compared with the state before it, and the returned state becomes
 * the current one. A second test lets the computer's rule play each seat. Both run once for each
 * mode from 2 to 5.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "rules/board.h"
#include "rules/match_state.h"

// Random matches played through the rules alone, with what must hold checked at every turn.
namespace rules {
namespace {

// Holds the mode and the seed so that each failure message names the match to replay. Its checks
// return void because the fatal assertions of GoogleTest need that.
struct Checker {
    std::int32_t mode;
    unsigned seed;

    void Board(const MatchState& s) const {
        // Maps an ordinary ring square to the first colour found there. Red at step 10 and blue at
        // step 23 are both on Block10, so the second one fails the check, while two red tokens may
        // share it. Yard, house and star squares are skipped.
        std::map<std::string, Colour> ring;
        for (Colour c : kColours)
            for (int k = 1; k <= kTokensPerColour; ++k) {
                const std::int32_t steps = s.StepsOf({c, k});
                ASSERT_TRUE(steps >= 0 && steps <= kTrackLength) << Where();
                if (!HasTurns(c, mode)) {
                    ASSERT_EQ(steps, 0) << Where();
                }
                const std::string square = SquareName(c, steps);
                if (!RingIndexOf(c, steps) || square == kSafeSquareName) continue;
                // A walk that ends on an opponent sends it home, so colours never share an ordinary square.
                const auto [it, fresh] = ring.emplace(square, c);
                ASSERT_TRUE(fresh || it->second == c) << square << " " << Where();
            }
        std::vector<int> places;
        for (Colour c : kColours)
            if (s.Won(c)) {
                ASSERT_EQ(s.InHouse(c), 4) << Where();
                places.push_back(s.places[static_cast<std::size_t>(Index(c))]);
            }
        // Sorted places must read 1, 2, 3 and so on without a gap or a repeat: {2, 1} becomes {1,
        // 2} and passes, {1, 1} or {2} fails.
        std::sort(places.begin(), places.end());
        for (std::size_t i = 0; i < places.size(); ++i) ASSERT_EQ(places[i], static_cast<int>(i) + 1) << Where();
        // A running match needs a colour that can still play; once it has ended, the turn may rest
        // on a winner.
        if (!s.ended) {
            ASSERT_TRUE(s.turn && HasTurns(*s.turn, mode)) << Where();
            ASSERT_FALSE(s.Won(*s.turn)) << Where();
        }
    }

    // Compares a turn with the state it was played from. The parameter type is written rules::Turn
    // because this method's name hides the type inside the struct.
    void Turn(const MatchState& before, const rules::Turn& t) const {
        ASSERT_FALSE(t.refusal) << Where();
        if (!t.moved) return;
        const std::int32_t from = before.StepsOf(*t.moved);
        ASSERT_FALSE(t.path.empty()) << Where();
        ASSERT_EQ(t.path.front(), from == 0 ? 1 : from + 1) << Where();
        for (std::size_t i = 1; i < t.path.size(); ++i) ASSERT_EQ(t.path[i], t.path[i - 1] + 1) << Where();
        // A six out of the yard enters one square, not six; any other walk enters as many squares
        // as the roll, so step 10 with a four gives 11 to 14.
        ASSERT_EQ(t.path.size(), from == 0 ? 1u : static_cast<std::size_t>(t.roll)) << Where();
        const std::string landed = SquareName(t.moved->colour, t.path.back());
        for (const TokenRef& victim : t.captured) {
            ASSERT_NE(victim.colour, t.moved->colour) << Where();
            // Colours count steps from different starts, so mover and victim are compared by
            // square name. The victim's square is read from the state before the turn, since
            // afterwards it is back at 0.
            ASSERT_EQ(SquareName(victim.colour, before.StepsOf(victim)), landed) << Where();
            ASSERT_EQ(t.next.StepsOf(victim), 0) << Where();
        }
        // A six, a token home or a capture keeps the turn unless the match ends or the colour won.
        const bool keeps = t.roll == 6 || t.path.back() == kTrackLength || !t.captured.empty();
        if (keeps && !t.next.ended && !t.next.Won(t.player)) {
            ASSERT_EQ(t.next.turn, t.player) << Where();
        }
    }

    std::string Where() const { return "mode " + std::to_string(mode) + " seed " + std::to_string(seed); }
};

class RandomMatchTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(RandomMatchTest, EveryMatchEndsWithItsWinnersAndTheBoardConsistentAtEveryTurn) {
    const std::int32_t mode = GetParam();
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // Rolls and choices come from this one generator, so the same seed gives the same match
        // again.
        std::mt19937 random(seed);
        const Checker check{mode, seed};
        MatchState s = NewMatch(mode);
        int turns = 0;
        for (; !s.ended && turns < 20000; ++turns) {
            check.Board(s);
            // A fatal assertion inside the checker leaves only the checker, so the test has to
            // stop itself here and after the turn check.
            if (::testing::Test::HasFatalFailure()) return;
            const std::int32_t roll = std::uniform_int_distribution<std::int32_t>(1, 6)(random);
            const auto offered = Offered(s, roll);
            std::vector<int> choices;
            for (int k = 1; k <= kTokensPerColour; ++k)
                if (offered[static_cast<std::size_t>(k - 1)]) {
                    choices.push_back(k);
                } else {
                    // Tokens not on offer are tried as well and must be refused. Play returns its
                    // result and leaves the current state alone, so these attempts do not disturb
                    // the match.
                    ASSERT_EQ(Play(s, roll, k).refusal, Refusal::NotOffered) << check.Where();
                }
            // Stays empty when nothing is offered, which makes Play pass the turn. The check for
            // an empty list also matters because size() - 1 would wrap around to a huge number.
            std::optional<int> token;
            if (!choices.empty())
                token = choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
            const rules::Turn t = Play(s, roll, token);
            check.Turn(s, t);
            if (::testing::Test::HasFatalFailure()) return;
            s = t.next;
        }
        // The loop checks the board before each turn, so the state after the last turn is checked
        // here.
        check.Board(s);
        // The limit on turns makes a match that never finishes fail here instead of hanging the
        // test.
        ASSERT_TRUE(s.ended) << check.Where();
        const int winners = static_cast<int>(std::count_if(s.places.begin(), s.places.end(), [](int p) { return p > 0; }));
        // A match ends when one colour is left without a place, so three players give 2 winners,
        // four give 3, and the modes 2 and 5 give 1.
        ASSERT_EQ(winners, mode == 3 ? 2 : mode == 4 ? 3 : 1) << check.Where();
    }
}

TEST_P(RandomMatchTest, SeatsPlayedByTheComputersRuleFinishToo) {
    const std::int32_t mode = GetParam();
    for (unsigned seed = 1; seed <= 100; ++seed) {
        std::mt19937 random(seed);
        MatchState s = NewMatch(mode);
        for (int turns = 0; !s.ended && turns < 50000; ++turns) {
            const auto roll = std::uniform_int_distribution<std::int32_t>(1, 6)(random);
            // No token is passed in: the rule picks one or passes the turn, and neither may count
            // as a refusal, whoever holds the seat.
            const rules::Turn t = PlayForComputer(s, roll);
            ASSERT_FALSE(t.refusal);
            s = t.next;
        }
        ASSERT_TRUE(s.ended) << "mode " << mode << " seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, RandomMatchTest, ::testing::Values(2, 3, 4, 5),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

}  // namespace
}  // namespace rules
