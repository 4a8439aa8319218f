#!/usr/bin/env bash
# Draws the web app's icons with the game itself: its scripted mode takes a screenshot of a
# four-player match as it starts, and ImageMagick cuts the board out of it and scales it.
# Usage: web/icons/make.sh [path/to/ludo]   (writes icon-192.png, icon-512.png, maskable-512.png here)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ludo=${1:-$here/../../build/src/app/ludo}
"$here/../../scripts/install-deps.sh" "$here/../../scripts/packages-web.txt"
# ImageMagick's own, by path: another `convert` may come first on PATH.
convert=/usr/bin/convert
[ -x "$ludo" ] || { echo "make.sh: no game at $ludo; build it or name it" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/data"
"$ludo" --headless --network off --data-dir "$work/data" --script - >/dev/null <<SCRIPT
tap offlineButton
tap FourPlayersButton
wait 0.5
screenshot $work/match.png
SCRIPT

# The board's frame on the 720x1280 canvas; the background colour is the game's (and the manifest's).
board=668x668+26+246
background='#182038'
frame='#463C32'
for corner in 26,246 693,246 26,913 693,913; do
  colour=$("$convert" "$work/match.png" -format "%[hex:p{$corner}]" info:)
  [ "#${colour:0:6}" = "$frame" ] || { echo "make.sh: the board is no longer at $board (pixel $corner is #$colour)" >&2; exit 1; }
done

# Without dates or other chunks that change from run to run, so the same drawing gives the same files.
# png OUT ARGS...
png() {
  local out=$1
  shift
  "$convert" "$work/match.png" -crop "$board" +repage "$@" -strip -define png:exclude-chunks=date,time "$here/$out"
}
png icon-192.png -resize 192x192
png icon-512.png -resize 512x512
# A maskable icon is cut to any shape down to a circle of 80% of its width: the board at 70%
# keeps every token inside that circle.
png maskable-512.png -resize 358x358 -background "$background" -gravity center -extent 512x512
echo "icons written to $here"
