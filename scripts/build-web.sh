#!/usr/bin/env bash
# Builds the game for the browser into build-web/site/ (installs what is missing). The C
# libraries are built once, from Debian's sources, into a cache folder outside the clone
# (${XDG_CACHE_HOME:-~/.cache}/ludo-web/deps-KEY, KEY naming the recipe and the compiler) and
# reused while it stands; LUDO_WEB_DEPS names another folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" "$top/scripts/packages-web.txt"
. "$top/scripts/web/env.sh"

key=$(cat "$top/scripts/web/deps.sh" "$top/scripts/web/env.sh" <(emcc --version | head -n1) | sha256sum | cut -c1-12)
deps=${LUDO_WEB_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/ludo-web/deps-$key}
if [ ! -f "$deps/.complete" ]; then
  echo "Building the libraries for WebAssembly into $deps (once; several minutes)"
  "$top/scripts/web/deps.sh" "$deps"
fi

build=$top/build-web/cmake
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_WEB_PREFIX="$deps" \
  -DLUDO_SERVER=OFF -DLUDO_TESTS=OFF -DLUDO_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target ludo -j"${LUDO_WEB_JOBS:-6}"

# The site: each file of the program named by its content, so that browsers and the service
# worker may keep it for good; index.html names this version's.
site=$top/build-web/site
rm -rf "$site"
mkdir -p "$site"
program=$build/src/app
files="{"
for name in ludo.js ludo.wasm ludo.data ludo.worker.js; do
  [ -f "$program/$name" ] || continue
  hash=$(sha256sum "$program/$name" | cut -c1-10)
  hashed=${name%%.*}.$hash.${name#*.}
  cp "$program/$name" "$site/$hashed"
  files+="\"$name\": \"$hashed\", "
done
files="${files%, }}"
python3 - "$top/web/shell.html" "$site/index.html" "$files" <<'PY'
import sys
shell, out, files = sys.argv[1:]
open(out, 'w').write(open(shell).read().replace('@LUDO_FILES@', files))
PY
# The manifest, its icons and the service worker, which lists every file above.
node "$top/web/precache.mjs" "$site"
# Precompressed beside each file, for a server that sends them to clients that accept them.
node "$top/web/compress.mjs" "$site"
echo "The game for the browser is in $site"
