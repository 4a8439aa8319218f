#!/usr/bin/env bash
# Builds the game, ludo-server and the tests for 64-bit ARM (the phones' processor) with Debian's
# cross compiler and arm64 libraries, under AddressSanitizer and UndefinedBehaviorSanitizer as
# scripts/test.sh does, and runs every test under qemu user emulation. Arguments go to ctest.
# Not part of CI's run: installing the arm64 libraries and the emulated run take several minutes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

"$top/scripts/install-deps.sh"
dpkg --print-foreign-architectures | grep -qx arm64 || $sudo dpkg --add-architecture arm64
"$top/scripts/install-deps.sh" "$top/scripts/packages-arm64.txt"

# Tests start the game, the server and a window fixture as child processes (some through a
# shell), so the kernel itself has to hand arm64 programs to qemu.
binfmt=/proc/sys/fs/binfmt_misc
aarch64_magic='7f454c460201010000000000000000000200b700'
if ! grep -qs "magic $aarch64_magic" "$binfmt"/*; then
  [ -e "$binfmt/register" ] || $sudo mount -t binfmt_misc binfmt_misc "$binfmt"
  printf '%s' ':qemu-aarch64:M::\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-aarch64:' \
    | $sudo tee "$binfmt/register" >/dev/null
fi

# LeakSanitizer cannot stop the threads of an emulated process; the other checks all work.
export ASAN_OPTIONS=detect_leaks=0
# Mesa's llvmpipe writes its JIT code where AddressSanitizer keeps no shadow under qemu;
# softpipe draws the same OpenGL without a JIT.
export GALLIUM_DRIVER=softpipe

build="$top/build-arm64"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/aarch64-linux-gnu.cmake" \
  -DCMAKE_BUILD_TYPE=Debug -DLUDO_SANITIZE=ON -DLUDO_BENCH=OFF >/dev/null
cmake --build "$build"
services="$top/scripts/test-services.sh"
if [ -x "$services" ]; then
  # shellcheck source=/dev/null
  source "$services"
fi
cd "$build"
ctest --output-on-failure --timeout 600 -j "$(nproc)" "$@"
