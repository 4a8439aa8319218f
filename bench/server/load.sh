#!/usr/bin/env bash
# ludo-server under wrk on loopback, each speed beside its anchor measured in the same run. The
# headline sets each against what the machine gives for the same work without the server:
#   sign-in  ÷ the hashes/s of as many processes as cores hashing side by side with the server's own
#            hasher, just before
#   set      SQLite: ÷ the statements the server makes for the same write, group-committed by hand
#            ($connections a commit, as many as wait together); PostgreSQL: ÷ pgbench of an upsert at
#            the server's own concurrency (its $pg_clients storage threads), just before
#   get      ÷ nginx serving the same bytes as a static file, and ÷ bench_constant_server answering
#            them from memory, each with as many workers / threads as the server has socket threads,
#            right after each storage's own get run
# Then the older anchors beside them: cores ÷ one libsodium hash, one synced commit per write.
#   bench/server/load.sh [seconds per run, default 10]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/bench/server"
duration=${1:-10}
build="$top/build-bench"
connections=32
pg_clients=32  # the server's storage threads by default: as many writes as it sends at once
cores=$(nproc)
# The server's default; nginx gets as many worker processes.
io_threads=$((cores / 2 > 2 ? cores / 2 : 2))

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
cmake --build "$build" --target ludo-server bench_server_anchors bench_constant_server >/dev/null
server_exe="$build/src/server/ludo-server"
anchors_exe="$build/bench/server/bench_server_anchors"
constant_exe="$build/bench/server/bench_constant_server"

if [ -z "${LUDO_TEST_PG_URL:-}" ]; then
  # Synced commits, as the server promises and the SQLite anchor makes: without them pgbench
  # measures statements, not durable writes.
  export LUDO_PG_FSYNC=on
  # shellcheck source=/dev/null
  source "$top/scripts/test-services.sh"
fi

