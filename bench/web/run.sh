#!/usr/bin/env bash
# The web build beside the desktop's, in one run: download size, first frame, CPU per frame.
# Builds what is missing (the site, the desktop game and ludo-server in build-bench/).
#   bench/web/run.sh            WEB_BENCH_SECONDS (default 10) is how long each moment is measured
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
[ -f "$top/build-web/site/index.html" ] || "$top/scripts/build-web.sh"
build="$top/build-bench"
if [ ! -x "$build/src/app/ludo" ] || [ ! -x "$build/src/server/ludo-server" ] ||
   [ ! -x "$build/bench/sdl/bench_sdl_idle_window" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
  cmake --build "$build" --target ludo ludo-server bench_sdl_idle_window -j"${LUDO_JOBS:-6}" >/dev/null
fi
(cd "$top/web" && npm ci --no-audit --no-fund --loglevel=error)
# shellcheck source=../sdl/xvfb.sh
source "$top/bench/sdl/xvfb.sh"
LUDO_EXE="$build/src/app/ludo" LUDO_IDLE_WINDOW="$build/bench/sdl/bench_sdl_idle_window" LUDO_SERVER_EXE="$build/src/server/ludo-server" node "$top/bench/web/run.mjs"
