#!/usr/bin/env bash
# Sourced by scripts/test.sh: starts a throwaway PostgreSQL cluster for the storage tests,
# exports LUDO_TEST_PG_URL and stops the cluster when the calling shell exits. Commits are not
# synced unless LUDO_PG_FSYNC=on (the benchmarks measure durable commits).
# Run directly (not sourced) it starts the cluster, prints the URL and waits for Ctrl-C.

_ludo_pg_start() {
  local bindir=""
  local candidate
  for candidate in /usr/lib/postgresql/15/bin $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -rV); do
    if [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ]; then
      bindir=$candidate
      break
    fi
  done
  if [ -z "$bindir" ]; then
    if [ "${CI:-}" = "true" ]; then
      echo "test-services: PostgreSQL server binaries not found (scripts/packages.txt lists postgresql)" >&2
      return 1
    fi
    echo "test-services: PostgreSQL server binaries not found; PostgreSQL tests will be skipped" >&2
    return 0
  fi

  local as_db=()
  local base=${TMPDIR:-/tmp}
  # As root the server runs as postgres, which may not reach root's own TMPDIR.
  [ "$(id -u)" -ne 0 ] || base=/tmp
  _ludo_pg_dir=$(mktemp -d "$base/ludo-pg.XXXXXX")
  if [ "$(id -u)" -eq 0 ]; then
    # The server refuses to run as root.
    if ! id postgres >/dev/null 2>&1; then
      echo "test-services: running as root but there is no postgres user" >&2
      return 1
    fi
    chown postgres: "$_ludo_pg_dir"
    as_db=(runuser -u postgres --)
  fi
  chmod 700 "$_ludo_pg_dir"
  _ludo_pg_as=("${as_db[@]}")
  _ludo_pg_ctl="$bindir/pg_ctl"

  "${as_db[@]}" "$bindir/initdb" -D "$_ludo_pg_dir/data" -U ludo_test -A trust -E UTF8 --no-sync \
    >"$_ludo_pg_dir/initdb.log" 2>&1 || { cat "$_ludo_pg_dir/initdb.log" >&2; return 1; }
  # No TCP at all: only a unix socket in our own directory, so nothing else can reach it.
  "${as_db[@]}" "$bindir/pg_ctl" -D "$_ludo_pg_dir/data" -l "$_ludo_pg_dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$_ludo_pg_dir' -c fsync=${LUDO_PG_FSYNC:-off} -c max_connections=200" \
    start >/dev/null || { cat "$_ludo_pg_dir/server.log" >&2; return 1; }
  "${as_db[@]}" "$bindir/createdb" -h "$_ludo_pg_dir" -U ludo_test ludo_test || return 1

  export LUDO_TEST_PG_URL="postgresql:///ludo_test?host=$_ludo_pg_dir&user=ludo_test"
  echo "test-services: PostgreSQL ready at $LUDO_TEST_PG_URL" >&2
}

_ludo_pg_stop() {
  if [ -n "${_ludo_pg_dir:-}" ] && [ -d "$_ludo_pg_dir/data" ]; then
    "${_ludo_pg_as[@]}" "$_ludo_pg_ctl" -D "$_ludo_pg_dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  if [ -n "${_ludo_pg_dir:-}" ]; then rm -rf "$_ludo_pg_dir"; fi
  _ludo_pg_dir=""
}

# Keep whatever EXIT trap the caller had and run it after ours.
_ludo_prev_exit_trap=""
eval "$(trap -p EXIT | sed -e 's/^trap -- /_ludo_prev_exit_trap=/' -e 's/ EXIT$//')"
_ludo_on_exit() {
  _ludo_pg_stop
  if [ -n "$_ludo_prev_exit_trap" ]; then eval "$_ludo_prev_exit_trap"; fi
}
trap _ludo_on_exit EXIT

_ludo_pg_start

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  echo "LUDO_TEST_PG_URL=$LUDO_TEST_PG_URL"
  # Waiting on a background sleep lets the signal traps run at once.
  _ludo_sleeper=""
  trap 'kill "$_ludo_sleeper" 2>/dev/null; exit 0' INT TERM
  while :; do
    sleep 3600 &
    _ludo_sleeper=$!
    wait "$_ludo_sleeper" || true
  done
fi
