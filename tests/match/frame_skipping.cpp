#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "match_driver.h"

// Passing over idle frames must change nothing that anyone can observe: the same seeded
// matches, played with skipping on and off, leave the same trace at every turn (the frame
// number, the controller's state, the sounds and the log lines since the turn before).
namespace match::testing {
namespace {

std::string Trace(std::int32_t mode, unsigned seed, bool skipping) {
    MatchDriver driver(mode);
    driver.harness().engine().SetFrameSkipping(skipping);
    driver.NewMatch(seed);
    auto& h = driver.harness();
    std::ostringstream trace;
    auto record = [&] {
        nlohmann::json state;
        h.gm().WriteState(state);
        trace << "frame " << h.engine().frameCount() << " " << state.dump() << "\n";
        for (const auto& sound : h.engine().TakePlays()) trace << "sound " << sound << "\n";
        for (const auto& line : h.engine().log().TakeNew()) trace << "log " << line.text << "\n";
    };
    const bool ended = driver.PlayToEnd(record);
    record();
    trace << (ended ? "ended" : "did not end") << " at frame " << h.engine().frameCount() << "\n";
    return trace.str();
}

// CI plays a share of the seeds; LUDO_SKIP_SEEDS=120 plays the whole proof.
unsigned Seeds() {
    const char* wanted = std::getenv("LUDO_SKIP_SEEDS");
    return wanted ? static_cast<unsigned>(std::strtoul(wanted, nullptr, 10)) : 24u;
}

class FrameSkippingTest : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(FrameSkippingTest, SeededMatchesLeaveTheSameTraceWithIdleFramesPassedOverOrRun) {
    const std::int32_t mode = GetParam();
    for (unsigned seed = 1; seed <= Seeds(); ++seed) {
        const std::string everyFrame = Trace(mode, seed, false);
        const std::string skipping = Trace(mode, seed, true);
        ASSERT_NE(everyFrame.find("ended at frame"), std::string::npos);
        ASSERT_EQ(skipping, everyFrame) << "mode " << mode << " seed " << seed;
    }
}

TEST(FrameSkippingTest, IdleFramesArePassedOverInAMatch) {
    MatchDriver driver(4);
    driver.NewMatch(1);
    ASSERT_TRUE(driver.PlayToEnd({}));
    EXPECT_LT(driver.framesRun() * 2, driver.frames());
}

INSTANTIATE_TEST_SUITE_P(EveryMode, FrameSkippingTest, ::testing::Values(2, 3, 4, 5),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

}  // namespace
}  // namespace match::testing
