#!/usr/bin/env bash
# Sign-ins on two CPUs (taskset), ludo-server sized for them and for the whole machine:
#   sign-ins/s ÷ the hashes/s of as many processes hashing side by side on the same CPUs, with
#   the server's own hasher, measured just before each run; the 503 answers per second beside
#   them; the memory the server and its hash workers hold after the burst (RSS).
#   bench/server/cpus.sh [seconds per run, default 5]
# BENCH_CPUS=X,Y picks the CPUs (default the last two); wrk runs on the others, 64 connections
# each signing in again as soon as answered. BENCH_SERVER_EXE measures another build of the server.
# BENCH_ROUNDS (default 3) rounds alternate the sizings; each line is the run of the median ratio.
# BENCH_EXTRA_FLAGS adds a run with those flags. Prints one line per sizing, and last
# `signin-2cpu-vs-hashing: RATIO (value; anchor)`.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/bench/server"
duration=${1:-5}
build="$top/build-bench"
cores=$(nproc)
pinned=${BENCH_CPUS:-$((cores - 2)),$((cores - 1))}
pinned_count=$(tr ',' '\n' <<<"$pinned" | grep -c .)
others=$(python3 -c "import sys; p={int(c) for c in sys.argv[1].split(',')}; print(','.join(str(c) for c in sorted(__import__('os').sched_getaffinity(0)) if c not in p))" "$pinned")

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
cmake --build "$build" --target ludo-server bench_server_anchors >/dev/null
real_server_exe=${BENCH_SERVER_EXE:-$build/src/server/ludo-server}
anchors_exe="$build/bench/server/bench_server_anchors"

work=$(mktemp -d)
# The server, and the workers it starts, on the pinned CPUs only.
server_exe="$work/pinned-server"
printf '#!/bin/sh\nexec taskset -c %s %s "$@"\n' "$pinned" "$real_server_exe" >"$server_exe"
chmod +x "$server_exe"
# shellcheck source=server_process.sh
source "$here/server_process.sh"
trap 'stop_server; rm -rf "$work"' EXIT

LUDO_TOKEN_KEY=$(head -c 48 /dev/urandom | base64 | tr -d '\n')
export LUDO_TOKEN_KEY
export BENCH_EMAIL="cpus@example.com" BENCH_PASSWORD="bench-password-1" BENCH_ACCOUNTS=64

sign_up_accounts() {
  for i in $(seq 0 $((BENCH_ACCOUNTS - 1))); do
    curl -sf -o /dev/null -X POST "$url/v1/accounts/signup" -H 'Content-Type: application/json' \
      -H "X-Forwarded-For: 10.0.$((i / 200)).$((i % 200 + 1))" \
      -d "{\"email\":\"bench$i-$BENCH_EMAIL\",\"password\":\"$BENCH_PASSWORD\"}"
  done
}
# KiB resident in the server and its children.
server_rss() {
  { ps -o rss= -p "$server_pid"; ps -o rss= --ppid "$server_pid"; } | awk '{ s += $1 } END { print s }'
}

# One run: the anchor just before, then the burst. Appends "ratio sign-ins/s hashes/s refused/s
# workers MiB" to $work/LABEL.runs.
run() {
  local label=$1
  shift
  rm -f "$work"/run.db*
  start_server "$label" "$work/run.db" "$@"
  sign_up_accounts
  local hashes
  hashes=$(taskset -c "$pinned" "$anchors_exe" hashes server "$pinned_count" 2)
  taskset -c "$others" wrk -t4 -c64 -d"${duration}s" -s "$here/signin.lua" "$url" >"$work/wrk.log"
  local rss workers
  rss=$(server_rss)
  workers=$(ps -o pid= --ppid "$server_pid" | grep -c . || true)
  stop_server
  # wrk: "N requests in Ts, ..." and, when some were, "Non-2xx or 3xx responses: M"
  awk -v h="$hashes" -v w="$workers" -v k="$rss" '
    / requests in / { n = $1; t = $4; sub(/s,?$/, "", t) }
    /Non-2xx/ { bad = $5 }
    END { ok = (n - bad) / t; printf "%.3f %.1f %.1f %.1f %d %.0f\n", ok / h, ok, h, bad / t, w, k / 1024 }' \
    "$work/wrk.log" >>"$work/$label.runs"
}
# The run whose ratio is the median of LABEL's runs.
median_run() { sort -n "$work/$1.runs" | awk '{ line[NR] = $0 } END { print line[int((NR + 1) / 2)] }'; }

labels=()
flags=()
if [ -z "${BENCH_SERVER_EXE:-}" ]; then  # another build may not know --cpus
  labels+=("sized for the whole machine") flags+=("--cpus $cores")
  labels+=("sized for $pinned_count CPUs") flags+=("--cpus $pinned_count")
fi
[ -n "${BENCH_EXTRA_FLAGS:-}" ] && labels+=("with $BENCH_EXTRA_FLAGS") flags+=("$BENCH_EXTRA_FLAGS")
labels+=("sized by itself") flags+=("")  # last: the headline
rounds=${BENCH_ROUNDS:-3}

echo "== sign-ins on CPUs $pinned ($pinned_count of $cores), 64 connections, ${duration}s a run, $rounds rounds alternated (medians); wrk on CPUs $others"
for _ in $(seq "$rounds"); do
  for i in "${!labels[@]}"; do
    # shellcheck disable=SC2086
    run "${labels[$i]}" ${flags[$i]}
  done
done
for label in "${labels[@]}"; do
  read -r ratio ok hashes refused workers mib < <(median_run "$label")
  printf '%-34s %7.1f sign-ins/s, %7.1f refused/s; %6.1f hashes/s side by side: %.2f of them; %d workers, %s MiB\n' \
    "$label" "$ok" "$refused" "$hashes" "$ratio" "$workers" "$mib"
done
echo "signin-2cpu-vs-hashing: $ratio ($ok sign-ins/s; $hashes hashes/s side by side)"
