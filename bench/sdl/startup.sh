#!/usr/bin/env bash
# Start-up of the game's window under Xvfb, without a GPU: exec to the first presented frame
# (the app quits right after it) and the peak RSS of a windowed four-player match, each beside
# a bare window that clears and presents once. Usage: bench/sdl/startup.sh BUILD_DIR [RUNS]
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

# Median wall milliseconds and the largest peak RSS in MB over the runs of a command.
measure() {
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -1
  done | sort -n | awk '{ ms[NR] = $1 * 1000; if ($2 > rss) rss = $2 }
    END { printf "%.0f %.1f\n", ms[int((NR + 1) / 2)], rss / 1024 }'
}

ludo=("$build/src/app/ludo" --data-dir "$data/home" --network off)
read -r first _ < <(measure "${ludo[@]}" --script "$data/first-frame.script")
read -r _ rss < <(measure "${ludo[@]}" --script "$data/match.script")
read -r bareFirst bareRss < <(measure "$build/bench/sdl/bench_sdl_idle_window" clear 0)
echo "startup_ms=$first startup_floor_ms=$bareFirst match_rss_mb=$rss rss_floor_mb=$bareRss"
