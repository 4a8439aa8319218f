#include <gtest/gtest.h>

#include <fstream>

#include "match/match_journal.h"
#include "match/replay_moves.h"
#include "match_driver.h"
#include "authoring/ludo_scene.h"
#include "authoring/scene_registry.h"

// Seeded matches played in the match scene with their journal kept: at every turn start the
// journal's moves, replayed through the rules, bring a match to where the scene stands, and
// every roll's recorded match is the one the replay finds. What Continue would show is the
// match that was played.
namespace match::testing {
namespace {

struct JournalCase {
    std::int32_t mode;
    const char* preferences;  // the player preferences the matches start with
    unsigned matches;
    friend void PrintTo(const JournalCase& c, std::ostream* os) { *os << "mode " << c.mode << " " << c.preferences; }
};

class JournalAgreementTest : public ::testing::TestWithParam<JournalCase> {};

TEST_P(JournalAgreementTest, TheJournalReplaysToTheMatchTheSceneShowsAtEveryTurn) {
    const JournalCase c = GetParam();
    MatchDriver driver(c.mode);
    auto& harness = driver.harness();
    auto& engine = harness.engine();
    std::ofstream(harness.dataDir() / "player.json") << c.preferences;
    MatchJournal journal(harness.dataDir() / "match-journal.txt", engine.log());
    authoring::SceneServices services;
    services.journal = &journal;
    engine.RegisterScene("Ludo", [&services](engine::Scene& scene) { authoring::AuthorLudoScene(scene, services); });
    for (unsigned seed = 1; seed <= c.matches; ++seed) {
        driver.NewMatch(seed);
        auto expectReplayed = [&] {
            std::string error;
            const auto replayed = ReplayMoves(journal.live(), error);
            ASSERT_TRUE(replayed) << error << " seed " << seed;
            ASSERT_FALSE(replayed->rollPending) << "seed " << seed;
            ASSERT_EQ(replayed->state, harness.gm().matchState()) << "seed " << seed;
        };
        const bool ended = driver.PlayToEnd(expectReplayed);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(ended) << "seed " << seed;
        expectReplayed();
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(harness.gm().matchState().ended);
        harness.Forget();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, JournalAgreementTest,
                         ::testing::Values(JournalCase{2, "{}", 60}, JournalCase{3, "{}", 40}, JournalCase{4, "{}", 30},
                                           JournalCase{5, "{}", 60},
                                           JournalCase{5, R"({"computerStrength": "Hard", "moveOnlyToken": true})", 60},
                                           JournalCase{4, R"({"moveOnlyToken": true})", 30}),
                         [](const auto& info) {
                             return "Mode" + std::to_string(info.param.mode) +
                                    (std::string(info.param.preferences) == "{}" ? "" : "WithPreferences" +
                                                                                       std::to_string(info.index));
                         });

}  // namespace
}  // namespace match::testing
