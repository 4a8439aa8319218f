#!/usr/bin/env bash
# Online rooms under load on loopback: ROOMS rooms of 4 seats on one ludo-server (SQLite, then
# PostgreSQL), every seat on a long poll of its own, playing as fast as its turns come.
# Moves per second beside raw SQLite's synced commits per second (each move is one commit), and
# the p99 time from an intent to every seat's event beside the p99 of a bare round trip under
# the same load.
#   bench/server/rooms.sh [rooms, default 1000] [seconds per run, default 20]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/bench/server"
rooms=${1:-1000}
duration=${2:-20}
build="$top/build-bench"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
cmake --build "$build" --target ludo-server bench_rooms_load bench_server_anchors >/dev/null
server_exe="$build/src/server/ludo-server"
load_exe="$build/bench/server/bench_rooms_load"
anchors_exe="$build/bench/server/bench_server_anchors"

if [ -z "${LUDO_TEST_PG_URL:-}" ]; then
  # shellcheck source=/dev/null
  source "$top/scripts/test-services.sh"
fi
work=$(mktemp -d)
chmod 755 "$work"
# shellcheck source=server_process.sh
source "$here/server_process.sh"
trap 'stop_server; rm -rf "$work"; _ludo_on_exit 2>/dev/null || true' EXIT

# A key for this run only; it is never printed.
LUDO_TOKEN_KEY=$(head -c 48 /dev/urandom | base64 | tr -d '\n')
export LUDO_TOKEN_KEY
ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
field() { tr ' ' '\n' <<<"$1" | awk -F= -v k="$2" '$1 == k { print $2 }'; }

raw_sqlite=$("$anchors_exe" sqlite "$work/raw.db" 3000)
echo "anchor: raw SQLite, one synced commit per write: $raw_sqlite writes/s"
# The load's own clock runs out the turns: the turn timer stays out of the way.
# The load is a trusted proxy (server_process.sh): its connections meet the proxy's cap.
flags=(--turn-seconds 3600 --room-creations-per-hour 1000000 --max-connections-per-address 100000
       --max-connections-per-proxy 100000)
for label in sqlite postgres; do
  storage="sqlite:$work/rooms.db"
  [ "$label" = postgres ] && storage=$LUDO_TEST_PG_URL
  start_server "$label" "$storage" "${flags[@]}"
  echo "== $label"
  out=$("$load_exe" 127.0.0.1 "$port" "$rooms" "$duration")
  stop_server
  sed 's/^/  /' <<<"$(grep -v '=' <<<"$out")"
  summary=$(grep 'moves_per_second=' <<<"$out")
  echo "  moves/s $(field "$summary" moves_per_second): $(ratio "$(field "$summary" moves_per_second)" "$raw_sqlite") of raw SQLite's commit rate"
  echo "  p99 intent to every seat $(field "$summary" fanout_p99_ms) ms: $(ratio "$(field "$summary" fanout_p99_ms)" "$(field "$summary" bare_p99_ms)") x a bare round trip's p99"
done
