#!/usr/bin/env bash
# Installs what is missing, starts the throwaway services the tests use and runs every test in
# three builds side by side: under AddressSanitizer and UndefinedBehaviorSanitizer; without
# sanitizers (which hide faults such as a freed object's reused address), against both storages
# as the first, then the browser build's tests against it; and under ThreadSanitizer for the
# online and server tests, then the fuzz targets built with clang. Each build holds what
# its tests run and no benchmarks. The compiles yield to the tests (they run at the niceness
# LUDO_BUILD_NICE, default 10), so a test's waits are not stretched by a build beside it. Each
# build's output is shown once it is done.
#
# LUDO_QUICK=1 runs the first build only, its output as it comes. Arguments go to its ctest.
# Compiles go through ccache when it is installed, its cache outside the clone (CCACHE_DIR,
# default ~/.cache/ludo-ccache), so that runs on one machine share it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"

launcher=()
ccache_launcher=""
if command -v ccache >/dev/null; then
  ccache_launcher=ccache
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ludo-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top}
  # Debug information names the clone's folder, which ccache would otherwise hash: with the
  # folder mapped away, a clone elsewhere (as CI makes for each run) finds the objects too.
  prefix_map="-fdebug-prefix-map=$top=."
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
    "-DCMAKE_C_FLAGS=${CFLAGS:-} $prefix_map" "-DCMAKE_CXX_FLAGS=${CXXFLAGS:-} $prefix_map")
fi

quick=${LUDO_QUICK:-0}
builds=3
[ "$quick" = "1" ] && builds=1
# A sanitized compile of a server file takes about 1.5 GiB; the builds share the machine.
compile_jobs=$("$top/scripts/parallel-jobs.sh" 1.5 "$builds")
# Most tests wait on servers, clients and timers more than they compute: two a core, and no
# more than 8 a build, which keeps the PostgreSQL connections of all three well inside its cap.
test_jobs=$("$top/scripts/parallel-jobs.sh" 0.5 1 2)
[ "$test_jobs" -le 8 ] || test_jobs=8

services="$top/scripts/test-services.sh"
if [ -x "$services" ]; then
  # shellcheck source=/dev/null
  source "$services"
fi

configure() {  # build directory, then cmake's settings
  local dir=$1
  shift
  cmake -S "$top" -B "$dir" -G Ninja -DLUDO_BENCH=OFF -DLUDO_FUZZ=OFF "${launcher[@]}" "$@" >/dev/null
}

compile() {  # build directory, then the targets (all when none)
  local dir=$1
  shift
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  nice -n "${LUDO_BUILD_NICE:-10}" cmake --build "$dir" -j "$compile_jobs" "${targets[@]}"
}

