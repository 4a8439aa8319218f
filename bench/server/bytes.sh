#!/usr/bin/env bash
# The server's CPU per request as the bytes served and the rows stored grow, each beside its
# anchors measured in the same run, alternated round by round (medians):
#   GET of a small record and of a 100 KB one: ludo-server (SQLite) ÷ nginx serving the same
#       bytes as a static file, and ÷ bench_constant_server answering them from memory
#   PUT of the same two records: CPU per write, and per KB beyond the small one
#   GET and PUT of the small record with 1k, 100k and 1M other rows in the tree, on SQLite and
#       PostgreSQL (PostgreSQL with its socket threads' poll for answers off and on)
# Every server gets SERVER_CPUS (default 2,3) and as many socket threads / workers; wrk gets
# WRK_CPUS (default 4,5). CPU is the servers' own (user + system, from /proc), never wrk's.
#   bench/server/bytes.sh [seconds per run, default 4] [rounds, default 3] [rows, default "1000 100000 1000000"]
# The 100 KB record holds a hundred leaves of about 1 KB (a player's saved texts, say): what grows
# is the bytes; a third record of the same size in 10,000 small leaves shows the cost of rows.
# Prints last the lines get-small-cpu-vs-nginx and get-100k-cpu-vs-nginx. BYTES_ONLY=1 leaves out
# the rows counts, ROWS_STORAGES (default "sqlite postgres") picks their storages; BYTES_RECORDS
# (default "small big many") the records; BENCH_SERVER_EXE measures another build of the server.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/bench/server"
duration=${1:-4}
rounds=${2:-3}
read -r -a row_counts <<<"${3:-1000 100000 1000000}"
build="$top/build-bench"
server_cpus=${SERVER_CPUS:-2,3}
wrk_cpus=${WRK_CPUS:-4,5}
threads=$(taskset -c "$server_cpus" nproc)
connections=16
records=${BYTES_RECORDS:-small big many}  # which of the records below, small and big at least

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
cmake --build "$build" --target ludo-server bench_constant_server >/dev/null
server_exe=${BENCH_SERVER_EXE:-$build/src/server/ludo-server}
constant_exe="$build/bench/server/bench_constant_server"
if [ -z "${LUDO_TEST_PG_URL:-}" ] && [ -z "${BYTES_ONLY:-}" ]; then
  # shellcheck source=/dev/null
  source "$top/scripts/test-services.sh"
fi

work=$(mktemp -d)
chmod 755 "$work"
mkdir -p "$work/www"
# shellcheck disable=SC2034 # read by start_server and start_nginx
server_wrap=(taskset -c "$server_cpus") nginx_wrap=(taskset -c "$server_cpus")
# shellcheck source=server_process.sh
source "$here/server_process.sh"
# shellcheck source=nginx.sh
source "$here/nginx.sh"
constant_pid=""
stop_constant() {
  if [ -n "$constant_pid" ]; then kill -TERM "$constant_pid" 2>/dev/null || true; wait "$constant_pid" 2>/dev/null || true; constant_pid=""; fi
}
trap 'stop_server; stop_nginx; stop_constant; rm -rf "$work"; _ludo_on_exit 2>/dev/null || true' EXIT
LUDO_TOKEN_KEY=$(head -c 48 /dev/urandom | base64 | tr -d '\n')
export LUDO_TOKEN_KEY

