#!/usr/bin/env bash
# Prints each test that ctest's last run in BUILD_DIR skipped, with the reason the test gave
# (ctest itself only names them). Usage: scripts/skipped-tests.sh BUILD_DIR
set -euo pipefail
log="$1/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
awk '
  /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); next }
  / Skipped$/ && name != "" { reading = 1; reason = ""; next }
  reading && /^\[  SKIPPED \]/ { printf "skipped: %s: %s\n", name, reason; reading = 0; next }
  reading { reason = reason == "" ? $0 : reason " " $0 }
' "$log"
