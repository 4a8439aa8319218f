#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "match_driver.h"

// Passing over idle frames must change nothing that anyone can observe: the same seeded
// matches, played with skipping on and off, leave the same trace at every turn (the frame
// number, the controller's state, the sounds and the log lines since the turn before, and
// everything shown), and show the same at frames looked at between the turns.
namespace match::testing {
namespace {

// A digest of everything the scene shows: each object that is shown, where, turned how
// far, in which colours and with which text.
std::uint64_t ShownDigest(const engine::Scene& scene) {
    std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
    auto mix = [&](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * 1099511628211ull;
    };
    auto mixText = [&](const std::string& text) { mix(text.data(), text.size() + 1); };
    for (const auto& o : scene.objects()) {
        if (!o->activeInHierarchy()) continue;
        const auto& look = o->appearance;
        const int id = o->id();
        mix(&id, sizeof id);
        mix(&o->position(), sizeof(engine::Vec3));
        mix(&o->rotation, sizeof o->rotation);
        mix(&look.fill, sizeof look.fill);
        mix(&look.stroke, sizeof look.stroke);
        mixText(look.text);
        if (const auto* label = o->GetComponent<engine::Label>()) mixText(label->text);
    }
    return digest;
}

struct Traces {
    std::string turns;    // at every turn
    std::string sampled;  // after every kSampleFrames-th frame
};
constexpr long kSampleFrames = 7;

// `sampled`: also looks after every kSampleFrames-th frame, which keeps those from being
// passed over; without it, frames are passed over as far as they can be.
Traces Trace(std::int32_t mode, unsigned seed, bool skipping, bool sampled) {
    MatchDriver driver(mode);
    driver.harness().engine().SetFrameSkipping(skipping);
    driver.NewMatch(seed);
    auto& h = driver.harness();
    std::ostringstream turns;
    std::ostringstream samples;
    auto shown = [&] { return ShownDigest(*h.engine().activeScene()); };
    auto record = [&] {
        nlohmann::json state;
        h.gm().WriteState(state);
        turns << "frame " << h.engine().frameCount() << " " << state.dump() << "\n";
        for (const auto& sound : h.engine().TakePlays()) turns << "sound " << sound << "\n";
        for (const auto& line : h.engine().log().TakeNew()) turns << "log " << line.text << "\n";
        turns << "shown " << shown() << "\n";
    };
    if (sampled)
        driver.ObserveEvery(kSampleFrames, [&] { samples << h.engine().frameCount() << " " << shown() << "\n"; });
    const bool ended = driver.PlayToEnd(record);
    record();
    turns << (ended ? "ended" : "did not end") << " at frame " << h.engine().frameCount() << "\n";
    return {turns.str(), samples.str()};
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
        const Traces everyFrame = Trace(mode, seed, false, true);
        ASSERT_NE(everyFrame.turns.find("ended at frame"), std::string::npos);
        ASSERT_EQ(Trace(mode, seed, true, false).turns, everyFrame.turns) << "mode " << mode << " seed " << seed;
        const Traces sampled = Trace(mode, seed, true, true);
        ASSERT_EQ(sampled.turns, everyFrame.turns) << "mode " << mode << " seed " << seed << ", looked at often";
        ASSERT_EQ(sampled.sampled, everyFrame.sampled) << "mode " << mode << " seed " << seed;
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
