#!/usr/bin/env bash
# The tail of a small GET under many connections: ludo-server (SQLite, then PostgreSQL) beside
# nginx serving the same bytes as a static file, alternated run by run in one go, so both see
# the same machine. For each connection count, the median p99 of each and their ratio (goal: at
# most 5 x nginx's). The servers get SERVER_CPUS, wrk gets WRK_CPUS (taskset). With
# BEFORE_SERVER_EXE (another build of ludo-server, an older one say), that one runs in turn too,
# on the same database.
#   bench/server/tails.sh [seconds per run, default 20] [rounds, default 3] [connection counts, default "1000 10000"]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/bench/server"
duration=${1:-20}
rounds=${2:-3}
read -r -a counts <<<"${3:-1000 10000}"
build="$top/build-bench"
server_cpus=${SERVER_CPUS:-0-3}
wrk_cpus=${WRK_CPUS:-4-5}
cpus_in() { taskset -c "$1" nproc; }
io_threads=$(cpus_in "$server_cpus")
wrk_threads=$(cpus_in "$wrk_cpus")

# Each connection is a descriptor at both ends: the largest count needs that many and some.
need=$(( $(tr ' ' '\n' <<<"${counts[*]}" | sort -n | tail -1) + 1000 ))
ulimit -n "$(ulimit -Hn)"
if [ "$(ulimit -n)" -lt "$need" ]; then
  echo "tails: $need open files needed, this machine allows $(ulimit -Hn) (ulimit -Hn)" >&2
  exit 1
fi

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
cmake --build "$build" --target ludo-server >/dev/null
server_exe="$build/src/server/ludo-server"
# shellcheck disable=SC2034 # read by start_server
server_wrap=(taskset -c "$server_cpus")

if [ -z "${LUDO_TEST_PG_URL:-}" ]; then
  # shellcheck source=/dev/null
  source "$top/scripts/test-services.sh"
fi
work=$(mktemp -d)
chmod 755 "$work"
mkdir -p "$work/www"
# shellcheck source=server_process.sh
source "$here/server_process.sh"
# shellcheck disable=SC2034 # read by start_nginx
nginx_wrap=(taskset -c "$server_cpus")
# shellcheck source=nginx.sh
source "$here/nginx.sh"
before_pid=""
cleanup_tails() {
  stop_server
  if [ -n "$before_pid" ]; then kill -TERM "$before_pid" 2>/dev/null || true; wait "$before_pid" 2>/dev/null || true; fi
  stop_nginx
  rm -rf "$work"
}
trap 'cleanup_tails; _ludo_on_exit 2>/dev/null || true' EXIT

LUDO_TOKEN_KEY=$(head -c 48 /dev/urandom | base64 | tr -d '\n')
export LUDO_TOKEN_KEY

start_nginx "$work/www" "$io_threads" "$need"

