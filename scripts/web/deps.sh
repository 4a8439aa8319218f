#!/usr/bin/env bash
# Builds the game's C libraries for WebAssembly from Debian's source packages into PREFIX
# (static, with threads), once: a PREFIX holding a finished build is left as it is, and a
# build cut short goes on from the last library it finished.
#   scripts/web/deps.sh PREFIX
# Debian's emscripten can use none of its own "ports" (its cache is frozen), so SDL2, SDL2_ttf,
# FreeType, HarfBuzz, zlib, libpng, SQLite and libsodium are made here with emcmake / emconfigure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
[ -f "$prefix/.complete" ] && exit 0
. "$here/env.sh"
jobs=${LUDO_WEB_JOBS:-6}
work=$prefix/.work
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src"
done_with() { touch "$prefix/.built-$1"; echo "built $1"; }
built() { [ -f "$prefix/.built-$1" ]; }

# A private apt configuration that adds the source side of the machine's own package sources,
# so nothing in /etc/apt changes.
sources=$work/apt/sources.list
: >"$sources"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$sources"
done
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$work/apt/$(basename "$f")"
done
cat >"$work/apt/apt.conf" <<CONF
Dir::Etc::SourceList "$sources";
Dir::Etc::SourceParts "$work/apt";
Dir::State::Lists "$work/apt/lists";
Dir::Cache "$work/apt/cache";
APT::Sandbox::User "$(id -un)";
CONF
export APT_CONFIG=$work/apt/apt.conf
if ! built sources; then
  apt-get update -qq
  packages=(libsdl2 freetype harfbuzz libsdl2-ttf zlib libpng1.6 sqlite3 libsodium)
  (cd "$work/src" && apt-get source -qq "${packages[@]}" >/dev/null)
  done_with sources
fi
src() { find "$work/src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -n1; }

flags="-O2 -pthread"
export CFLAGS="$flags" CXXFLAGS="$flags" LDFLAGS="-pthread"
cmake_lib() { # NAME SOURCE_DIR OPTIONS...
  local name=$1 dir=$2; shift 2
  built "$name" && return 0
  emcmake cmake -S "$dir" -B "$work/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >"$work/$name.log" 2>&1 || { tail -40 "$work/$name.log"; exit 1; }
  cmake --build "$work/build/$name" -j"$jobs" >>"$work/$name.log" 2>&1 || { tail -40 "$work/$name.log"; exit 1; }
  cmake --install "$work/build/$name" >>"$work/$name.log" 2>&1
  done_with "$name"
}

cmake_lib SDL2 "$(src libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=ON
# zlib, FreeType's (its compressed fonts) and libpng's: one copy, where FreeType would
# otherwise compile its own under the same names.
if ! built zlib; then
  (cd "$(src zlib)" && emconfigure ./configure --static --prefix="$prefix" >"$work/zlib.log" 2>&1 \
    && emmake make -j"$jobs" libz.a >>"$work/zlib.log" 2>&1 && emmake make install >>"$work/zlib.log" 2>&1) \
    || { tail -40 "$work/zlib.log"; exit 1; }
  done_with zlib
fi
cmake_lib freetype "$(src freetype)" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
  -DZLIB_ROOT="$prefix" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON
# HarfBuzz places the glyphs of a line (its kerning) as on the desktop, whose SDL_ttf has it:
# without it the page's text would stand a pixel apart here and there. Its one-file build.
if ! built harfbuzz; then
  hb=$(src harfbuzz)
  mkdir -p "$prefix/lib" "$prefix/include/harfbuzz" "$work/build/harfbuzz"
  em++ $flags -std=c++17 -DHAVE_FREETYPE=1 -DHB_NO_MT=0 -I"$prefix/include/freetype2" \
    -c "$hb/src/harfbuzz.cc" -o "$work/build/harfbuzz/harfbuzz.o"
  emar rcs "$prefix/lib/libharfbuzz.a" "$work/build/harfbuzz/harfbuzz.o"
  cp "$hb"/src/hb.h "$hb"/src/hb-*.h "$prefix/include/harfbuzz/"
  done_with harfbuzz
fi
cmake_lib SDL2_ttf "$(src libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF
# libpng, for the screenshots the game writes; the processor-specific filters are the
# desktop's, the browser takes the portable ones.
cmake_lib libpng "$(src libpng1.6)" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_ROOT="$prefix"

# SQLite: the amalgamation made from Debian's source tree, compiled as the game wants it.
if ! built sqlite3; then
sqlite=$(src sqlite3)
mkdir -p "$work/build/sqlite3"
(cd "$work/build/sqlite3" && "$sqlite/configure" --disable-tcl >"$work/sqlite3.log" 2>&1 \
  && make sqlite3.c >>"$work/sqlite3.log" 2>&1) || { tail -40 "$work/sqlite3.log"; exit 1; }
emcc $flags -DSQLITE_DQS=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=1 \
  -c "$work/build/sqlite3/sqlite3.c" -o "$work/build/sqlite3/sqlite3.o"
mkdir -p "$prefix/lib" "$prefix/include"
emar rcs "$prefix/lib/libsqlite3.a" "$work/build/sqlite3/sqlite3.o"
cp "$work/build/sqlite3/sqlite3.h" "$prefix/include/"
done_with sqlite3
fi

if ! built libsodium; then
sodium=$(src libsodium)
# Debian's source tree carries no generated configure script.
(cd "$sodium" && autoreconf -fi >"$work/sodium.log" 2>&1 && emconfigure ./configure --prefix="$prefix" --disable-shared --enable-static \
  --disable-ssp --disable-asm --without-pthreads >>"$work/sodium.log" 2>&1 \
  && emmake make -j"$jobs" >>"$work/sodium.log" 2>&1 && emmake make install >>"$work/sodium.log" 2>&1) \
  || { tail -40 "$work/sodium.log"; exit 1; }
done_with libsodium
fi

rm -rf "$work/src" "$work/build" "$work/apt"
touch "$prefix/.complete"
