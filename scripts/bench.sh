#!/usr/bin/env bash
# Installs what is missing, builds optimised and runs the benchmarks:
#   scripts/bench.sh          every figure of the game's speed beside its floor, in one run
#   scripts/bench.sh summary  just the speed figures the latest goals name, one line each
#                             `NAME: RATIO (value; anchor)`, in under ten minutes (costs: lower is better;
#                             speeds: higher is better)
#   scripts/bench.sh detail   the benchmarks' own full output
#   scripts/bench.sh server   ludo-server under wrk on loopback, SQLite and PostgreSQL, each speed as a
#                             ratio to its anchor (one hash, raw SQLite, pgbench, nginx), then the exhaustion soak
#   scripts/bench.sh cpus     sign-ins on two CPUs (taskset), the server sized for them and for the whole
#                             machine, beside processes hashing side by side on the same CPUs (bench/server/cpus.sh)
#   scripts/bench.sh bytes    the server's CPU per GET and PUT as records and the tree grow, beside nginx and
#                             a constant-answering epoll server on the same CPUs (bench/server/bytes.sh)
#   scripts/bench.sh poll     GETs on PostgreSQL, the server on two CPUs, its socket threads polling for
#                             answers or sleeping at once (bench/server/poll.sh)
#   scripts/bench.sh rooms    online rooms: 5,000 rooms of 4 seats at one intent every 2 s per room, the p99
#                             time from an intent to every seat's event (bench/server/rooms.sh)
#   scripts/bench.sh tails    the p99 of a small GET at 1,000 and 10,000 connections beside nginx's, alternated
#                             in one run (bench/server/tails.sh)
#   scripts/bench.sh site     ludo-server --web-root serving the game's files, beside nginx serving the same
#                             folder (bench/server/site.sh)
#   scripts/bench.sh web      the game in a browser beside the desktop build: download size, first frame,
#                             CPU per frame (bench/web/run.sh)
#   scripts/bench.sh strength the hard computer against the easy one and against random choices: 10,000
#                             seeded 2-player matches each, the share won with its 95% interval
#   scripts/bench.sh all      all of them
# IDLE_SECONDS (default 20) is how long each idle window runs, MOTION_SECONDS (default 10) each
# window of the busy match in motion.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build="$top/build-bench"
what=${1:-default}

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_match bench_rules bench_strength bench_sdl bench_sdl_idle_window bench_sdl_bare_window ludo ludo-server \
  bench_server_anchors bench_constant_server

# One benchmark's value from Google Benchmark's CSV, run alone (the CSV holds one set of
# counters): column 4 is CPU time, 7 items per second.
value() {  # binary, name, column
  "$1" --benchmark_format=csv --benchmark_filter="^$2\$" 2>/dev/null | awk -F, -v c="$3" 'NR == 2 { print $c }'
}
# Two benchmarks run alternately, repeated: their medians of items per second, on one line.
# The rules bench first checks that the library and its integer model play the same matches.
# (JSON rather than CSV: the CSV reporter fails when the two carry different counters.)
alternated() {  # binary, name, anchor's name
  local out
  out=$("$1" --benchmark_format=json --benchmark_filter="^($2|$3)\$" --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true 2>"$build/alternated.err") ||
    { cat "$build/alternated.err" >&2; return 1; }
  python3 -c '
import json, sys
runs = {b["name"]: b["items_per_second"] for b in json.load(sys.stdin)["benchmarks"]}
print(runs[sys.argv[1] + "_median"], runs[sys.argv[2] + "_median"])' "$2" "$3" <<<"$out"
}
row() {  # figure, value, floor, unit, goal
  awk -v f="$1" -v v="$2" -v fl="$3" -v u="$4" -v g="$5" \
    'BEGIN { printf "%-58s %10.3f %-6s floor %10.3f   ratio %8.2f   goal %s\n", f, v, u, fl, v / fl, g }'
}

