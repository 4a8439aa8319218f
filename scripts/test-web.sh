#!/usr/bin/env bash
# Runs the browser tests (web/tests/, node's own test runner) in headless Chromium: installs what
# they need (scripts/packages-web.txt, the npm packages pinned in web/package-lock.json), builds
# ludo-server into build-plain/ as scripts/test.sh does unless LUDO_SERVER_EXE names one, and
# runs them. Arguments replace the folder given to `node --test` (a test file, say).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" "$top/scripts/packages-web.txt"
if ! command -v npm >/dev/null; then
  "$top/scripts/install-deps.sh" <(echo npm)
fi
(cd "$top/web" && npm ci --no-audit --no-fund --loglevel=error)
if [ -z "${LUDO_SERVER_EXE:-}" ]; then
  plain="$top/build-plain"
  cmake -S "$top" -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_BENCH=OFF >/dev/null
  cmake --build "$plain" --target ludo-server
  export LUDO_SERVER_EXE="$plain/src/server/ludo-server"
fi
cd "$top"
if [ $# -eq 0 ]; then set -- web/tests/; fi
node --test "$@"
