#!/usr/bin/env bash
# Quick match under load on loopback: PLAYERS players (default 1000) join the queue of rooms of 4,
# then of 2, all at once, each on a connection of its own; every one must be seated, none twice,
# every room full of people and started. SQLite, PostgreSQL, and PostgreSQL with the players dealt
# out over two servers on one database (one queue for both). Each run's anchor is the same number
# of rooms made, filled and started by hand on the same server just before.
#   [BUILD=folder] bench/server/quick.sh [players, default 1000]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/bench/server"
players=${1:-1000}
# BUILD: a Release build folder already configured (then it is only built, not configured again).
build=${BUILD:-$top/build-bench}
server_cpus=${SERVER_CPUS:-2-7}
load_cpus=${LOAD_CPUS:-8-11}

[ -n "${BUILD:-}" ] || cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
cmake --build "$build" --target ludo-server bench_quick_load >/dev/null
server_exe=$build/src/server/ludo-server
load_exe="$build/bench/server/bench_quick_load"

if [ -z "${LUDO_TEST_PG_URL:-}" ]; then
  # shellcheck source=/dev/null
  source "$top/scripts/test-services.sh"
fi
work=$(mktemp -d)
chmod 755 "$work"
# shellcheck disable=SC2034 # read by start_server
server_wrap=(taskset -c "$server_cpus")
# shellcheck source=server_process.sh
source "$here/server_process.sh"
extra_pid=""
stop_extra() {
  if [ -n "$extra_pid" ]; then kill -TERM "$extra_pid" 2>/dev/null || true; wait "$extra_pid" 2>/dev/null || true; fi
  extra_pid=""
}
trap 'stop_server; stop_extra; rm -rf "$work"; _ludo_on_exit 2>/dev/null || true' EXIT
LUDO_TOKEN_KEY=$(head -c 48 /dev/urandom | base64 | tr -d '\n')
export LUDO_TOKEN_KEY
ulimit -n "$(ulimit -Hn)"
flags=(--turn-seconds 3600 --room-creations-per-hour 1000000 --max-connections-per-address 1000000
       --max-connections-per-proxy 1000000 --max-connections 1000000)

run_case() {  # LABEL SERVERS SIZE
  local label=$1 servers=$2 size=$3
  local storage="sqlite:$work/quick-$size.db"
  [ "$label" = postgres ] && storage=$LUDO_TEST_PG_URL
  start_server "$label" "$storage" "${flags[@]}"
  local ports=$port
  if [ "$servers" = 2 ]; then
    local first_port=$port first_pid=$server_pid
    start_server "$label-2" "$storage" "${flags[@]}"
    extra_pid=$server_pid
    server_pid=$first_pid
    ports="$first_port,$port"
  fi
  echo "== $label: $players players, rooms of $size, on $servers server(s)"
  taskset -c "$load_cpus" "$load_exe" 127.0.0.1 "$ports" "$players" "$size" | sed 's/^/  /'
  stop_server
  stop_extra
}

for size in 4 2; do
  run_case sqlite 1 "$size"
  run_case postgres 1 "$size"
  run_case postgres 2 "$size"
done