if [ "$what" = default ] || [ "$what" = all ]; then
  matchBench="$build/bench/match/bench_match"
  drawBench="$build/bench/sdl/bench_sdl"
  matches=$(value "$matchBench" "BM_WholeMatch/mode:4" 7)
  emptyFrames=$(value "$matchBench" "BM_EmptyFrame" 7)
  clear=$(value "$drawBench" ClearFrame 4)
  echo "figure                                                          value        floor                  ratio"
  # A match's cost in empty engine frames: the fewer, the better.
  row "headless 4-player match, in empty engine frames" "$(awk -v m="$matches" -v e="$emptyFrames" 'BEGIN { print e / m }')" 1 frames "(matches per CPU-second $(awk -v m="$matches" 'BEGIN { printf "%.0f", m }'), >= 1000)"
  # An input's cost on the frame thread: its journal line appended, beside a bare write of one line.
  row "journal cost of one input on the frame thread" "$(value "$matchBench" BM_JournalInput 4)" "$(value "$matchBench" BM_AppendLineFloor 4)" us "<= 50 us"
  # Continue of a 400-move match: the moves replayed through the rules, then the whole scene load,
  # beside the load of a new match's scene.
  newScene=$(value "$matchBench" BM_NewMatchScene 4)
  row "replay of a 400-move journal through the rules, CPU" "$(value "$matchBench" BM_ReplayMoves400 4)" "$newScene" ms "<= 10 ms"
  row "Continue of a 400-move match, the scene loaded and shown, CPU" "$(value "$matchBench" BM_ContinueMatchScene400 4)" "$newScene" ms "<= 10 ms"
  rules=$(alternated "$build/bench/rules/bench_rules" BM_RulesWholeMatch/mode:4 BM_IntegerModelWholeMatch/mode:4)
  read -r rulesMatches integerMatches <<<"$rules"
  # A speed: the ratio is the library's share of the plain integer model's matches per CPU-second.
  row "rules library 4-player matches per CPU-second, of the integer model's" "$rulesMatches" "$integerMatches" "/s" ">= 0.5 x the integer model"
  row "busy game match frame, software 720x1280, after an engine frame" "$(value "$drawBench" DrawGameMatchFrame 4)" "$clear" ms "<= 1.5 ms"
  row "busy bench match frame, software 720x1280, after an engine frame" "$(value "$drawBench" DrawBusyMatchFrame 4)" "$clear" ms "<= 1.5 ms"
  # The window's software path, as a machine without a GPU draws: only the changed parts, over
  # what the window's surface shows, tokens, dice, markers and the turn frame copied from their
  # sprites. A phone's GPU takes the accelerated path: each changed frame drawn whole straight
  # onto the screen from the same sprites (no canvas texture copied whole), measured below
  # through GL on the processor (llvmpipe here).
  for width in 720 1080; do
    busyRun=$("$drawBench" --benchmark_format=csv --benchmark_filter="^BusyFrameVsClear/$width\$" 2>/dev/null)
    busyMs=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "\"busy_ms\"") b = i; else if ($i == "\"clear_ms\"") c = i } NR == 2 { print $b, $c }' <<<"$busyRun")
    read -r busy clearSame <<<"$busyMs"
    row "frame mid-turn, software ${width}x$((width * 16 / 9)), beside a clear in the same run" "$busy" "$clearSame" ms "<= 2 x the clear"
  done
  motion=$("$top/bench/sdl/motion_cpu.sh" "$build" "${MOTION_SECONDS:-10}")
  while read -r renderer height _ busyCpu _ clearCpu; do
    [ "$renderer" = software ] && path="software" || path="GL (llvmpipe here; a phone's GPU)"
    row "busy match in motion in a $((height * 9 / 16))x$height window, $path, CPU s" "$busyCpu" "$clearCpu" s "beside a clearing window"
  done <<<"$motion"
  idle=$("$top/bench/sdl/idle_cpu.sh" "$build" "${IDLE_SECONDS:-20}")
  cpu() { awk -v l="$1" 'index($0, l) == 1 { for (i = 1; i <= NF; ++i) if ($i == "CPU") print $(i - 2) }' <<<"$idle"; }
  row "idle 4-player match in a window, CPU seconds" "$(cpu "the game")" "$(cpu "bare window")" s "<= 1.5 x the bare window"
  read -r startup startupFloor rss rssFloor < <("$top/bench/sdl/startup.sh" "$build" | tr '=' ' ' | awk '{ print $2, $4, $6, $8 }')
  row "exec to the first presented frame in the window loop, no GPU" "$startup" "$startupFloor" ms "<= 1.2 x a window of SDL alone"
  row "peak RSS of a windowed match, no GPU" "$rss" "$rssFloor" MB "<= 32 MB"
