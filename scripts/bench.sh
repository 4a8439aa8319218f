#!/usr/bin/env bash
# Installs what is missing, builds optimised and runs the benchmarks:
#   scripts/bench.sh          whole matches per second and the cost of drawing a frame
#   scripts/bench.sh idle     the game's CPU use over a minute of an idle match under Xvfb
#   scripts/bench.sh server   ludo-server under wrk on loopback, SQLite and PostgreSQL, each speed as a
#                             ratio to its anchor (one hash, raw SQLite, pgbench, nginx), then the exhaustion soak
#   scripts/bench.sh all      all of them
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build="$top/build-bench"
what=${1:-default}

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_match bench_sdl bench_sdl_idle_window ludo ludo-server

if [ "$what" = default ] || [ "$what" = all ]; then
  "$build/bench/match/bench_match"
  "$build/bench/sdl/bench_sdl"
fi
if [ "$what" = idle ] || [ "$what" = all ]; then
  "$top/bench/sdl/idle_cpu.sh" "$build"
fi
if [ "$what" = server ] || [ "$what" = all ]; then
  "$top/bench/server/load.sh"
fi
