#!/usr/bin/env bash
# ludo-server serving the game's site (--web-root) under wrk on loopback, beside nginx serving
# the same files from the same folder (as many worker processes as the server has socket
# threads, sendfile on: bench/server/nginx.sh), measured right after each of the server's runs:
#   the page (2 KiB, index.html), the game's code (1.5 MiB, as ludo.wasm), and the code
#   precompressed (its .br sibling, 512 KiB), in requests per second and p99.
#   bench/server/site.sh [seconds per run, default 5]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
here="$top/bench/server"
duration=${1:-5}
build="$top/build-bench"
connections=32
cores=$(nproc)
io_threads=$((cores / 2 > 2 ? cores / 2 : 2))

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_TESTS=OFF >/dev/null
cmake --build "$build" --target ludo-server >/dev/null
server_exe="$build/src/server/ludo-server"

work=$(mktemp -d)
chmod 755 "$work"
# shellcheck source=server_process.sh
source "$here/server_process.sh"
# shellcheck source=nginx.sh
source "$here/nginx.sh"
cleanup_bench() {
  stop_server
  stop_nginx
  rm -rf "$work"
}
trap cleanup_bench EXIT
LUDO_TOKEN_KEY=$(head -c 48 /dev/urandom | base64 | tr -d '\n')
export LUDO_TOKEN_KEY

# The site: random bytes, so nothing in the path compresses them by chance.
site="$work/site"
mkdir -p "$site"
head -c 2048 /dev/urandom | base64 -w 100 | head -c 2048 >"$site/index.html"
head -c $((1536 * 1024)) /dev/urandom >"$site/ludo.wasm"
head -c $((512 * 1024)) /dev/urandom >"$site/ludo.wasm.br"
touch -d '+2 seconds' "$site/ludo.wasm.br"

ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }
wrk_run() {  # url, extra wrk args...; prints "requests/s p99"
  local target=$1
  shift
  wrk -t4 -c"$connections" -d"${duration}s" --latency "$@" "$target" >"$work/wrk.log"
  grep -E 'Non-2xx|Socket errors' "$work/wrk.log" | sed "s|^|  ($target) |" >&2 || true
  echo "$(awk '/Requests\/sec/ {print $2}' "$work/wrk.log") $(awk '$1 == "99%" {print $2}' "$work/wrk.log")"
}

start_nginx "$site" "$io_threads"

start_server site "sqlite:$work/site.db" --io-threads "$io_threads" --web-root "$site"
for _ in $(seq 50); do curl -sf -o /dev/null "$url/index.html" && break; sleep 0.1; done

echo "== the site from ludo-server --web-root and from nginx ($connections connections, $io_threads socket threads / workers)"
printf '%-34s %14s %10s %14s %10s %8s\n' "file" "server req/s" "p99" "nginx req/s" "p99" "ratio"
# Each file from the server, then from nginx right after; the compressed one as each serves it:
# the server picks the sibling by Accept-Encoding, nginx is asked for the sibling by name.
for row in "index.html (2 KiB)|/index.html||/index.html" \
           "ludo.wasm (1.5 MiB)|/ludo.wasm||/ludo.wasm" \
           "ludo.wasm, brotli (512 KiB)|/ludo.wasm|Accept-Encoding: br|/ludo.wasm.br"; do
  IFS='|' read -r name path header nginxPath <<<"$row"
  if [ -n "$header" ]; then
    read -r served servedP99 < <(wrk_run "$url$path" -H "$header")
  else
    read -r served servedP99 < <(wrk_run "$url$path")
  fi
  read -r anchor anchorP99 < <(wrk_run "http://127.0.0.1:$nginx_port$nginxPath")
  printf '%-34s %14s %10s %14s %10s %8s\n' "$name" "$served" "$servedP99" "$anchor" "$anchorP99" "$(ratio "$served" "$anchor")"
done