fi
if [ "$what" = summary ]; then
  line() {  # name, ratio's numerator, denominator, what the numerator is, what the anchor is
    awk -v n="$1" -v a="$2" -v b="$3" -v va="$4" -v vb="$5" 'BEGIN { printf "%s: %.2f (%s; %s)\n", n, a / b, va, vb }'
  }
  drawBench="$build/bench/sdl/bench_sdl"
  for width in 720 1080; do
    busyRun=$("$drawBench" --benchmark_format=csv --benchmark_filter="^BusyFrameVsClear/$width\$" 2>/dev/null)
    read -r busy clearSame < <(awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) if ($i == "\"busy_ms\"") b = i; else if ($i == "\"clear_ms\"") c = i } NR == 2 { print $b, $c }' <<<"$busyRun")
    line "busy-frame-$width" "$busy" "$clearSame" "$busy ms a frame mid-turn, software ${width}x$((width * 16 / 9))" "$clearSame ms a clear-only frame"
  done
  read -r rulesMatches integerMatches < <(alternated "$build/bench/rules/bench_rules" BM_RulesWholeMatch/mode:4 BM_IntegerModelWholeMatch/mode:4)
  line rules-vs-integer "$rulesMatches" "$integerMatches" "$(printf '%.0f' "$rulesMatches") 4-player matches per CPU-second, rules library" \
    "$(printf '%.0f' "$integerMatches")/s the integer model"
  read -r sceneMatches rulesAlone < <(alternated "$build/bench/rules/bench_rules" BM_SceneWholeMatch/mode:4 BM_RulesWholeMatch/mode:4)
  line headless-vs-rules "$sceneMatches" "$rulesAlone" "$(printf '%.0f' "$sceneMatches") 4-player matches per CPU-second, headless game" \
    "$(printf '%.0f' "$rulesAlone")/s the rules library"
  # Two CPUs of those this may use: the start-up is measured as a two-core phone would see it.
  two=$(python3 -c 'import os; print(",".join(str(c) for c in sorted(os.sched_getaffinity(0))[-2:]))')
  read -r startup startupFloor _ < <(taskset -c "$two" "$top/bench/sdl/startup.sh" "$build" | tr '=' ' ' | awk '{ print $2, $4 }')
  line first-frame-vs-bare "$startup" "$startupFloor" "$startup ms exec to the first frame on CPUs $two" "$startupFloor ms a bare SDL window's"
  BENCH_CPUS=$two BENCH_ROUNDS=1 "$top/bench/server/cpus.sh" 4 | grep '^signin-2cpu-vs-hashing:'
  others=$(python3 -c 'import os; print(",".join(str(c) for c in sorted(os.sched_getaffinity(0))[-4:-2]))')
  SERVER_CPUS=$two WRK_CPUS=$others BYTES_ONLY=1 BYTES_RECORDS="small big" "$top/bench/server/bytes.sh" 4 3 | grep '^get-'
fi
if [ "$what" = detail ] || [ "$what" = all ]; then
  "$build/bench/match/bench_match"
  "$build/bench/rules/bench_rules"
  "$build/bench/sdl/bench_sdl"
  "$top/bench/sdl/idle_cpu.sh" "$build" "${IDLE_SECONDS:-60}"
  "$top/bench/sdl/startup.sh" "$build"
fi
if [ "$what" = strength ] || [ "$what" = all ]; then
  "$build/bench/rules/bench_strength" 10000
fi
if [ "$what" = server ] || [ "$what" = all ]; then
  "$top/bench/server/load.sh"
fi
if [ "$what" = cpus ] || [ "$what" = server ] || [ "$what" = all ]; then
  "$top/bench/server/cpus.sh"
fi
if [ "$what" = bytes ] || [ "$what" = all ]; then
  "$top/bench/server/bytes.sh"
fi
if [ "$what" = poll ] || [ "$what" = all ]; then
  "$top/bench/server/poll.sh"
fi
if [ "$what" = rooms ] || [ "$what" = all ]; then
  "$top/bench/server/rooms.sh"
fi
if [ "$what" = site ] || [ "$what" = all ]; then
  "$top/bench/server/site.sh"
fi
if [ "$what" = web ] || [ "$what" = all ]; then
  "$top/bench/web/run.sh"
fi
if [ "$what" = tails ] || [ "$what" = all ]; then
  "$top/bench/server/tails.sh"
fi
