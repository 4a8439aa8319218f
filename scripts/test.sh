#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and UndefinedBehaviorSanitizer,
# starts the throwaway services the tests use and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build="$top/build-test"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUDO_SANITIZE=ON >/dev/null
cmake --build "$build"
services="$top/scripts/test-services.sh"
if [ -x "$services" ]; then
  # shellcheck source=/dev/null
  source "$services"
fi
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
