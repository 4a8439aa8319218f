#!/usr/bin/env bash
# Brings up the deployment of deploy/ha on loopback (three etcd members, three PostgreSQL 15
# nodes under Patroni in synchronous mode, HAProxy, three ludo-server instances built from this
# tree: two on libpq's multi-host URL, one through HAProxy), runs a bounded load on the servers,
# injects database faults in rounds, reads every acknowledged write back from the final
# primary and prints one line per kind of fault and a last line for all of them. Exits 1 when
# an acknowledged write was lost or overwritten by an older one, or a 500 came after recovery.
#
#   scripts/test-ha.sh [--rounds lost=10,postmaster=3,frozen=4,starting=2,quorum=1]
#                      [--freeze-seconds 45] [--quorum-seconds 20] [--write-rate 1200] [--writers 32]
#                      [--base-port 27100] [--no-watchdog]
#
# A short run: --rounds lost=2,postmaster=1,frozen=1,starting=1,quorum=1 --freeze-seconds 30.
# LUDO_SERVER names a ludo-server to use instead of building one in build-ha/. The work
# directory in /tmp keeps the logs; LUDO_HA_KEEP_DATA=1 keeps the databases too. As root the
# deployment runs as the postgres user (PostgreSQL refuses root). Not part of CI: it takes
# minutes and the machine's loopback ports from --base-port up to 70 above it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" "$top/scripts/packages-ha.txt"

server=${LUDO_SERVER:-}
if [ -z "$server" ]; then
  "$top/scripts/install-deps.sh"
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$top" -B "$top/build-ha" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
  cmake --build "$top/build-ha" --target ludo-server -j "$("$top/scripts/parallel-jobs.sh" 2>/dev/null || echo 4)" >/dev/null
  server=$top/build-ha/src/server/ludo-server
fi

work=$(mktemp -d /tmp/ludo-ha.XXXXXX)
as_db=()
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$work"
  # The server's binary is copied where the postgres user can surely run it.
  cp "$server" "$work/ludo-server"
  chown postgres: "$work/ludo-server"
  server=$work/ludo-server
  as_db=(runuser -u postgres --)
fi
echo "test-ha: deployment in $work (logs: test-ha.log, pg*/patroni.log, server*/server.log)" >&2
status=0
"${as_db[@]}" python3 "$top/scripts/ha/run.py" --server "$server" --work "$work" "$@" || status=$?
# The logs stay; the databases (gigabytes of WAL after a full run) go unless LUDO_HA_KEEP_DATA=1.
if [ "${LUDO_HA_KEEP_DATA:-}" != 1 ]; then rm -rf "$work"/pg*/data "$work"/etcd*/data "$work/ludo-server"; fi
exit $status
