#!/usr/bin/env bash
# Online rooms under load on loopback: ROOMS rooms of 4 seats (SQLite, then PostgreSQL), every seat
# on a connection and a long poll of its own, each room making one intent every INTERVAL_MS (0: as
# fast as its turns come). The p99 time from an intent to every seat's event beside the p99 of a
# bare round trip under the same load, moves per second beside raw SQLite's synced commits (each
# move is one commit), and the busy refusals (503), which the load asks again as the game does.
#   bench/server/rooms.sh [rooms, default 5000] [seconds per run, default 20] [interval ms, default 2000]
# Each connection is a descriptor at both ends. The load runs in processes of at most 1,250 rooms;
# a ludo-server takes at most what `ulimit -Hn` allows, so when one cannot hold every seat, both
# storages run as many rooms as one server holds, and PostgreSQL then all of them with the seats
# dealt out over two servers on one database, as behind a load balancer. The servers get SERVER_CPUS,
# the load LOAD_CPUS (taskset). With BEFORE_SERVER_EXE (another build of ludo-server, an older one
# say), each case runs on it too, right after, and the two p99s are set side by side.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/bench/server"
rooms=${1:-5000}
duration=${2:-20}
interval=${3:-2000}
build="$top/build-bench"
server_cpus=${SERVER_CPUS:-0-3}
load_cpus=${LOAD_CPUS:-4-5}
io_threads=$(taskset -c "$server_cpus" nproc)

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
cmake --build "$build" --target ludo-server bench_rooms_load bench_server_anchors >/dev/null
server_exe=$build/src/server/ludo-server
this_server=$server_exe
load_exe="$build/bench/server/bench_rooms_load"
anchors_exe="$build/bench/server/bench_server_anchors"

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

# A key for this run only; it is never printed.
LUDO_TOKEN_KEY=$(head -c 48 /dev/urandom | base64 | tr -d '\n')
export LUDO_TOKEN_KEY
ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
percentile() {  # p, files...: the p-th percentile of every figure in the files
  local p=$1
  shift
  cat "$@" | sort -g | awk -v p="$p" '{ v[NR] = $1 } END { i = int(p * NR); if (i >= NR) i = NR - 1; print (NR ? v[i + 1] : 0) }'
}

ulimit -n "$(ulimit -Hn)"
limit=$(ulimit -Hn)
# A server's own descriptors besides its connections: the database, the pools' connections, the
# hash workers' pipes, the event loops.
reserve=600
fits=$(( (limit - reserve) / 4 ))
per_process=1250

raw_sqlite=$("$anchors_exe" sqlite "$work/raw.db" 3000)
echo "anchor: raw SQLite, one synced commit per write: $raw_sqlite writes/s"
echo "open files per process on this machine: $limit (ulimit -Hn): one ludo-server holds the seats of at most $fits rooms"
# The load's own clock runs out the turns: the turn timer stays out of the way.
# The load is a trusted proxy (server_process.sh): its connections meet the proxy's cap.
flags=(--turn-seconds 3600 --room-creations-per-hour 1000000 --max-connections-per-address 1000000
       --max-connections-per-proxy 1000000 --max-connections 1000000 --io-threads "$io_threads")
# One run: LABEL, the number of servers on its storage, the rooms.
run_case() {
  local label=$1 servers=$2 run_rooms=$3 tag=${4:-}
  local storage="sqlite:$work/rooms.db"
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
  echo "== $label: $run_rooms rooms of 4 seats on $servers server(s), one intent every $interval ms per room$tag"
  local sync="$work/sync-$label-$servers-${tag:+before}"
  mkdir -p "$sync"
  local processes=$(( (run_rooms + per_process - 1) / per_process ))
  local pids=() i share
  for i in $(seq 0 $((processes - 1))); do
    share=$(( run_rooms / processes + (i < run_rooms % processes ? 1 : 0) ))
    taskset -c "$load_cpus" "$load_exe" 127.0.0.1 "$ports" "$share" "$duration" "$interval" "$sync" "$i" >"$sync/$i.out" 2>&1 &
    pids+=($!)
  done
  # The rooms are set up first, by every process at once; the window starts for all together.
  until [ "$(find "$sync" -name '*.ready' | wc -l)" -eq "$processes" ]; do
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null || { cat "$sync"/*.out; exit 1; }; done
    sleep 0.2
  done
  touch "$sync/go"
  for pid in "${pids[@]}"; do wait "$pid" || { cat "$sync"/*.out; exit 1; }; done
  stop_server
  stop_extra
  sum() { awk -v k="$1" '{ for (i = 1; i <= NF; ++i) { split($i, f, "="); if (f[1] == k) s += f[2] } } END { print s + 0 }' "$sync"/*.out; }
  local moves fanout_p50 fanout_p99 bare_p99 intents
  moves=$(sum moves_per_second)
  fanout_p50=$(percentile 0.50 "$sync"/*.fanout)
  fanout_p99=$(percentile 0.99 "$sync"/*.fanout)
  bare_p99=$(percentile 0.99 "$sync"/*.bare)
  intents=$(cat "$sync"/*.fanout | wc -l)
  echo "  $processes load processes, ${duration}s measured after a 5 s warm-up; moves $moves/s: $(ratio "$moves" "$raw_sqlite") of raw SQLite's commit rate"
  echo "  intents answered at every seat: $intents, refused $(sum refused), busy (503) answers $(sum busy), connection failures $(sum failures)"
  echo "  an intent's own answer: p50 $(percentile 0.50 "$sync"/*.intent) ms, p99 $(percentile 0.99 "$sync"/*.intent) ms"
  echo "  intent to every seat: p50 $fanout_p50 ms, p99 $fanout_p99 ms (goal <= 500 ms): $(ratio "$fanout_p99" "$bare_p99") x a bare round trip's p99 ($bare_p99 ms)"
  last_p99=$fanout_p99
}

# Each case, then the same on the older build if one is given, so both see the same minute.
run_cases() {
  run_case "$@"
  [ -n "${BEFORE_SERVER_EXE:-}" ] || return 0
  local after=$last_p99
  server_exe=$BEFORE_SERVER_EXE
  run_case "$@" " (the server before)"
  server_exe=$this_server
  echo "  p99 before / now: $(ratio "$last_p99" "$after")"
}

one=$(( rooms < fits ? rooms : fits ))
[ "$one" -lt "$rooms" ] && echo "$rooms rooms need more open files than one server may hold: $one on one server"
run_cases sqlite 1 "$one"
run_cases postgres 1 "$one"
# PostgreSQL serves any number of servers on one database: all the rooms, over two.
if [ "$one" -lt "$rooms" ]; then run_cases postgres 2 "$rooms"; fi
