#pragma once

#include "platform/engine/engine.h"

namespace sdl_bench {

// A match as busy as play gets: the 15 x 15 board with its yards, stars and house columns,
// sixteen tokens (some stacked), markers, a spinning frame, the die and the labels.
void AuthorBusyMatch(engine::Scene& scene);

// The same match in motion, as a turn looks: the die tumbling and a token walking square by
// square round the board, besides the frame's spin and the marker's pulse.
void AuthorBusyMatchInMotion(engine::Scene& scene);

}  // namespace sdl_bench
