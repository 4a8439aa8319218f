// The floor of the game's start-up: a window that links SDL alone, clears and presents once,
// printing when it did (see clear_window.h). Usage: bench_sdl_bare_window
#include "clear_window.h"

int main() { return sdl_bench::ClearAndPresent(0); }
