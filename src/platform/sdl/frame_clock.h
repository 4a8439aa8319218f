#pragma once

#include "platform/engine/engine.h"

namespace sdl {

// The real-clock loops' accounting (the window's, the browser's): the time that passed runs
// as frames of one fixed length, as in the scripted mode, so that a match's journal, stamped
// in frames, replays exactly as it was played. It starts owing one frame, so the first pass
// draws at once instead of waiting a period before the first frame.
class FrameClock {
public:
    // After a stall the game resumes instead of leaping ahead.
    static constexpr double kLongestDebt = 0.25;

    explicit FrameClock(double tick) : owed_(tick) {}
    // Owing the first of the engine's frames.
    explicit FrameClock(const engine::Engine& engine) : FrameClock(TickOf(engine)) {}

    // The length of one of the engine's frames.
    static double TickOf(const engine::Engine& engine);

    void Pass(double seconds) { owed_ = owed_ + seconds < kLongestDebt ? owed_ + seconds : kLongestDebt; }
    // Takes a frame of `tick` when one is due; half a tick early is on time, so the pacing's
    // jitter does not skip a frame.
    bool TakeFrame(double tick) {
        if (owed_ < tick / 2) return false;
        owed_ -= tick;
        return true;
    }
    double owed() const { return owed_; }

    // Runs the engine's frames that `elapsed` more seconds owe; true when at least one ran.
    bool Run(engine::Engine& engine, double elapsed);

private:
    double owed_;
};

}  // namespace sdl
