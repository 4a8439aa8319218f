#!/usr/bin/env bash
# CPU use of the busy match in motion (the die tumbling, a token walking, the frame spinning)
# in the real window under Xvfb, through SDL's software renderer and through GL (llvmpipe here,
# a phone's GPU there), each beside a window that only clears and presents through the same
# renderer, alternated, in windows of 720x1280 and 1080x1920. Usage:
# bench/sdl/motion_cpu.sh [BUILD_DIR] [SECONDS]; prints RENDERER HEIGHT motion CPU clear CPU.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build-bench}
seconds=${2:-10}
if [ ! -x "$build/bench/sdl/bench_sdl_idle_window" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
  cmake --build "$build" --target bench_sdl_idle_window >/dev/null
fi
export XVFB_SCREEN=1080x1920x24
# shellcheck source=xvfb.sh
source "$top/bench/sdl/xvfb.sh"

cpu() {  # renderer, mode, height: CPU seconds of one run
  local out
  out=$( { SDL_RENDER_DRIVER=$1 /usr/bin/time -f "%U %S" "$build/bench/sdl/bench_sdl_idle_window" "$2" "$seconds" "$3" >/dev/null; } 2>&1 | tail -1)
  awk '{ print $1 + $2 }' <<<"$out"
}
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
for renderer in software opengl; do
  for height in 1280 1920; do
    motion=() clear=()
    for _ in 1 2 3; do
      motion+=("$(cpu "$renderer" motion "$height")")
      clear+=("$(cpu "$renderer" clear "$height")")
    done
    echo "$renderer $height motion $(median "${motion[@]}") clear $(median "${clear[@]}")"
  done
done
