#pragma once

#include "platform/engine/engine.h"

namespace sdl {

// The real-clock loops' accounting (the window's, the browser's): the time that passed runs
// as frames of one fixed length, as in the scripted mode, so that a match's journal, stamped
// in frames, replays exactly as it was played.
class FixedFrames {
public:
    // Runs the frames that `elapsed` more seconds owe; true when at least one ran.
    bool Run(engine::Engine& engine, double elapsed);

private:
    double owed_ = 0;
};

}  // namespace sdl
