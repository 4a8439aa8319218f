#!/usr/bin/env bash
# CPU use of the busy match in motion (the die tumbling, a token walking, the frame spinning)
# in the real window under Xvfb, through SDL's software renderer and through GL (llvmpipe here,
# a phone's GPU there), each beside a window that only clears and presents through the same
# renderer, alternated. Usage: bench/sdl/motion_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-bench}
seconds=${2:-10}
if [ ! -x "$build/bench/sdl/bench_sdl_idle_window" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
  cmake --build "$build" --target bench_sdl_idle_window >/dev/null
fi
# shellcheck source=xvfb.sh
source "$top/bench/sdl/xvfb.sh"

cpu() {  # renderer, mode: CPU seconds of one run
  local out
  out=$( { SDL_RENDER_DRIVER=$1 /usr/bin/time -f "%U %S" "$build/bench/sdl/bench_sdl_idle_window" "$2" "$seconds" >/dev/null; } 2>&1 | tail -1)
  awk '{ print $1 + $2 }' <<<"$out"
}
for renderer in software opengl; do
  motion=() clear=()
  for _ in 1 2 3; do
    motion+=("$(cpu "$renderer" motion)")
    clear+=("$(cpu "$renderer" clear)")
  done
  median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
  echo "$renderer motion $(median "${motion[@]}") clear $(median "${clear[@]}") seconds $seconds"
done
