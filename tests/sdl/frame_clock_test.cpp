#include <gtest/gtest.h>

#include "platform/sdl/frame_clock.h"
#include "support/engine_fixture.h"

namespace {

constexpr double kTick = 1.0 / 30;

// How many frames a pass of the loop runs after `seconds` of real time.
int FramesAfter(sdl::FrameClock& clock, double seconds) {
    clock.Pass(seconds);
    int frames = 0;
    while (clock.TakeFrame(kTick)) ++frames;
    return frames;
}

TEST(FrameClockTest, TheFirstPassOwesAFrameBeforeAnyTimePasses) {
    sdl::FrameClock clock(kTick);
    EXPECT_EQ(FramesAfter(clock, 0), 1);
    EXPECT_EQ(FramesAfter(clock, 0), 0) << "the first frame is owed once";
}

TEST(FrameClockTest, FramesFollowTheTimeThatPassedWithHalfATickOfGraceAndAStallIsCapped) {
    struct Case {
        double seconds;
        int frames;
    } const cases[] = {
        {kTick * 0.4, 0},  // too early
        {kTick * 0.2, 1},  // 0.6 of a tick owed: on time
        {kTick * 0.4, 0},  // the frame taken early is paid back
        {kTick * 3, 3},
    };
    sdl::FrameClock clock(kTick);
    ASSERT_EQ(FramesAfter(clock, 0), 1);
    for (const auto& c : cases) EXPECT_EQ(FramesAfter(clock, c.seconds), c.frames) << c.seconds;

    // A stall of ten seconds runs what the longest debt allows, not three hundred frames.
    sdl::FrameClock stalled(kTick), capped(kTick);
    const int afterStall = FramesAfter(stalled, 10.0);
    EXPECT_EQ(afterStall, FramesAfter(capped, sdl::FrameClock::kLongestDebt));
    EXPECT_LT(afterStall, 10);
}

using FrameClockRunTest = testing_support::EngineTest;

// The loops' own call: the engine's frames at the engine's rate, and none once it quits.
TEST_F(FrameClockRunTest, RunsTheOwedFramesAtTheEnginesRateUntilItQuits) {
    sdl::FrameClock clock(engine_);
    EXPECT_TRUE(clock.Run(engine_, 0)) << "the first pass draws at once";
    EXPECT_EQ(engine_.frameCount(), 1);
    EXPECT_FALSE(clock.Run(engine_, kFrame * 0.4));
    EXPECT_TRUE(clock.Run(engine_, kFrame * 2.6));
    EXPECT_EQ(engine_.frameCount(), 4);

    engine_.SetTargetFrameRate(60);
    EXPECT_TRUE(clock.Run(engine_, kFrame));
    EXPECT_EQ(engine_.frameCount(), 6) << "a thirtieth of a second is two frames at 60 a second";

    engine_.Quit();
    EXPECT_FALSE(clock.Run(engine_, 0.2));
    EXPECT_EQ(engine_.frameCount(), 6);
}

}  // namespace
