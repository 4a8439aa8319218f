#!/usr/bin/env bash
# Takes the online match's screenshots: a ludo-server on a loopback port and two headless
# copies of the game, fed their scripts line by line through pipes.
# Usage: docs/screenshots/take-online.sh [build folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
work=$(mktemp -d)
port=$((20000 + RANDOM % 20000))
head -c 32 /dev/urandom >"$work/token.key"
"$build/src/server/ludo-server" --port "$port" --storage "$work/server.db" --turn-seconds 4 --token-key-file "$work/token.key" >"$work/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
url=http://127.0.0.1:$port
until curl -s "$url/health" >/dev/null; do sleep 0.1; done
for who in Ayesha Rahim; do
  curl -s -X POST "$url/v1/accounts/signup" -H 'Content-Type: application/json' \
    -d "{\"email\":\"$who@example.com\",\"password\":\"secret-$who-1\",\"displayName\":\"$who\"}" >/dev/null
done

# start NAME: a copy of the game signed in as NAME, reading "$work/NAME.in", writing "$work/NAME.out".
start() {
  mkfifo "$work/$1.in"
  mkdir -p "$work/$1"
  "$build/src/app/ludo" --headless --database-url "$url" --data-dir "$work/$1" --network on --script - \
    <"$work/$1.in" >"$work/$1.out" 2>"$work/$1.err" &
  exec {fd}>"$work/$1.in"
  eval "fd_$1=$fd"
  say "$1" "tap onlineButton
wait 0.2
type emailLoginField $1@example.com
type passwordLoginField secret-$1-1
tap LoginButton
wait 0.5
tap onlineMatchButton
wait 0.1"
}
say() { local fd="fd_$1"; printf '%s\n' "$2" >&"${!fd}"; }
# line NAME N: waits for the N-th line of NAME's output and prints it.
line() { until [ "$(wc -l <"$work/$1.out")" -ge "$2" ]; do sleep 0.05; done; sed -n "$2p" "$work/$1.out"; }

start Ayesha
start Rahim
say Ayesha "room create 2"
code=$(line Ayesha 1 | sed 's/.*"code":"\([A-Z0-9]*\)".*/\1/')
say Rahim "room join $code"
line Rahim 1 >/dev/null
say Ayesha "room start
room follow 4
room react good_game
state"
line Ayesha 2 >/dev/null
# Rahim's phone plays the log as far as the reaction, and shows it by Ayesha's corner.
token=$(curl -s -X POST "$url/v1/accounts/signin" -H 'Content-Type: application/json' \
  -d '{"email":"Rahim@example.com","password":"secret-Rahim-1"}' | python3 -c 'import json,sys; print(json.load(sys.stdin)["idToken"])')
reacted=$(curl -s "$url/v1/rooms/$code/events?after=0&wait=0" -H "Authorization: Bearer $token" |
  python3 -c 'import json,sys; print(next(e["n"] for e in json.load(sys.stdin)["events"] if e["type"] == "reacted"))')
say Rahim "room follow $((reacted + 1))
screenshot $here/online-clock-reaction.png
state"
line Rahim 2 >/dev/null
# Ayesha never taps: the server plays for her when her time runs out.
say Rahim "room follow 9
screenshot $here/online-played-for.png
state"
line Rahim 3 >/dev/null
say Ayesha "tap reactButton
wait 0.1
screenshot $here/online-reactions.png
state"
line Ayesha 3 >/dev/null
say Ayesha "quit"
say Rahim "quit"
wait $(jobs -p | grep -v "^$server$") 2>/dev/null || true
