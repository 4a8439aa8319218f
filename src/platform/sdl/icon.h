#pragma once

#include "offscreen.h"

namespace sdl {

// The window's icon, drawn by code: the four yard colours around a white star.
UniqueSurface MakeIcon(int size);

}  // namespace sdl
