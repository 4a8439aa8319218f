# Sourced by the web scripts: what Debian's emscripten 3.1.6 needs from its environment.
# Its tools are node programs that find acorn and friends only among Debian's node modules.
export NODE_PATH=/usr/share/nodejs
# Node 20's global fetch makes the 3.1.6 loader and libsodium's configure take the wrong path.
export NODE_OPTIONS=--no-experimental-fetch
# Debian freezes emscripten's cache in /usr/share; builds write nothing there.
export EM_FROZEN_CACHE=1
