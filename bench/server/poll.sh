#!/usr/bin/env bash
# GETs on PostgreSQL with ludo-server confined to two CPUs (taskset), its socket threads polling
# for the database's answers (--poll-microseconds 200) or sleeping at once (0): requests per
# second and the server's CPU time per request, each run beside the other, alternated over
# three rounds (each line the run of the median CPU per request). PostgreSQL runs unconfined, as on a machine with CPUs to spare for it;
# on a real two-CPU machine it shares the two.
#   bench/server/poll.sh [seconds per run, default 4]    BENCH_CPUS=X,Y (default the last two)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/bench/server"
duration=${1:-4}
build="$top/build-bench"
cores=$(nproc)
pinned=${BENCH_CPUS:-$((cores - 2)),$((cores - 1))}
others=$(python3 -c "import os, sys; p = {int(c) for c in sys.argv[1].split(',')}; print(','.join(str(c) for c in sorted(os.sched_getaffinity(0)) if c not in p))" "$pinned")

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
cmake --build "$build" --target ludo-server >/dev/null
work=$(mktemp -d)
server_exe="$work/pinned-server"
printf '#!/bin/sh\nexec taskset -c %s %s "$@"\n' "$pinned" "$build/src/server/ludo-server" >"$server_exe"
chmod +x "$server_exe"
# shellcheck source=server_process.sh
source "$here/server_process.sh"
if [ -z "${LUDO_TEST_PG_URL:-}" ]; then
  # shellcheck source=/dev/null
  source "$top/scripts/test-services.sh"
fi
trap 'stop_server; rm -rf "$work"; _ludo_on_exit 2>/dev/null || true' EXIT
LUDO_TOKEN_KEY=$(head -c 48 /dev/urandom | base64 | tr -d '\n')
export LUDO_TOKEN_KEY

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$server_pid/stat"; }
ticks_per_second=$(getconf CLK_TCK)
run() {  # poll microseconds, round: appends "µs of CPU per GET, GETs/s" to $work/POLL.runs
  start_server "poll$1" "$LUDO_TEST_PG_URL" --poll-microseconds "$1"
  read -r BENCH_USER BENCH_TOKEN < <(curl -sf -X POST "$url/v1/accounts/signup" -H 'Content-Type: application/json' \
    -d "{\"email\":\"poll$1-$2-$$@example.com\",\"password\":\"bench-password-1\"}" |
    python3 -c 'import json, sys; d = json.load(sys.stdin); print(d["user"]["id"], d["idToken"])')
  export BENCH_USER BENCH_TOKEN
  curl -sf -o /dev/null -X PUT "$url/v1/data/Users/$BENCH_USER" -H "Authorization: Bearer $BENCH_TOKEN" \
    -H 'Content-Type: application/json' -d '{"coins": 5, "name": "poll"}'
  local before after
  before=$(cpu_ticks)
  taskset -c "$others" wrk -t4 -c32 -d"${duration}s" -s "$here/get.lua" "$url" >"$work/wrk.log"
  after=$(cpu_ticks)
  stop_server
  awk -v t=$((after - before)) -v hz="$ticks_per_second" -v d="$duration" '/Requests\/sec/ {
    printf "%.1f %.0f\n", t / hz * 1e6 / ($2 * d), $2 }' "$work/wrk.log" >>"$work/$1.runs"
}
median() { sort -n "$work/$1.runs" | awk '{ line[NR] = $0 } END { print line[int((NR + 1) / 2)] }'; }

echo "== GETs on PostgreSQL, the server on CPUs $pinned, wrk on $others, ${duration}s a run, 3 rounds (medians)"
for round in 1 2 3; do
  for poll in 0 200; do run "$poll" "$round"; done
done
read -r cpu0 rps0 < <(median 0)
read -r cpu200 rps200 < <(median 200)
echo "poll 0 µs:   $rps0 GETs/s, $cpu0 µs of server CPU each"
echo "poll 200 µs: $rps200 GETs/s, $cpu200 µs of server CPU each"
echo "polling: $(awk -v a="$rps200" -v b="$rps0" 'BEGIN { printf "%.2f", a / b }') x the GETs/s, $(awk -v a="$cpu200" -v b="$cpu0" 'BEGIN { printf "%.2f", a / b }') x the CPU per GET of sleeping at once"
