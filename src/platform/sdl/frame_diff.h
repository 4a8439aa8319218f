#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "draw_list.h"

namespace sdl {

// What one drawn object covered on the output, and how it looked.
struct Footprint {
    int id = 0;
    ItemLook look;
    SDL_Rect bounds{0, 0, 0, 0};
};

// The parts of the output to draw again when a frame of `after` replaces one of `before`:
// where changed, added or removed objects were and are. Overlapping parts are merged, so a
// still frame gives none and a turning marker gives one small square.
std::vector<SDL_Rect> ChangedRegions(const std::vector<Footprint>& before, const std::vector<Footprint>& after);

}  // namespace sdl
