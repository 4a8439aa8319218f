#include <gtest/gtest.h>

#include "match_driver.h"

// Thousands of seeded matches in every mode, each played to its end, with the board's
// invariants checked at every turn start.
namespace match::testing {
namespace {

using Access = MatchHarness::Access;

void ExpectBoardConsistent(MatchHarness& h, std::int32_t mode, unsigned seed) {
    auto& g = h.gm();
    for (Colour c : kColours) {
        const auto& track = g.of(c).movementBlock;
        const auto n = static_cast<std::int32_t>(track.size());
        int finished = 0;
        for (int k = 1; k <= kTokensPerColour; ++k) {
            const std::int32_t s = Access::Steps(g, c, k);
            const auto& token = *g.of(c).tokens[static_cast<std::size_t>(k - 1)].object;
            ASSERT_TRUE(s >= 0 && s <= n) << Label(c, k) << " mode " << mode << " seed " << seed;
            if (!HasTurns(c, mode)) {
                ASSERT_EQ(s, 0);
            }
            if (s == 0) {
                ASSERT_EQ(token.position(), Access::YardPos(g, c, k)) << Label(c, k) << " seed " << seed;
                ASSERT_EQ(ContactName(c, k), "none") << Label(c, k) << " seed " << seed;
            } else {
                const auto& square = *track[static_cast<std::size_t>(s - 1)];
                ASSERT_EQ(token.position(), square.position()) << Label(c, k) << " at " << s << " seed " << seed;
                ASSERT_EQ(ContactName(c, k), square.name) << Label(c, k) << " at " << s << " seed " << seed;
            }
            finished += s == n ? 1 : 0;
        }
        ASSERT_EQ(Access::InHouse(g, c), finished) << Id(c) << " seed " << seed;
    }
}

// One shard of the soak: a run of seeds in one mode at one frame rate.
struct SoakShard {
    std::int32_t mode;
    unsigned firstSeed;
    unsigned matches;
    int framesPerSecond;
    friend void PrintTo(const SoakShard& m, std::ostream* os) {
        *os << "mode " << m.mode << ", " << m.matches << " matches from seed " << m.firstSeed << " at "
            << m.framesPerSecond << " fps";
    }
};

class SoakTest : public ::testing::TestWithParam<SoakShard> {};

TEST_P(SoakTest, EveryMatchEndsWithTheBoardConsistentAtEveryTurn) {
    const SoakShard shard = GetParam();
    const auto mode = shard.mode;
    MatchDriver driver(mode, 1.0 / shard.framesPerSecond);
    for (unsigned seed = shard.firstSeed; seed < shard.firstSeed + shard.matches; ++seed) {
        driver.NewMatch(seed);
        auto& h = driver.harness();
        const bool ended = driver.PlayToEnd([&] { ExpectBoardConsistent(h, mode, seed); });
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(ended) << "mode " << mode << " seed " << seed;
        int winners = 0;
        for (Colour c : kColours) winners += h.gm().of(c).winScreen->activeInHierarchy() ? 1 : 0;
        ASSERT_EQ(winners, mode == 3 ? 2 : mode == 4 ? 3 : 1) << "seed " << seed;
        h.Forget();
    }
}

// Over ten thousand matches in all, at the game's own 30 frames a second (the frames in
// which nothing can change are passed over), and some at 4 frames a second, whose coarse
// frames still keep the order of every wait.
std::vector<SoakShard> Shards() {
    struct Plan {
        std::int32_t mode;
        unsigned shards, perShard, coarse;
    };
    constexpr Plan kPlans[] = {{2, 6, 500, 150}, {3, 6, 400, 45}, {4, 8, 250, 24}, {5, 6, 500, 150}};
    std::vector<SoakShard> out;
    for (const Plan& p : kPlans) {
        const unsigned base = static_cast<unsigned>(p.mode) * 100000u;
        for (unsigned i = 0; i < p.shards; ++i) out.push_back({p.mode, base + i * p.perShard, p.perShard, 30});
        out.push_back({p.mode, base + 90000u, p.coarse, 4});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryMode, SoakTest, ::testing::ValuesIn(Shards()), [](const auto& info) {
    const SoakShard& s = info.param;
    return "Mode" + std::to_string(s.mode) + "From" + std::to_string(s.firstSeed) + "At" +
           std::to_string(s.framesPerSecond) + "Fps";
});

}  // namespace
}  // namespace match::testing
