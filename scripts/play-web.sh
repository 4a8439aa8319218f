#!/usr/bin/env bash
# Builds the game for the browser (scripts/build-web.sh) and ludo-server, and serves the game
# on loopback from the API's own origin; open the address it prints (a phone-sized window:
# the browser's device toolbar). PORT (default 8080) is the port; Ctrl-C stops it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/build-web.sh"
"$top/scripts/install-deps.sh"
build="$top/build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target ludo-server
data="${XDG_DATA_HOME:-$HOME/.local/share}/ludo-web-server"
mkdir -p "$data"
key="$data/token-key"
[ -f "$key" ] || (umask 077 && head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$key")
port=${PORT:-8080}
echo "The game: http://127.0.0.1:$port/"
exec "$build/src/server/ludo-server" --port "$port" --storage "$data/ludo.db" --token-key-file "$key" \
  --web-root "$top/build-web/site"
