#!/usr/bin/env bash
# CPU use of an idle match in the real window under Xvfb, over a minute, beside a window that
# only clears and presents at 30 frames per second. Usage: bench/sdl/idle_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-bench}
seconds=${2:-60}
if [ ! -x "$build/bench/sdl/bench_sdl_idle_window" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
  cmake --build "$build" --target bench_sdl_idle_window >/dev/null
fi
# shellcheck source=xvfb.sh
source "$top/bench/sdl/xvfb.sh"

measure() {  # label, command...
  local label=$1
  shift
  local out
  out=$( { /usr/bin/time -f "%U %S %e" "$@" >/dev/null; } 2>&1 | tail -1)
  read -r user sys wall <<<"$out"
  awk -v l="$label" -v u="$user" -v s="$sys" -v w="$wall" \
    'BEGIN { printf "%-44s %6.2f s CPU over %6.2f s = %5.2f %% of one core\n", l, u + s, w, 100 * (u + s) / w }'
}

measure "the game, idle four-player match" "$build/bench/sdl/bench_sdl_idle_window" game "$seconds"
measure "busy match scene, turn frame spinning" "$build/bench/sdl/bench_sdl_idle_window" match "$seconds"
measure "bare window, clear + present at 30 fps" "$build/bench/sdl/bench_sdl_idle_window" clear "$seconds"
