#!/usr/bin/env bash
# Start-up of the game's window under Xvfb, without a GPU: exec to the first presented frame in
# the game's own window loop (startup_ms) and exec to exit with a script that quits after the
# first frame (scripted_startup_ms), and the peak RSS of a windowed four-player match, each beside
# a bare window that clears and presents once. The game and the bare window take turns, run by
# run; the figures are medians. Usage: bench/sdl/startup.sh BUILD_DIR [RUNS]
# (run it under `taskset -c 0,1` to see a two-CPU machine)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
runs=${2:-10}
# shellcheck source=xvfb.sh
source "$top/bench/sdl/xvfb.sh"
data=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$fbdir" "$data"' EXIT
printf 'quit\n' >"$data/first-frame.script"
printf 'tap offlineButton\ntap FourPlayersButton\nwait 2\nquit\n' >"$data/match.script"

# Wall milliseconds to a tenth (timed around the exec: time's own figure has 10 ms steps) and
# peak RSS in kB of one run of a command.
once() {
  local start rss
  start=$(date +%s%N)
  rss=$(/usr/bin/time -f "%M" "$@" 2>&1 >/dev/null | tail -1)
  echo "$(( ($(date +%s%N) - start) / 100000 )) $rss"
}
# Milliseconds to a tenth from exec to the first frame presented, which the command prints as
# "first_frame_ns N" (the real-time clock then): what it does after is no part of it.
first() {
  local start shown
  start=$(date +%s%N)
  shown=$("$@" | awk '$1 == "first_frame_ns" { print $2 }')
  echo "$(( (shown - start) / 100000 ))"
}
median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 10 }'; }
largest() { awk '$2 > m { m = $2 } END { printf "%.1f", m / 1024 }'; }

ludo=("$build/src/app/ludo" --data-dir "$data/home" --network off)
bare=("$build/bench/sdl/bench_sdl_bare_window")
: >"$data/loop" && : >"$data/game" && : >"$data/bare" && : >"$data/bareRss" && : >"$data/match"
for _ in $(seq "$runs"); do
  first "$build/bench/sdl/bench_sdl_idle_window" start >>"$data/loop"
  first "${bare[@]}" >>"$data/bare"
  once "${bare[@]}" >>"$data/bareRss"
  once "${ludo[@]}" --script "$data/first-frame.script" >>"$data/game"
  once "${ludo[@]}" --script "$data/match.script" >>"$data/match"
done
echo "startup_ms=$(median <"$data/loop") startup_floor_ms=$(median <"$data/bare")" \
  "match_rss_mb=$(largest <"$data/match") rss_floor_mb=$(largest <"$data/bareRss") scripted_startup_ms=$(median <"$data/game")"