# CPU ticks of a process and its children, user + system.
ticks() {
  local pids
  pids="$1 $(ps -o pid= --ppid "$1" | tr '\n' ' ')"
  # shellcheck disable=SC2086
  for p in $pids; do awk '{ print $14 + $15 }' "/proc/$p/stat" 2>/dev/null || true; done | awk '{ s += $1 } END { print s + 0 }'
}
# Microseconds of the process's CPU per answered request over one wrk run; wrk's own arguments follow.
cpu_per_request() {
  local pid=$1
  shift
  local before after
  before=$(ticks "$pid")
  taskset -c "$wrk_cpus" wrk -t2 -c"$connections" -d"${duration}s" "$@" >"$work/wrk.log" 2>&1
  after=$(ticks "$pid")
  awk -v b="$before" -v a="$after" -v hz="$(getconf CLK_TCK)" '
    / requests in / { n = $1 } /Non-2xx/ { bad += $5 }
    END { if (n - bad <= 0) print "nan"; else printf "%.2f\n", (a - b) * 1e6 / hz / (n - bad) }' "$work/wrk.log"
}
median() { tr ' ' '\n' <<<"$*" | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# A signed-up account: "<user id> <ID token>".
sign_up() {
  curl -sf -X POST "$url/v1/accounts/signup" -H 'Content-Type: application/json' \
    -d "{\"email\":\"bytes-$1-$RANDOM$RANDOM@example.com\",\"password\":\"bench-password-1\"}" |
    python3 -c 'import json,sys; d=json.load(sys.stdin); print(d["user"]["id"], d["idToken"])'
}
# The records: a player's small one, one of about 100 KB in a hundred leaves, and one of the same
# size in many small leaves.
printf '{"name":"Bench \\"Player\\"","email":"bench@example.com","settings":{"sound":true,"strength":"hard"}}' >"$work/small.body"
python3 - "$work" <<'PY'
import json, sys
def record():
    return {"name": "Bench \"Player\"", "email": "bench@example.com", "settings": {"sound": True, "strength": "hard"}}
def write(name, value):
    open(sys.argv[1] + "/" + name + ".body", "w").write(json.dumps(value, separators=(",", ":"), ensure_ascii=False))
big = record()
big["journals"] = {"m%03d" % i: ("caf\u00e9 \u2713 \"%d\" " % i) + "r1:6 y2:3 " * 100 for i in range(100)}
write("big", big)
many = record()
many["matches"] = {}
i = 0
while len(json.dumps(many, separators=(",", ":"))) < len(json.dumps(big, separators=(",", ":"))):
    many["matches"]["m%05d" % i] = {"mode": 4, "won": i % 3 == 0, "coins": "%d" % (i * 10), "moves": [1, 6, 3, i % 6 + 1],
                                    "note": "caf\u00e9 \u2713 round %d" % i}
    i += 1
write("many", many)
PY

declare -A sessions
# Stores both records, each under an account of its own, and the answers nginx and the constant server give.
store_records() {
  for size in $records; do
    read -r user token < <(sign_up "$size")
    sessions[$size]="$user $token"
    curl -sf -o /dev/null -X PUT -H "Authorization: Bearer $token" "$url/v1/data/Users/$user" --data-binary @"$work/$size.body"
    curl -sf -o "$work/www/$size.json" -H "Authorization: Bearer $token" "$url/v1/data/Users/$user"
  done
}
as() { read -r BENCH_USER BENCH_TOKEN <<<"${sessions[$1]}"; export BENCH_USER BENCH_TOKEN; }

start_server bytes "sqlite:$work/bytes.db" --io-threads "$threads" --cpus "$threads"
store_records
start_nginx "$work/www" "$threads"
declare -A cpu
echo "== CPU per request by the bytes served (servers on CPUs $server_cpus, $threads threads / workers; wrk on $wrk_cpus, $connections connections, ${duration}s runs, $rounds rounds)"
for size in $records; do
  constant_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  "${server_wrap[@]}" "$constant_exe" "$constant_port" "$work/www/$size.json" "$threads" >/dev/null &
  constant_pid=$!
  for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$constant_port/" && break; sleep 0.1; done
  as "$size"
  export BENCH_BODY_FILE="$work/$size.body"
  for _ in $(seq "$rounds"); do
    cpu[$size-get]+=" $(cpu_per_request "$server_pid" -s "$here/get.lua" "$url")"
    cpu[$size-nginx]+=" $(cpu_per_request "$nginx_pid" "$nginx_url/$size.json")"
    cpu[$size-constant]+=" $(cpu_per_request "$constant_pid" "http://127.0.0.1:$constant_port/")"
    cpu[$size-put]+=" $(cpu_per_request "$server_pid" -s "$here/put.lua" "$url")"
  done
  stop_constant
done
stop_nginx
stop_server
for size in $records; do
  bytes=$(stat -c %s "$work/www/$size.json")
  g=$(median "${cpu[$size-get]}") n=$(median "${cpu[$size-nginx]}") c=$(median "${cpu[$size-constant]}") p=$(median "${cpu[$size-put]}")
  printf '%-5s record, %7d bytes: GET %8.1f µs, nginx %6.1f µs (%s x), constant server %6.1f µs (%s x); PUT %8.1f µs\n' \
    "$size" "$bytes" "$g" "$n" "$(ratio "$g" "$n")" "$c" "$(ratio "$g" "$c")" "$p"
done
for size in $records; do
  [ "$size" = small ] && continue
  awk -v l="$size" -v gs="$(median "${cpu[small-get]}")" -v gb="$(median "${cpu[$size-get]}")" -v ps="$(median "${cpu[small-put]}")" \
    -v pb="$(median "${cpu[$size-put]}")" -v ns="$(median "${cpu[small-nginx]}")" -v nb="$(median "${cpu[$size-nginx]}")" \
    -v s="$(stat -c %s "$work/www/small.json")" -v b="$(stat -c %s "$work/www/$size.json")" 'BEGIN { kb = (b - s) / 1024
      printf "per KB beyond the small record, %-4s: GET %.2f µs, PUT %.2f µs, nginx %.2f µs\n", l, (gb - gs) / kb, (pb - ps) / kb, (nb - ns) / kb }'
