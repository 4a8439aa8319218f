# Sourced by the server benchmarks: start_server LABEL STORAGE [FLAGS...] starts ludo-server from
# $server_exe (behind the command in the array server_wrap, taskset say, if one is set) on a free
# loopback port, logging to $work/LABEL.log; sets server_pid, port and url.
# stop_server ends it.
server_pid=""
[ -n "${server_wrap+x}" ] || server_wrap=()
start_server() {
  local label=$1 storage=$2
  shift 2
  "${server_wrap[@]}" "$server_exe" --listen 127.0.0.1 --port 0 --storage "$storage" --trusted-proxies 127.0.0.1 "$@" >"$work/$label.log" 2>&1 &
  server_pid=$!
  port=""
  for _ in $(seq 100); do
    # PostgreSQL's notices may come first: the line that counts is the one saying it listens.
    port=$(grep -m1 '"message":"listening"' "$work/$label.log" 2>/dev/null | python3 -c 'import json,sys; print(json.load(sys.stdin)["port"])' 2>/dev/null || true)
    [ -n "$port" ] && break
    sleep 0.1
  done
  [ -n "$port" ] || { echo "ludo-server did not start:"; cat "$work/$label.log"; exit 1; }
  url="http://127.0.0.1:$port"
}
stop_server() {
  if [ -n "$server_pid" ]; then
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
    server_pid=""
  fi
}
