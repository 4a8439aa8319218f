#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the whole build under ASan and UBSan) and runs each
# for SECONDS (default 600) on its corpus in build-fuzz/corpus/ and the seeds in fuzz/seeds/. Crashes land in
# build-fuzz/findings/. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# scripts/fuzz.sh --smoke builds everything the fuzz build holds and runs each target for a few
# seconds on its seeds (their ctest): the check that clang still compiles the project.
# LUDO_JOBS bounds the build's parallel compiles.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build="$top/build-fuzz"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUDO_TESTS=OFF -DLUDO_BENCH=OFF -DLUDO_FUZZ=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" >/dev/null
jobs=()
[ -z "${LUDO_JOBS:-}" ] || jobs=(-j "$LUDO_JOBS")
if [ "${1:-}" = "--smoke" ]; then
  cmake --build "$build" "${jobs[@]}"
  (cd "$build" && ctest --output-on-failure -L fuzz)
  exit 0
fi
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_reply_decoder fuzz_sign_in_text fuzz_argon2id_string)
cmake --build "$build" "${jobs[@]}" --target "${targets[@]}"
status=0
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target" "$build/findings/$target"
  echo "fuzz: $target for $seconds s" >&2
  # Whole lengths from the start: the texts past a field's 256 characters matter most.
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -len_control=0 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" "$build/corpus/$target" "$top/fuzz/seeds/$target" || status=$?
done
exit $status
