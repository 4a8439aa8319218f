#include "fixed_frames.h"

#include <algorithm>

namespace sdl {
namespace {
constexpr double kLongestFrame = 0.25;  // after a stall the game resumes instead of leaping ahead
}  // namespace

bool FixedFrames::Run(engine::Engine& engine, double elapsed) {
    owed_ = std::min(owed_ + elapsed, kLongestFrame);
    const double tick = 1.0 / std::max(engine.targetFrameRate(), 1);
    // Half a tick early is on time: the pacing's jitter does not skip a frame.
    bool ran = false;
    while (owed_ >= tick / 2 && !engine.quitRequested()) {
        engine.RunFrame(tick);
        owed_ -= tick;
        ran = true;
    }
    return ran;
}

}  // namespace sdl