work=$(mktemp -d)
chmod 755 "$work"
# shellcheck source=server_process.sh
source "$here/server_process.sh"
# shellcheck source=nginx.sh
source "$here/nginx.sh"
constant_pid=""
cleanup_bench() {
  stop_server
  stop_nginx
  if [ -n "$constant_pid" ]; then kill -TERM "$constant_pid" 2>/dev/null || true; wait "$constant_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap 'cleanup_bench; _ludo_on_exit 2>/dev/null || true' EXIT

# A key for this run only; it is never printed.
LUDO_TOKEN_KEY=$(head -c 48 /dev/urandom | base64 | tr -d '\n')
export LUDO_TOKEN_KEY
export BENCH_EMAIL="load@example.com" BENCH_PASSWORD="bench-password-1" BENCH_ACCOUNTS=64

ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
# Requests per second of one wrk run; the full output goes to $work/wrk.log.
wrk_rps() {
  # a later -c wins; wrk.time holds the seconds it ran and the CPU seconds it used
  /usr/bin/time -f "%e %U %S" -o "$work/wrk.time" wrk -t4 -c"$connections" -d"${duration}s" --latency "$@" >"$work/wrk.log"
  grep -E 'Non-2xx|Socket errors' "$work/wrk.log" | sed "s|^|  ($*) |" >&2 || true
  awk '/Requests\/sec/ {print $2}' "$work/wrk.log"
}
p99() { awk '$1 == "99%" {print $2}' "$work/wrk.log"; }
wrk_cores() { awk '{ printf "%.2f", ($2 + $3) / $1 }' "$work/wrk.time"; }

declare -A result latency hashes_now wrk_used write_anchor grouped_anchor

# Accounts to sign in to and write as, each as if from its own client (the bench is a trusted
# proxy); "<user id> <ID token>" a line in $BENCH_SESSIONS.
sign_up_accounts() {
  export BENCH_SESSIONS="$work/sessions.txt"
  : >"$BENCH_SESSIONS"
  for i in $(seq 0 $((BENCH_ACCOUNTS - 1))); do
    curl -sf -X POST "$url/v1/accounts/signup" -H 'Content-Type: application/json' \
      -H "X-Forwarded-For: 10.0.$((i / 200)).$((i % 200 + 1))" \
      -d "{\"email\":\"bench$i-$BENCH_EMAIL\",\"password\":\"$BENCH_PASSWORD\"}" |
      python3 -c 'import json,sys; d=json.load(sys.stdin); print(d["user"]["id"], d["idToken"])' >>"$BENCH_SESSIONS"
  done
  local session
  read -r BENCH_USER BENCH_TOKEN <"$BENCH_SESSIONS"
  export BENCH_TOKEN BENCH_USER
}

run_storage() {
  local label=$1 storage=$2
  start_server "$label" "$storage" --io-threads "$io_threads"
  sign_up_accounts
  for op in signin set get; do
    # Sign-ins wait on storage as well as on a hash: twice the connections keep every core hashing.
    local clients=$connections
    # Each anchor is measured just before the run it is set against: on a shared machine what
    # the cores and the disk give changes from one minute to the next.
    if [ "$op" = signin ]; then
      clients=$((connections * 2))
      hashes_now[$label]=$("$anchors_exe" hashes server "$cores" 3)
    fi
    if [ "$op" = set ]; then
      if [ "$label" = postgres ]; then
        write_anchor[$label]=$(pgbench_tps 1)
        grouped_anchor[$label]=$(pgbench_tps "$pg_clients")
      else
        write_anchor[$label]=$("$anchors_exe" sqlite "$work/raw.db" 3000)
        grouped_anchor[$label]=$("$anchors_exe" sqlite-grouped "$work/grouped.db" 30000 "$connections")
      fi
    fi
    result[$label-$op]=$(wrk_rps -c"$clients" -s "$here/$op.lua" "$url")
    latency[$label-$op]=$(p99)
    wrk_used[$label-$op]=$(wrk_cores)
  done
  curl -sf -o "$work/www/record.json" -H "Authorization: Bearer $BENCH_TOKEN" "$url/v1/data/Users/$BENCH_USER"
  stop_server
  # The anchor right after, so both see the same load on a shared machine.
  result[$label-nginx]=$(wrk_rps "http://127.0.0.1:$nginx_port/record.json")
  local constant_port
  constant_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  "$constant_exe" "$constant_port" "$work/www/record.json" "$io_threads" >/dev/null &
  constant_pid=$!
  for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$constant_port/" && break; sleep 0.1; done
  result[$label-constant]=$(wrk_rps "http://127.0.0.1:$constant_port/")
  kill -TERM "$constant_pid" 2>/dev/null || true
  wait "$constant_pid" 2>/dev/null || true
  constant_pid=""
  result[$label-bytes]=$(stat -c %s "$work/www/record.json")
}

echo "== anchors"
limit() { python3 -c "import sys; print(round(int(sys.argv[1]) * 1000 / float(sys.argv[2]), 1))" "$cores" "$1"; }
hash_ms=$("$anchors_exe" hash libsodium)
signin_limit=$(limit "$hash_ms")
echo "one Argon2id hash (libsodium, on an idle core): $hash_ms ms; $cores cores: a limit of $signin_limit sign-ins/s"
server_hash_ms=$("$anchors_exe" hash server)
server_limit=$(limit "$server_hash_ms")
echo "one hash as the server's workers make it (one buffer kept): $server_hash_ms ms; a limit of $server_limit/s"
psql "$LUDO_TEST_PG_URL" -q -c "CREATE TABLE IF NOT EXISTS bench_nodes(path TEXT COLLATE \"C\" PRIMARY KEY, kind INTEGER, leaf TEXT)"
cat >"$work/upsert.sql" <<'SQL'
\set k random(0, 63)
INSERT INTO bench_nodes(path, kind, leaf) VALUES ('/Users/bench/k' || :k, 0, '{"name":"Bench","coin":"10000"}')
  ON CONFLICT (path) DO UPDATE SET leaf = EXCLUDED.leaf;
SQL
pgbench_tps() {  # clients
  pgbench -n -c"$1" -j"$(( $1 < 4 ? $1 : 4 ))" -T"$duration" -f "$work/upsert.sql" "$LUDO_TEST_PG_URL" 2>/dev/null |
    awk '/^tps/ {print $3}'
}
# One client making one synced commit per write is what the older SQLite anchor measures; at many
# clients PostgreSQL already shares one sync among the commits that wait on it, as the server's do.

mkdir -p "$work/www"
start_nginx "$work/www" "$io_threads"
run_storage sqlite "sqlite:$work/bench.db"
run_storage postgres "$LUDO_TEST_PG_URL"

echo
echo "== headline: ludo-server ÷ the same work without it, in this run"
for label in sqlite postgres; do
  printf '%-8s sign-in %9s/s ÷ %9s hashes/s of %d processes hashing side by side (the server'"'"'s hasher): %s\n' \
    "$label" "${result[$label-signin]}" "${hashes_now[$label]}" "$cores" "$(ratio "${result[$label-signin]}" "${hashes_now[$label]}")"
  if [ "$label" = postgres ]; then
    anchor_words="pgbench of an upsert at $pg_clients clients, the server's own concurrency"
  else
    anchor_words="the same statements group-committed by hand, $connections a commit"
  fi
  printf '%-8s set     %9s/s ÷ %9s/s of %s: %s\n' \
    "$label" "${result[$label-set]}" "${grouped_anchor[$label]}" "$anchor_words" "$(ratio "${result[$label-set]}" "${grouped_anchor[$label]}")"
  printf '%-8s get     %9s/s ÷ %9s/s of nginx: %s; ÷ %9s/s of the constant-answering server: %s\n' \
    "$label" "${result[$label-get]}" "${result[$label-nginx]}" "$(ratio "${result[$label-get]}" "${result[$label-nginx]}")" \
    "${result[$label-constant]}" "$(ratio "${result[$label-get]}" "${result[$label-constant]}")"
done

echo
echo "== ludo-server ($connections connections, $((connections * 2)) for sign-in; requests/s, p99, ratio to the anchor)"
for label in sqlite postgres; do
  echo "$label sign-in: ${result[$label-signin]}/s p99 ${latency[$label-signin]}, $(ratio "${result[$label-signin]}" "$signin_limit") of cores/hash time (goal 0.75), $(ratio "${result[$label-signin]}" "$server_limit") of cores/the server's hash time"
  echo "                ${hashes_now[$label]} hashes/s side by side just before: $(ratio "${result[$label-signin]}" "${hashes_now[$label]}") of them; wrk used ${wrk_used[$label-signin]} cores of $cores"
  echo "$label set:     ${result[$label-set]}/s p99 ${latency[$label-set]}, $(ratio "${result[$label-set]}" "${write_anchor[$label]}") of the raw store's commit rate (goal 2)"
  if [ "$label" = postgres ]; then
    echo "                pgbench of the same upsert just before: ${write_anchor[$label]}/s from one client, one synced commit per write"
    echo "                and ${grouped_anchor[$label]}/s at $pg_clients clients, whose commits share syncs: $(ratio "${result[$label-set]}" "${grouped_anchor[$label]}") of that"
  else
    echo "                raw SQLite just before, one synced commit per write: ${write_anchor[$label]}/s; the same statements as the server's, $connections a commit: ${grouped_anchor[$label]}/s"
  fi
  echo "$label get:     ${result[$label-get]}/s p99 ${latency[$label-get]}, $(ratio "${result[$label-get]}" "${result[$label-nginx]}") of nginx (goal 0.5)"
  echo "                nginx right after, $io_threads workers, the same ${result[$label-bytes]} bytes as a static file: ${result[$label-nginx]}/s"
done

echo
echo "== exhaustion soak (SQLite)"
python3 "$here/soak.py" "$server_exe" "$duration"
