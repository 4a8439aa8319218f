/*
 * Plays 200 seeded matches in each mode and keeps a second copy of the match as a plain rules
 * value. Within a turn the roll and the person's choice are only remembered. When the die is next
 * ready, or the end screen shows, the scene has settled, so the remembered turn is played on the
 * rules value and the two are compared. The first fatal failure stops the run for that mode.
 */
#include <gtest/gtest.h>

#include <random>

#include "match_fixture.h"
#include "rules/match_state.h"

// Seeded matches played in the match scene, every roll and every choice fed to the rules
// library as well: what the scene offers is what the rules offer, and at every turn start
// the scene's match (steps, turn, last mover, winners, end) equals the rules' value.
namespace match::testing {
namespace {

class RulesAgreementTest : public ::testing::TestWithParam<std::int32_t> {};

// Plays one match to its end; people pick a random offered token.
void PlayInStep(MatchHarness& h, std::int32_t mode, unsigned seed) {
    // One generator draws both the rolls and the people's choices, so the seed in a failure
    // message is enough to repeat them.
    std::mt19937 random(seed);
    h.engine().LoadScene("Ludo");
    h.Frames(2);
    // Taken after the two frames because loading the scene replaces the controller.
    GameManager& g = h.gm();
    rules::MatchState expected = rules::NewMatch(mode);
    ASSERT_EQ(g.matchState(), expected) << "seed " << seed;
    // A value here means a turn is under way and not yet compared; playTheTurn empties both for
    // the next one.
    std::optional<std::int32_t> roll;
    std::optional<int> chosen;
    bool wasReady = false;
    auto playTheTurn = [&](long frame) {
        // The rules library picks the computer's token itself. For a person, `chosen` is still
        // empty when no token was offered, which stands for a turn without a move.
        const rules::Turn t = rules::ComputerPlays(*expected.turn, mode)
                                  ? rules::Play(expected, *roll, rules::ComputerChoice(expected, *roll))
                                  : rules::Play(expected, *roll, chosen);
        ASSERT_FALSE(t.refusal) << rules::RefusalCode(*t.refusal) << " seed " << seed << " frame " << frame;
        expected = t.next;
        ASSERT_EQ(g.matchState(), expected) << "seed " << seed << " frame " << frame;
        roll.reset();
        chosen.reset();
    };
    for (long frame = 0; frame < 400000; ++frame) {
        // After the last move the die does not become ready again, so the final turn is played
        // here.
        if (g.MatchCompletedScreen->activeInHierarchy()) {
            playTheTurn(frame);
            ASSERT_TRUE(expected.ended) << "seed " << seed;
            return;
        }
        const bool ready = h.DieReady();
        if (ready && !wasReady && roll) playTheTurn(frame);
        // An ASSERT inside the lambda returns from the lambda only, so the failure has to be
        // looked for here.
        if (::testing::Test::HasFatalFailure()) return;
        wasReady = ready;
        // Comes after playTheTurn, which clears the roll, so a new turn gets its roll in the same
        // pass. It is pushed for the computer too, while its roll is still coming.
        if (ready && !roll) {
            roll = std::uniform_int_distribution<std::int32_t>(1, 6)(random);
            h.engine().rigged().Push(*roll);
            if (g.diceRollButton->AcceptsTap()) h.engine().Tap(g.diceRollButton->gameObject());
        }
        // `expected` has not taken the roll yet, so its turn is still the colour that rolled.
        if (roll && !chosen && expected.turn) {
            const Colour c = *expected.turn;
            std::vector<int> offered;
            for (int k = 1; k <= kTokensPerColour; ++k)
                if (h.Offered(c, k)) offered.push_back(k);
            if (!offered.empty()) {
                const auto rulesOffer = rules::Offered(expected, *roll);
                for (int k = 1; k <= kTokensPerColour; ++k)
                    ASSERT_EQ(h.Offered(c, k), rulesOffer[static_cast<std::size_t>(k - 1)])
                        << Label(c, k) << " seed " << seed << " frame " << frame;
                chosen = offered[std::uniform_int_distribution<std::size_t>(0, offered.size() - 1)(random)];
                h.engine().Tap(g.of(c).tokens[static_cast<std::size_t>(*chosen - 1)].button->gameObject());
            }
        }
        // Skipped frames count towards the limit, and one is held back for the frame run next:
        // from frame 0 at most 399999 are skipped.
        frame += h.engine().SkipIdleFrames(kFrame, 400000 - frame - 1);
        h.engine().RunFrame(kFrame);
    }
    FAIL() << "the match did not end, seed " << seed;
}

TEST_P(RulesAgreementTest, TheSceneOffersAndPlaysEveryTurnAsTheRulesLibraryDoes) {
    const std::int32_t mode = GetParam();
    MatchHarness h(mode);
    for (unsigned seed = 1; seed <= 200; ++seed) {
        PlayInStep(h, mode, seed);
        if (::testing::Test::HasFatalFailure()) return;
        // Drops the sounds and log lines of the finished match, which would otherwise pile up in
        // the shared harness.
        h.Forget();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, RulesAgreementTest, ::testing::Values(2, 3, 4, 5),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

}  // namespace
}  // namespace match::testing
