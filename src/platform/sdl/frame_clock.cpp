/*
 * Adds the elapsed time to the debt, then runs engine frames until less than half a tick is owed
 * or the engine quits.
 */
#include "frame_clock.h"

#include <algorithm>

namespace sdl {

double FrameClock::TickOf(const engine::Engine& engine) { return 1.0 / std::max(engine.targetFrameRate(), 1); }

bool FrameClock::Run(engine::Engine& engine, double elapsed) {
    Pass(elapsed);
    const double tick = TickOf(engine);
    bool ran = false;
    // Quit is tested first, so no frame is taken from the debt and left unrun.
    while (!engine.quitRequested() && TakeFrame(tick)) {
        engine.RunFrame(tick);
        ran = true;
    }
    return ran;
}

}  // namespace sdl
