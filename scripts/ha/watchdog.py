"""A machine's watchdog for a database node that shares its host with the others.

Patroni's `testing` watchdog driver writes to a named pipe what it would tell /dev/watchdog:
"Ctimeout=N" to set the timeout, "1" to feed it, "V" to stop it. This reads that pipe and, when
Patroni has not fed it within the timeout, resets the node's "machine": it kills every process
of the node, as the kernel's watchdog would reboot a real machine. A real watchdog keeps running
however frozen Patroni is; so does this thread, which lives outside the node's processes.
"""
import os
import select
import threading
import time


class PipeWatchdog(threading.Thread):
    def __init__(self, path, on_expiry, log):
        super().__init__(daemon=True)
        self.path, self.on_expiry, self.log = path, on_expiry, log
        if os.path.exists(path):
            os.unlink(path)
        os.mkfifo(path, 0o600)
        # Held open for writing too, so a writer closing never reads as the end of the pipe.
        self._fd = os.open(path, os.O_RDWR | os.O_NONBLOCK)
        self._lock = threading.Lock()
        self.timeout = 60.0
        self.fed_at = None  # None: stopped
        self.resets = 0
        self._stop = False

    def disarm(self):
        """The machine went down by other means: its watchdog went with it."""
        with self._lock:
            self.fed_at = None

    def close(self):
        self._stop = True

    def run(self):
        pending = b""
        while not self._stop:
            ready, _, _ = select.select([self._fd], [], [], 0.1)
            if ready:
                try:
                    pending += os.read(self._fd, 4096)
                except BlockingIOError:
                    pass
                pending = self._take(pending)
            self._check()

    def _take(self, data):
        while data:
            if data.startswith(b"C"):
                end = data.find(b"\n")
                if end < 0:
                    return data
                line = data[1:end].decode(errors="replace")
                if line.startswith("timeout="):
                    with self._lock:
                        self.timeout = float(line.split("=", 1)[1])
                data = data[end + 1:]
            elif data.startswith(b"V"):
                with self._lock:
                    self.fed_at = None
                data = data[1:]
            else:
                with self._lock:
                    self.fed_at = time.monotonic()
                data = data[1:]
        return data

    def _check(self):
        with self._lock:
            expired = self.fed_at is not None and time.monotonic() - self.fed_at > self.timeout
            if expired:
                self.fed_at = None
                self.resets += 1
        if expired:
            self.log(f"watchdog {self.path}: not fed for {self.timeout:.0f} s, machine reset")
            self.on_expiry()