run_ctest() {  # build directory, then ctest's arguments
  local dir=$1 status=0
  shift
  (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$test_jobs" "$@") || status=$?
  "$top/scripts/skipped-tests.sh" "$dir"
  return $status
}

# One gtest program's tests, split among test_jobs processes at once; shown in order.
run_sharded() {
  local binary=$1 status=0 i
  local out
  out=$(mktemp -d)
  local pids=()
  for ((i = 0; i < test_jobs; i++)); do
    GTEST_TOTAL_SHARDS=$test_jobs GTEST_SHARD_INDEX=$i "$binary" >"$out/$i.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "$out/$i.log"
  done
  rm -rf "$out"
  [ $status -eq 0 ] || echo "test: $(basename "$binary") failed" >&2
  return $status
}

sanitized() {
  local dir="$top/build-test"
  configure "$dir" -DCMAKE_BUILD_TYPE=Debug -DLUDO_SANITIZE=ON
  compile "$dir"
  run_ctest "$dir" "$@"
}

plain() {
  local dir="$top/build-plain" status=0
  configure "$dir" -DCMAKE_BUILD_TYPE=Release
  compile "$dir"
  run_ctest "$dir" || status=1
  browser "$dir" || status=1
  return $status
}

# The game built for the browser, held in headless Chromium to the desktop build just made.
browser() {
  local desktop=$1
  echo "test: in a browser on a phone's screen, held to the desktop build" >&2
  nice -n "${LUDO_BUILD_NICE:-10}" "$top/scripts/build-web.sh"
  LUDO_SERVER_EXE="$desktop/src/server/ludo-server" LUDO_EXE="$desktop/src/app/ludo" "$top/scripts/test-web.sh"
}

threads() {
  local dir="$top/build-tsan"
  # -O1, as ThreadSanitizer's own advice has it: a fifth less compile time than -O2. At -O1
  # GCC 12 takes an engaged std::optional's value for uninitialised, which -O2 sees through.
  local flags="-O1 -g -DNDEBUG -Wno-maybe-uninitialized"
  configure "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" -DLUDO_SANITIZE_THREAD=ON
  compile "$dir" online_client_tests server_tests
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
  local status=0
  run_sharded "$dir/tests/online/online_client_tests" || status=1
  run_sharded "$dir/tests/server/server_tests" || status=1
  echo "test: the fuzz targets, built with clang, a few seconds each on their seeds" >&2
  # CMake takes its compiler launcher from these when the fuzz build's own configure names none.
  CMAKE_C_COMPILER_LAUNCHER=$ccache_launcher CMAKE_CXX_COMPILER_LAUNCHER=$ccache_launcher \
    LUDO_JOBS=$compile_jobs nice -n "${LUDO_BUILD_NICE:-10}" "$top/scripts/fuzz.sh" --smoke || status=1
  return $status
}

if [ "$quick" = "1" ]; then
  sanitized "$@"
  exit
fi

logs="$top/build-logs"
mkdir -p "$logs"
passes=(sanitized plain threads)
declare -A pid
for pass in "${passes[@]}"; do
  echo "test: $pass: building and testing (output in $logs/$pass.log, shown when done)" >&2
  rm -f "$logs/$pass.seconds"
  (
    trap 'echo $((SECONDS - begun)) >"$logs/$pass.seconds"' EXIT
    begun=$SECONDS
    if [ "$pass" = sanitized ]; then sanitized "$@"; else "$pass"; fi
  ) >"$logs/$pass.log" 2>&1 &
  pid[$pass]=$!
done

failed=()
declare -A outcome
for pass in "${passes[@]}"; do
  if wait "${pid[$pass]}"; then result=passed; else result=FAILED; failed+=("$pass"); fi
  outcome[$pass]="$result in $(cat "$logs/$pass.seconds" 2>/dev/null || echo "?") s"
  echo "test: ==== $pass: ${outcome[$pass]} ====" >&2
  cat "$logs/$pass.log"
done
for pass in "${passes[@]}"; do echo "test: $pass: ${outcome[$pass]}" >&2; done
# One closing line over every build: ctest's summaries and the skips it ran into, and the
# sharded programs' own counts (ctest's logs hold gtest's counts only of failed tests).
awk '
  FILENAME ~ /threads[.]log$/ && /^\[  PASSED  \] [0-9]+ tests?[.]$/ { total += $4 }
  FILENAME ~ /threads[.]log$/ && /^\[  FAILED  \] [0-9]+ tests?, listed below:$/ { failed += $4; total += $4 }
  FILENAME ~ /threads[.]log$/ && /^\[  SKIPPED \] [0-9]+ tests?, listed below:$/ { skipped += $4; total += $4 }
  / tests passed, [0-9]+ tests failed out of [0-9]+$/ { failed += $4; total += $9 }
  FILENAME ~ /plain[.]log$/ && /^# pass [0-9]+$/ { total += $3 }
  FILENAME ~ /plain[.]log$/ && /^# fail [0-9]+$/ { failed += $3; total += $3 }
  FILENAME !~ /threads[.]log$/ && /^skipped: / { skipped++ }
  END { printf "test: %d passed, %d failed, %d skipped\n", total - failed - skipped, failed, skipped }
' "$logs/sanitized.log" "$logs/plain.log" "$logs/threads.log" >&2
[ ${#failed[@]} -eq 0 ] || { echo "test: failed: ${failed[*]}" >&2; exit 1; }
