#pragma once

namespace sdl_bench {

// A bare window that clears and presents at 30 fps for `seconds` (once at least), with the
// renderer the game's window would take, so that only the drawing differs; `height` pixels
// tall and 9:16 as wide (the game's window as it opens by default). Returns the exit status.
int ClearAndPresent(double seconds, int height = 720);

// Prints "first_frame_ns N", the real-time clock now, for startup.sh to take the time from exec.
void PrintFirstFrameTime();

}  // namespace sdl_bench
