#!/usr/bin/env bash
# Puts into android/deps what the Android build compiles besides the game: the sources of SDL2,
# SDL2_ttf, SDL2_image, nlohmann/json, cpp-httplib and SQLite, libsodium built by
# its own Android script, and the game's two font faces as assets. Needs git, curl, unzip,
# make and ANDROID_NDK_HOME (the NDK that app/build.gradle names). Run it again to update.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deps="$here/deps"
mkdir -p "$deps"
: "${ANDROID_NDK_HOME:?set ANDROID_NDK_HOME to the NDK (e.g. \$ANDROID_HOME/ndk/26.3.11579264)}"

# A git checkout of one tag, with the submodules that carry the vendored libraries.
checkout() {
  local name=$1 url=$2 tag=$3
  if [ ! -d "$deps/$name/.git" ]; then
    git clone --quiet --depth 1 --branch "$tag" --recurse-submodules --shallow-submodules "$url" "$deps/$name"
  fi
  git -C "$deps/$name" fetch --quiet --depth 1 origin tag "$tag"
  git -C "$deps/$name" checkout --quiet "$tag"
  git -C "$deps/$name" submodule update --quiet --init --recursive --depth 1
}

checkout SDL        https://github.com/libsdl-org/SDL.git        release-2.32.10
checkout SDL_ttf    https://github.com/libsdl-org/SDL_ttf.git    release-2.22.0
checkout SDL_image  https://github.com/libsdl-org/SDL_image.git  release-2.8.2
checkout json       https://github.com/nlohmann/json.git         v3.11.3
# The same version as Debian's libcpp-httplib-dev, which the desktop build compiles against.
checkout cpp-httplib https://github.com/yhirose/cpp-httplib.git  v0.11.4
# The command line's library, header-only, as Debian's libcli11-dev.
checkout CLI11      https://github.com/CLIUtils/CLI11.git        v2.1.2

if [ ! -f "$deps/sqlite/sqlite3.c" ]; then
  curl -fsSL -o "$deps/sqlite.zip" https://www.sqlite.org/2024/sqlite-amalgamation-3450100.zip
  unzip -q -o "$deps/sqlite.zip" -d "$deps"
  rm -rf "$deps/sqlite" && mv "$deps/sqlite-amalgamation-3450100" "$deps/sqlite" && rm "$deps/sqlite.zip"
fi

sodium="$deps/libsodium"
if [ ! -f "$sodium/libsodium-android-armv8-a+crypto/lib/libsodium.a" ]; then
  curl -fsSL -o "$deps/libsodium.tar.gz" https://download.libsodium.org/libsodium/releases/libsodium-1.0.20.tar.gz
  rm -rf "$sodium" && mkdir -p "$sodium"
  tar -xzf "$deps/libsodium.tar.gz" -C "$sodium" --strip-components=1 && rm "$deps/libsodium.tar.gz"
  (cd "$sodium" && ./dist-build/android-armv8-a.sh)
fi

# The desktop reads the faces from fonts-dejavu-core and fonts-noto-core; on the device they are assets.
mkdir -p "$deps/assets/fonts"
for face in DejaVuSans.ttf DejaVuSans-Bold.ttf; do
  cp /usr/share/fonts/truetype/dejavu/$face "$deps/assets/fonts/$face"
done
for face in NotoSansBengali-Regular.ttf NotoSansBengali-Bold.ttf; do
  cp /usr/share/fonts/truetype/noto/$face "$deps/assets/fonts/$face"
done
echo "android/deps is ready"