done
summary_small="get-small-cpu-vs-nginx: $(ratio "$(median "${cpu[small-get]}")" "$(median "${cpu[small-nginx]}")") ($(median "${cpu[small-get]}") µs a GET; $(median "${cpu[small-nginx]}") µs nginx, $(median "${cpu[small-constant]}") µs the constant server)"
summary_big="get-100k-cpu-vs-nginx: $(ratio "$(median "${cpu[big-get]}")" "$(median "${cpu[big-nginx]}")") ($(median "${cpu[big-get]}") µs a GET; $(median "${cpu[big-nginx]}") µs nginx, $(median "${cpu[big-constant]}") µs the constant server)"

if [ -z "${BYTES_ONLY:-}" ]; then
  echo
  echo "== CPU per request of the small record by the rows in the tree (each count in a fresh database)"
  fill() {  # storage label, rows
    if [ "$1" = sqlite ]; then
      python3 - "$work/rows.db" "$2" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executemany("INSERT OR REPLACE INTO nodes(path, kind, leaf, written_at) VALUES(?, 0, ?, 1)",
               (("/Users/fill%07d/name" % i, '"Filler %d"' % i) for i in range(int(sys.argv[2]))))
db.commit()
PY
    else
      psql "$LUDO_TEST_PG_URL" -q -c "INSERT INTO nodes(path, kind, leaf, written_at) SELECT '/Users/fill' || lpad(i::text, 7, '0') || '/name', 0, '\"Filler ' || i || '\"', 1 FROM generate_series(0, $2 - 1) AS i ON CONFLICT DO NOTHING; ANALYZE nodes;"
    fi
  }
  for label in ${ROWS_STORAGES:-sqlite postgres}; do
    for n in "${row_counts[@]}"; do
      storage="sqlite:$work/rows.db"
      if [ "$label" = postgres ]; then
        storage=$LUDO_TEST_PG_URL
        psql "$LUDO_TEST_PG_URL" -q -c "DELETE FROM nodes WHERE path LIKE '/Users/fill%'" 2>/dev/null || true
      else
        rm -f "$work"/rows.db*
      fi
      # A socket thread polls for PostgreSQL's answers only when sized for 8 CPUs or more: both ways.
      variants=("")
      [ "$label" = postgres ] && variants=("--poll-microseconds 0" "--poll-microseconds 200")
      filled=""
      for variant in "${variants[@]}"; do
        # shellcheck disable=SC2086
        start_server rows "$storage" --io-threads "$threads" --cpus "$threads" $variant
        [ -n "$filled" ] || fill "$label" "$n"
        filled=yes
        read -r user token < <(sign_up "rows$n")
        export BENCH_USER=$user BENCH_TOKEN=$token BENCH_BODY_FILE="$work/small.body"
        curl -sf -o /dev/null -X PUT -H "Authorization: Bearer $token" "$url/v1/data/Users/$user" --data-binary @"$work/small.body"
        gets="" puts=""
        for _ in $(seq "$rounds"); do
          gets+=" $(cpu_per_request "$server_pid" -s "$here/get.lua" "$url")"
          puts+=" $(cpu_per_request "$server_pid" -s "$here/put.lua" "$url")"
        done
        stop_server
        printf '%-8s %8d rows%-24s GET %7.1f µs, PUT %7.1f µs\n' "$label" "$n" "${variant:+, $variant}" "$(median "$gets")" "$(median "$puts")"
      done
    done
  done
fi
echo
echo "$summary_small"
echo "$summary_big"
