#pragma once

namespace sdl {

// How many fixed-length engine frames the real clock owes the window loop. It starts owing
// one, so the first pass draws at once instead of sleeping a period before the first frame.
class FrameClock {
public:
    // After a stall the game resumes instead of leaping ahead.
    static constexpr double kLongestDebt = 0.25;

    explicit FrameClock(double tick) : owed_(tick) {}

    void Pass(double seconds) { owed_ = owed_ + seconds < kLongestDebt ? owed_ + seconds : kLongestDebt; }
    // Takes a frame of `tick` when one is due; half a tick early is on time, so the pacing's
    // jitter does not skip a frame.
    bool TakeFrame(double tick) {
        if (owed_ < tick / 2) return false;
        owed_ -= tick;
        return true;
    }
    double owed() const { return owed_; }

private:
    double owed_;
};

}  // namespace sdl
