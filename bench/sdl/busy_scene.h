#pragma once

#include "platform/engine/engine.h"

namespace sdl_bench {

// A match as busy as play gets: the 15 x 15 board with its yards, stars and house columns,
// sixteen tokens (some stacked), markers, a spinning frame, the die and the labels.
void AuthorBusyMatch(engine::Scene& scene);

}  // namespace sdl_bench
