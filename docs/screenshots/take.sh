#!/usr/bin/env bash
# Takes the screenshots in this folder with the game's scripted mode, headless.
# Usage: docs/screenshots/take.sh [path/to/ludo]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ludo=${1:-$here/../../build/src/app/ludo}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot NAME NETWORK: runs the script on standard input in a fresh data directory.
shot() {
  local name=$1 network=$2
  mkdir -p "$work/$name"
  sed "s|@OUT@|$here|g" >"$work/$name/script"
  "$ludo" --headless --network "$network" --data-dir "$work/$name/data" --script "$work/$name/script" >/dev/null
}

shot menus on <<'SCRIPT'
wait 0.2
screenshot @OUT@/start-screen.png
tap offlineButton
screenshot @OUT@/main-menu.png
SCRIPT

shot no-internet off <<'SCRIPT'
tap onlineButton
wait 0.2
screenshot @OUT@/no-internet.png
SCRIPT

shot sign-in on <<'SCRIPT'
tap onlineButton
wait 0.2
screenshot @OUT@/sign-in.png
tap RegisterOptionButton
type usernameRegisterField Rahim
type emailRegisterField rahim@example.com
type passwordRegisterField secret12
screenshot @OUT@/registration.png
SCRIPT

# Four players: a roll, the offer with its markers, two red tokens stacked on the start square.
shot match on <<'SCRIPT'
tap offlineButton
tap FourPlayersButton
wait 0.5
screenshot @OUT@/match.png
dice 6 6 3
tap diceRollButton
wait 0.1
screenshot @OUT@/die-rolling.png
wait 1
screenshot @OUT@/markers.png
tap redPlayer1Button
wait 1
tap diceRollButton
wait 1
tap redPlayer2Button
wait 1
tap diceRollButton
wait 1.2
screenshot @OUT@/tokens-stacked.png
back
wait 0.2
screenshot @OUT@/leave-dialog.png
SCRIPT

# Against the computer, which rolls nothing but sixes (and the twos that bring its tokens home).
seq="1"
for _ in 1 2 3 4; do seq="$seq 6 6 6 6 6 6 6 6 6 6 2"; done
shot win on <<SCRIPT
tap offlineButton
tap ComputerPlayerButton
wait 0.5
dice $seq
tap diceRollButton
wait 150
screenshot @OUT@/match-won.png
SCRIPT
echo "screenshots written to $here"
