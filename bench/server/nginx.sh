# shellcheck shell=bash disable=SC2154 # $work is the sourcing script's folder
# Sourced by the server benchmarks: nginx serving a folder as the anchor of a read.
# start_nginx ROOT WORKERS [CONNECTIONS] starts it (behind the command in the array nginx_wrap,
# taskset say, if one is set) on a free loopback port with ROOT as its document root, logging
# under $work; sets nginx_pid, nginx_port and nginx_url. stop_nginx ends it.
command -v nginx >/dev/null || RUNLEVEL=1 apt-get install -y --no-install-recommends nginx >/dev/null
nginx_pid=""
[ -n "${nginx_wrap+x}" ] || nginx_wrap=()
start_nginx() {
  local root=$1 workers=$2 connections=${3:-4096}
  nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  cat >"$work/nginx.conf" <<CONF
worker_processes $workers;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections $connections; }
http {
  access_log off;
  sendfile on;
  keepalive_requests 1000000;
  keepalive_timeout 60s;
  types { application/json json; text/html html; application/wasm wasm; application/octet-stream br; }
  server {
    listen 127.0.0.1:$nginx_port backlog=4096;
    root $root;
  }
}
CONF
  "${nginx_wrap[@]}" nginx -c "$work/nginx.conf" -p "$work" &
  nginx_pid=$!
  nginx_url="http://127.0.0.1:$nginx_port"
  for _ in $(seq 50); do curl -s -o /dev/null "$nginx_url/" && break; sleep 0.1; done
}
stop_nginx() {
  if [ -n "$nginx_pid" ]; then
    kill -TERM "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
    nginx_pid=""
  fi
}