# One wrk run: "<requests/s> <p99 ms> <max ms> <errors>".
wrk_run() {  # connections, then wrk's own arguments
  local connections=$1
  shift
  taskset -c "$wrk_cpus" wrk -t"$wrk_threads" -c"$connections" -d"${duration}s" --timeout 30s --latency "$@" >"$work/wrk.log" 2>&1 || true
  python3 - "$work/wrk.log" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
def ms(v):
    m = re.match(r"([\d.]+)(us|ms|s|m)$", v)
    return float(m.group(1)) * {"us": 0.001, "ms": 1, "s": 1000, "m": 60000}[m.group(2)]
p99 = re.search(r"^\s+99%\s+(\S+)", text, re.M)
mx = re.search(r"^\s+Latency\s+\S+\s+\S+\s+(\S+)", text, re.M)
rps = re.search(r"Requests/sec:\s+([\d.]+)", text)
errors = sum(int(n) for n in re.findall(r"(?:connect|read|write|timeout) (\d+)", text))
errors += sum(int(n) for n in re.findall(r"Non-2xx or 3xx responses: (\d+)", text))
if not (p99 and mx and rps):
    print("0 0 0 -1")
else:
    print(rps.group(1), "%.2f" % ms(p99.group(1)), "%.2f" % ms(mx.group(1)), errors)
PY
}
median() { tr ' ' '\n' <<<"$*" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A p99s
echo "== tails: a small GET, ludo-server beside nginx ($io_threads socket threads / workers on cpus $server_cpus, wrk $wrk_threads threads on cpus $wrk_cpus, ${duration}s runs)"
for label in sqlite postgres; do
  storage="sqlite:$work/tails.db"
  [ "$label" = postgres ] && storage=$LUDO_TEST_PG_URL
  before_pid=""
  if [ -n "${BEFORE_SERVER_EXE:-}" ]; then
    server_exe_now=$server_exe
    server_exe=$BEFORE_SERVER_EXE
    start_server "$label-before" "$storage" --io-threads "$io_threads" --max-connections-per-address 100000
    before_pid=$server_pid before_url=$url
    server_exe=$server_exe_now
  fi
  start_server "$label" "$storage" --io-threads "$io_threads" --max-connections-per-address 100000
  read -r user token < <(curl -sf -X POST "$url/v1/accounts/signup" -H 'Content-Type: application/json' \
    -d "{\"email\":\"tails-$label-$RANDOM$RANDOM@example.com\",\"password\":\"bench-password-1\"}" |
    python3 -c 'import json,sys; d=json.load(sys.stdin); print(d["user"]["id"], d["idToken"])')
  curl -sf -X PUT -H "Authorization: Bearer $token" "$url/v1/data/Users/$user" -d '{"name":"Bench","coin":"10000"}' >/dev/null
  curl -sf -o "$work/www/record.json" -H "Authorization: Bearer $token" "$url/v1/data/Users/$user"
  export BENCH_USER=$user BENCH_TOKEN=$token
  for c in "${counts[@]}"; do
    for round in $(seq "$rounds"); do
      for who in nginx server ${before_pid:+before}; do
        if [ "$who" = nginx ]; then
          read -r rps p99 max errors < <(wrk_run "$c" "http://127.0.0.1:$nginx_port/record.json")
        elif [ "$who" = before ]; then
          read -r rps p99 max errors < <(wrk_run "$c" -s "$here/get.lua" "$before_url")
        else
          read -r rps p99 max errors < <(wrk_run "$c" -s "$here/get.lua" "$url")
        fi
        printf '  %-8s %-6s %6d connections, round %d: %9.0f/s  p99 %9.2f ms  max %9.2f ms  errors %s\n' \
          "$label" "$who" "$c" "$round" "$rps" "$p99" "$max" "$errors"
        p99s[$label-$c-$who]="${p99s[$label-$c-$who]:-} $p99"
      done
    done
  done
  stop_server
  if [ -n "$before_pid" ]; then kill -TERM "$before_pid" 2>/dev/null || true; wait "$before_pid" 2>/dev/null || true; fi
done

echo
echo "== median p99 over $rounds rounds, ratio to nginx's (goal <= 5)"
for label in sqlite postgres; do
  for c in "${counts[@]}"; do
    s=$(median ${p99s[$label-$c-server]})
    n=$(median ${p99s[$label-$c-nginx]})
    awk -v l="$label" -v c="$c" -v s="$s" -v n="$n" \
      'BEGIN { printf "%-8s %6d connections: ludo-server p99 %9.2f ms, nginx %9.2f ms, ratio %6.2f\n", l, c, s, n, s / n }'
    if [ -n "${BEFORE_SERVER_EXE:-}" ]; then
      b=$(median ${p99s[$label-$c-before]})
      awk -v b="$b" -v n="$n" 'BEGIN { printf "                     the server before: p99 %9.2f ms, ratio %6.2f\n", b, b / n }'
    fi
  done
done
