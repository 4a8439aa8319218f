#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and UndefinedBehaviorSanitizer,
# starts the throwaway services the tests use and runs every test. Then, as CI does, it builds
# without sanitizers (which hide faults such as a freed object's reused address) to run every
# test again, against both storages, and under ThreadSanitizer to run the online and server tests. LUDO_QUICK=1 runs the first pass only. Arguments go to the first ctest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
jobs=$(nproc)
build="$top/build-test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUDO_SANITIZE=ON >/dev/null
cmake --build "$build"
services="$top/scripts/test-services.sh"
if [ -x "$services" ]; then
  # shellcheck source=/dev/null
  source "$services"
fi
(cd "$build" && ctest --output-on-failure --timeout 600 -j "$jobs" "$@")
[ "${LUDO_QUICK:-0}" = "1" ] && exit 0

echo "test: without sanitizers: every test again" >&2
plain="$top/build-plain"
cmake -S "$top" -B "$plain" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUDO_BENCH=OFF >/dev/null
cmake --build "$plain"
(cd "$plain" && ctest --output-on-failure --timeout 600 -j "$jobs" "$@")

echo "test: in a browser on a phone's screen, held to the desktop build just made" >&2
"$top/scripts/build-web.sh"
LUDO_SERVER_EXE="$plain/src/server/ludo-server" LUDO_EXE="$plain/src/app/ludo" "$top/scripts/test-web.sh"

echo "test: under ThreadSanitizer: the online and server tests" >&2
tsan="$top/build-tsan"
cmake -S "$top" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUDO_SANITIZE_THREAD=ON -DLUDO_BENCH=OFF >/dev/null
cmake --build "$tsan" --target online_client_tests server_tests
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
"$tsan/tests/online/online_client_tests"
"$tsan/tests/server/server_tests"
echo "test: the fuzz targets, built with clang, a few seconds each on their seeds" >&2
"$top/scripts/fuzz.sh" --smoke
