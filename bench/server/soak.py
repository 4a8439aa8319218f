#!/usr/bin/env python3
"""ludo-server under exhaustion attacks on loopback, with a normal client reading beside them.

Holds 1,000 slow connections (a head trickling one byte at a time) and 1,000 idle keep-alive
connections open, plus endless chunked bodies and endless heads, all from other loopback
addresses, for DURATION seconds; meanwhile one normal client reads its own record over and over.
Prints the normal client's latency percentiles and the server's peak memory.

    bench/server/soak.py LUDO_SERVER [DURATION]
"""
import json
import os
import resource
import selectors
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

SLOW, IDLE, BODIES, HEADS = 1000, 1000, 50, 50
PER_ADDRESS = 100  # below the server's per-address cap


def start_server(exe, work):
    env = dict(os.environ, LUDO_TOKEN_KEY=os.urandom(24).hex())
    proc = subprocess.Popen([exe, "--port", "0", "--storage", f"sqlite:{work}/soak.db"], env=env,
                            stdout=subprocess.PIPE, text=True)
    port = json.loads(proc.stdout.readline())["port"]
    threading.Thread(target=lambda: [None for _ in proc.stdout], daemon=True).start()
    return proc, port


def call(port, method, path, body=None, token=None):
    request = urllib.request.Request(f"http://127.0.0.1:{port}{path}", method=method,
                                     data=None if body is None else json.dumps(body).encode())
    request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Authorization", "Bearer " + token)
    with urllib.request.urlopen(request, timeout=10) as reply:
        return json.loads(reply.read())


class Attacker:
    """One kind of hostile connection, reopened whenever the server closes it."""

    def __init__(self, kind, index, port, sel):
        self.kind, self.port, self.sel = kind, port, sel
        base = {"slow": 1, "idle": 2, "body": 3, "head": 4}[kind]
        self.source = f"127.0.{base}.{index // PER_ADDRESS + 1}"
        self.sock = None
        self.open()

    def open(self):
        self.sock = socket.socket()
        self.sock.bind((self.source, 0))
        self.sock.setblocking(False)
        self.sock.connect_ex(("127.0.0.1", self.port))
        self.sent_head = False
        self.sel.register(self.sock, selectors.EVENT_READ, self)

    def reopen(self):
        self.sel.unregister(self.sock)
        self.sock.close()
        self.open()

    def tick(self):
        try:
            if self.kind == "slow":
                self.sock.send(b"GET /health HTTP/1.1\r\nHost: s\r\nX-Slow: " if not self.sent_head else b"a")
            elif self.kind == "idle" and not self.sent_head:
                self.sock.send(b"GET /health HTTP/1.1\r\nHost: i\r\n\r\n")
            elif self.kind == "body":
                if not self.sent_head:
                    self.sock.send(b"PUT /v1/data/Users/x HTTP/1.1\r\nHost: b\r\nTransfer-Encoding: Chunked\r\n\r\n")
                self.sock.send(b"4000\r\n" + b"1" * 0x4000 + b"\r\n")
            elif self.kind == "head":
                self.sock.send(b"GET /health HTTP/1.1\r\nHost: h\r\n" if not self.sent_head else b"X-Big: " + b"a" * 4000 + b"\r\n")
            self.sent_head = True
        except (BlockingIOError, InterruptedError):
            pass
        except OSError:
            self.reopen()

    def readable(self):
        try:
            if not self.sock.recv(65536):
                self.reopen()
        except (BlockingIOError, InterruptedError):
            pass
        except OSError:
            self.reopen()


def attack(port, stop):
    sel = selectors.DefaultSelector()
    attackers = [Attacker(kind, i, port, sel) for kind, n in (("slow", SLOW), ("idle", IDLE), ("body", BODIES),
                                                                ("head", HEADS)) for i in range(n)]
    next_tick = 0.0
    while not stop.is_set():
        for key, _ in sel.select(timeout=0.05):
            key.data.readable()
        now = time.monotonic()
        if now >= next_tick:  # a byte of every slow head each second, the floods as fast as they go
            for a in attackers:
                if a.kind != "slow" or now >= next_tick:
                    a.tick()
            next_tick = now + 1.0
        for a in attackers:
            if a.kind in ("body", "head"):
                a.tick()
    for a in attackers:
        a.sock.close()


def peak_memory_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def main():
    exe = sys.argv[1]
    duration = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    with tempfile.TemporaryDirectory() as work:
        proc, port = start_server(exe, work)
        try:
            session = call(port, "POST", "/v1/accounts/signup", {"email": "soak@example.com", "password": "password1"})
            user, token = session["user"]["id"], session["idToken"]
            call(port, "PUT", f"/v1/data/Users/{user}", {"name": "Soak", "coin": "10000"}, token)

            stop = threading.Event()
            attackers = threading.Thread(target=attack, args=(port, stop))
            attackers.start()
            time.sleep(3)  # let the connections pile up

            normal = socket.create_connection(("127.0.0.1", port))
            request = (f"GET /v1/data/Users/{user} HTTP/1.1\r\nHost: n\r\nAuthorization: Bearer {token}\r\n\r\n").encode()
            latencies, failures = [], 0
            end = time.monotonic() + duration
            while time.monotonic() < end:
                start = time.monotonic()
                try:
                    normal.sendall(request)
                    answer = b""
                    while b"\r\n\r\n" not in answer or not answer.endswith(b"}"):
                        chunk = normal.recv(65536)
                        if not chunk:
                            raise ConnectionError("closed")
                        answer += chunk
                    if not answer.startswith(b"HTTP/1.1 200"):
                        failures += 1
                except OSError:
                    failures += 1
                    normal = socket.create_connection(("127.0.0.1", port))
                latencies.append((time.monotonic() - start) * 1000)
                time.sleep(0.005)
            stop.set()
            attackers.join()
            latencies.sort()
            pick = lambda q: latencies[min(len(latencies) - 1, int(q * len(latencies)))]
            print(f"normal client under {SLOW} slow, {IDLE} idle, {BODIES} endless-body and {HEADS} endless-head "
                  f"connections: {len(latencies)} reads, {failures} failed, "
                  f"p50 {pick(0.5):.2f} ms, p99 {pick(0.99):.2f} ms (goal < 50 ms)")
            print(f"server peak memory: {peak_memory_mib(proc.pid):.0f} MiB (goal < 256 MiB)")
        finally:
            proc.terminate()
            proc.wait(timeout=30)


if __name__ == "__main__":
    main()
