#!/usr/bin/env bash
# Load test of ludo-server on loopback with wrk: sign-in, set and get, against SQLite and
# PostgreSQL. Prints requests/s and latency percentiles for each.
#   bench/server/load.sh [seconds per run, default 10]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/bench/server"
duration=${1:-10}
build="$top/build-bench"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF -DLUDO_BENCH=OFF >/dev/null
cmake --build "$build" --target ludo-server >/dev/null
server_exe="$build/src/server/ludo-server"

if [ -z "${LUDO_TEST_PG_URL:-}" ]; then
  # shellcheck source=/dev/null
  source "$top/scripts/test-services.sh"
fi

work=$(mktemp -d)
server_pid=""
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
cleanup_bench() { stop_server; rm -rf "$work"; }
trap 'cleanup_bench; _ludo_on_exit 2>/dev/null || true' EXIT

# A key for this run only; it is never printed.
LUDO_TOKEN_KEY=$(head -c 48 /dev/urandom | base64 | tr -d '\n')
export LUDO_TOKEN_KEY

json_field() { python3 -c 'import json,sys; d=json.load(sys.stdin); print(eval("d"+sys.argv[1]))' "$1"; }

run_storage() {
  local label=$1 storage=$2
  "$server_exe" --listen 127.0.0.1 --port 0 --storage "$storage" --threads 16 >"$work/$label.log" 2>&1 &
  server_pid=$!
  local port=""
  for _ in $(seq 100); do
    port=$(head -1 "$work/$label.log" 2>/dev/null | python3 -c 'import json,sys; print(json.load(sys.stdin)["port"])' 2>/dev/null || true)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "ludo-server did not start:"; cat "$work/$label.log"; exit 1; }
  local url="http://127.0.0.1:$port"

  export BENCH_EMAIL="bench-$label@example.com" BENCH_PASSWORD="bench-password-1"
  local session
  session=$(curl -sf -X POST "$url/v1/accounts/signup" -H 'Content-Type: application/json' \
    -d "{\"email\":\"$BENCH_EMAIL\",\"password\":\"$BENCH_PASSWORD\",\"displayName\":\"Bench\"}")
  BENCH_TOKEN=$(echo "$session" | json_field '["idToken"]')
  BENCH_USER=$(echo "$session" | json_field '["user"]["id"]')
  export BENCH_TOKEN BENCH_USER

  for op in signin set get; do
    echo "== $label $op (${duration}s, 4 threads, 32 connections)"
    wrk -t4 -c32 -d"${duration}s" --latency -s "$here/$op.lua" "$url" |
      grep -E 'Requests/sec|Latency  |50%|75%|90%|99%|Non-2xx|Socket errors'
  done
  stop_server
}

run_storage sqlite "sqlite:$work/bench.db"
run_storage postgres "$LUDO_TEST_PG_URL"
