"""The faults, each injected on a healthy deployment, and what a round measured."""
import random
import signal
import time

from cluster import wait_for

NAMES = {
    "lost": "primary machine lost",
    "postmaster": "postmaster killed",
    "frozen": "primary frozen",
    "starting": "primary lost while a server starts",
    "quorum": "etcd quorum lost",
}
ORDER = ["lost", "postmaster", "frozen", "starting", "quorum"]


class Faults:
    def __init__(self, cluster, freeze_seconds, quorum_seconds, log):
        self.c, self.freeze_seconds, self.quorum_seconds, self.log = cluster, freeze_seconds, quorum_seconds, log

    def primary(self):
        leader = self.c.leader()
        if leader is None:
            raise RuntimeError("no primary to inject a fault into")
        return leader

    def inject(self, kind, load):
        """Injects one fault; answers when it began and a function that repairs it."""
        return getattr(self, "_" + kind)(load)

    def _lost(self, load):
        node = self.primary()
        t0 = time.monotonic()
        node.kill()
        self.log(f"killed {node.name} (Patroni and PostgreSQL, -9)")
        return t0, lambda: node.start()

    def _postmaster(self, load):
        node = self.primary()
        t0 = time.monotonic()
        node.kill_postmaster()
        self.log(f"killed the postmaster of {node.name}")
        return t0, lambda: None

    def _frozen(self, load):
        node = self.primary()
        t0 = time.monotonic()
        node.freeze()
        self.log(f"froze {node.name} for {self.freeze_seconds:.0f} s")

        def repair():
            left = t0 + self.freeze_seconds - time.monotonic()
            if left > 0:
                time.sleep(left)
            if node.thaw():
                self.log(f"woke {node.name}")
            else:
                node.kill()  # what the watchdog left: the machine boots again
                node.start()
                self.log(f"{node.name} booted again after its watchdog's reset")
        return t0, repair

    def _starting(self, load):
        server = random.choice(self.c.servers)
        node = self.primary()
        t0 = time.monotonic()  # the server's own absence counts in its recovery
        server.stop(signal.SIGKILL)
        node.kill()
        server.start()
        self.log(f"killed {node.name} while server {server.index + 1} ({server.way}) starts")
        return t0, lambda: node.start()

    def _quorum(self, load):
        members = random.sample(self.c.etcd, 2)
        t0 = time.monotonic()
        for m in members:
            m.kill()
        self.log(f"killed etcd members {', '.join(m.name for m in members)} for {self.quorum_seconds:.0f} s")

        def repair():
            left = t0 + self.quorum_seconds - time.monotonic()
            if left > 0:
                time.sleep(left)
            initial = ",".join(f"{m.name}=http://127.0.0.1:{m.peer_port}" for m in self.c.etcd)
            for m in members:
                m.start(initial)
            wait_for(lambda: all(m.healthy() for m in self.c.etcd), 60, "etcd's quorum back")
        return t0, repair


def recovery(answers, server, t0, t1):
    """Seconds from t0 until the server's tree writes succeed again after its last failure in
    [t0, t1); 0 when none failed; None when they never did."""
    writes = [(t, s) for (t, srv, kind, s) in answers if srv == server and kind == "write" and t0 <= t < t1]
    failed = [t for (t, s) in writes if s != 200 and not (s is not None and 400 <= s < 500)]
    if not failed:
        return 0.0
    last = max(failed)
    back = [t for (t, s) in writes if s == 200 and t > last]
    return min(back) - t0 if back else None


def errors_after(answers, server, since, t1):
    return sum(1 for (t, srv, kind, s) in answers if srv == server and s == 500 and since < t < t1)
