#!/usr/bin/env bash
# Takes the screenshots in this folder with the game's scripted mode, headless.
# Usage: docs/screenshots/take.sh [path/to/ludo]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ludo=${1:-$here/../../build/src/app/ludo}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot NAME NETWORK [COINS]: runs the script on standard input in a fresh data directory,
# whose store holds COINS when given.
shot() {
  local name=$1 network=$2 coins=${3:-}
  mkdir -p "$work/$name/data"
  [ -z "$coins" ] || printf '{"coin":%s}' "$coins" >"$work/$name/data/preferences.json"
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
type emailRegisterField rahim-at-example
tap RegisterButton
wait 0.3
screenshot @OUT@/register-failed.png
SCRIPT

# The settings with two names typed and the hard computer chosen, the rules; then a match with those names at their
# corners, the banner of the turn that has just changed and the trail of the last move,
# a roll that moves nothing, and the rules opened over the leave question.
shot names on <<'SCRIPT'
tap offlineButton
tap SettingsButton
wait 0.2
type playerName1Field Ayesha
type playerName2Field Rahim
tap computerStrengthButton
screenshot @OUT@/settings.png
back
tap RulesButton
wait 0.2
screenshot @OUT@/rules.png
back
tap FourPlayersButton
dice 6 4 2
tap diceRollButton
wait 1
tap redPlayer1Button
wait 0.5
tap diceRollButton
wait 1
tap redPlayer1Button
wait 1.3
screenshot @OUT@/match-names.png
tap diceRollButton
wait 0.9
screenshot @OUT@/no-move.png
dice 6
tap diceRollButton
wait 0.9
tap yellowPlayer1Button
wait 8
screenshot @OUT@/turn.png
back
tap ConfirmScreenRulesButton
wait 0.1
screenshot @OUT@/rules-in-match.png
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
shot lost on <<SCRIPT
tap offlineButton
tap ComputerPlayerButton
wait 0.5
dice $seq
tap diceRollButton
wait 150
screenshot @OUT@/match-lost.png
SCRIPT

# Against the computer: yellow's tokens offered after a six, each in its ring.
shot offer-yellow on <<'SCRIPT'
tap offlineButton
tap ComputerPlayerButton
wait 0.5
dice 6 6
tap diceRollButton
wait 1
tap yellowPlayer1Button
wait 1
tap diceRollButton
wait 1
screenshot @OUT@/markers-yellow.png
SCRIPT

# Against the computer, the person (yellow) rolls nothing but sixes and the twos that bring
# each token home, and taps the token each time: the end of a won match.
won='tap offlineButton
tap ComputerPlayerButton
wait 0.5'
for k in 1 2 3 4; do
  case $k in 3) button=yellowPLayer3Button ;; 4) button=yellowPlayer4button ;; *) button=yellowPlayer${k}Button ;; esac
  for roll in 6 6 6 6 6 6 6 6 6 6 2; do
    won="$won
dice $roll
tap diceRollButton
wait 0.9
tap $button
wait 2"
  done
done
shot win on <<SCRIPT
$won
wait 1.5
screenshot @OUT@/match-won.png
SCRIPT
# A signed-in player's coins: the label, the ad button, the video, the dialog below 10000.
signed_in='tap onlineButton
wait 0.2
tap RegisterOptionButton
type usernameRegisterField Rahim
type emailRegisterField rahim@example.com
type passwordRegisterField secret12
tap RegisterButton
wait 0.2
type emailLoginField rahim@example.com
type passwordLoginField secret12
tap LoginButton
wait 0.2'
shot coins on 9990 <<SCRIPT
$signed_in
tap FourPlayersButton
wait 0.5
screenshot @OUT@/coins.png
tap withdrawbtn
screenshot @OUT@/withdraw-dialog.png
tap withdrawOkButton
tap clickAdButton
wait 5.2
screenshot @OUT@/ad-video.png
SCRIPT

# The withdrawal screen: the choice of method, a refused number, a stored PayPal request.
shot withdraw on 12500 <<SCRIPT
$signed_in
tap FourPlayersButton
tap withdrawbtn
wait 0.2
screenshot @OUT@/withdraw-choice.png
tap selectBkashButton
type bkashNumber 01712
tap BkashSubmitButton
wait 0.2
screenshot @OUT@/withdraw-bkash.png
tap selectPaypalButton
type paypalEmail rahim.pay@example.com
tap PaypalSubmitButton
wait 0.2
screenshot @OUT@/withdraw-paypal.png
SCRIPT
# In Bangla with Bengali digits: the settings with the hard computer chosen, then a four-player
# match with Bangla and Latin names at the corners and a roll that moves nothing.
shot bangla on <<'SCRIPT'
tap offlineButton
tap SettingsButton
tap languageButton
tap digitsButton
wait 0.2
type playerName1Field আয়েশা
type playerName2Field রহিম
type playerName3Field Nusrat
tap computerStrengthButton
screenshot @OUT@/settings-bangla.png
back
tap FourPlayersButton
dice 6 4 2
tap diceRollButton
wait 1
tap redPlayer1Button
wait 0.5
tap diceRollButton
wait 1
tap redPlayer1Button
wait 1.3
tap diceRollButton
wait 0.9
screenshot @OUT@/match-bangla.png
SCRIPT

# A match cut off (a script's end quits, as the system ends an app): the menu offers Continue.
shot continue on <<'SCRIPT'
tap offlineButton
tap TwoPlayersButton
dice 6 4
tap diceRollButton
wait 1
tap redPlayer1Button
wait 1
SCRIPT
shot continue on <<'SCRIPT'
tap offlineButton
screenshot @OUT@/main-menu-continue.png
SCRIPT

echo "screenshots written to $here"
