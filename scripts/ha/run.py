"""Brings deploy/ha up on loopback, runs the load, injects the faults in rounds, reads every
acknowledged write back from the final primary and prints what each kind of fault cost."""
import argparse
import os
import statistics
import sys
import time

from cluster import Cluster, port_free, wait_for
from faults import NAMES, ORDER, Faults, errors_after, recovery
from load import Load

DEFAULT_ROUNDS = "lost=10,postmaster=3,frozen=4,starting=2,quorum=1"


def parse_rounds(text):
    counts = {}
    for part in text.split(","):
        name, _, n = part.partition("=")
        if name not in NAMES or not n.isdigit():
            raise SystemExit(f"--rounds: '{part}' is not KIND=N with KIND one of {', '.join(ORDER)}")
        counts[name] = int(n)
    return counts


def schedule(counts):
    """The kinds taken in turn, so no kind's rounds all fall on the same state of the cluster."""
    left, order = dict(counts), []
    while any(left.values()):
        for kind in ORDER:
            if left.get(kind):
                order.append(kind)
                left[kind] -= 1
    return order


def log_to(path):
    start = time.monotonic()
    f = open(path, "a")

    def log(message):
        line = f"[{time.monotonic() - start:7.1f} s] {message}"
        f.write(line + "\n")
        f.flush()
        print(line, file=sys.stderr, flush=True)
    return log


def wait_writes_back(load, servers, t0, log):
    """Until every server's writes have all succeeded for 3 s, at least 10 s after the fault."""
    while True:
        time.sleep(0.5)
        now = time.monotonic()
        if now - t0 > 240:
            log("writes did not come back within 240 s")
            return
        if now - t0 < 10:
            continue
        with load.record.lock:
            recent = [(srv, s) for (t, srv, kind, s) in load.record.answers if kind == "write" and t > now - 3]
        if all(any(srv == i for srv, _ in recent) and all(s == 200 for srv, s in recent if srv == i)
               for i in range(len(servers))):
            return


def read_back(cluster, load, log):
    """Everything acknowledged, as the final primary holds it."""
    leader = cluster.leader()
    log(f"reading back from the final primary {leader.name}")
    emails = set(leader.psql("SELECT email FROM accounts").split())
    rooms = set(leader.psql("SELECT code FROM rooms").split())
    events = set(tuple(line.split("|")) for line in leader.psql("SELECT code, n FROM room_events").split())
    values = {}
    for line in leader.psql("SELECT path, leaf FROM nodes WHERE path LIKE '/Users/%/ha/k%/v'").splitlines():
        path, leaf = line.split("|", 1)
        _, _, uid, _, key, _ = path.split("/")
        values[(uid, key)] = leaf
    logged = set()
    for path in leader.psql("SELECT path FROM nodes WHERE path LIKE '/Users/%/ha/log/%/v'").split():
        _, _, uid, _, _, key, _ = path.split("/")
        logged.add((uid, key))
    return emails, rooms, events, values, logged


def check(load, emails, rooms, events, values, logged):
    """Each loss or late write with the time of the acknowledgement it undid."""
    lost, late = [], []
    for (uid, key), entry in load.keys.items():
        if not entry["acked"]:
            continue
        top, at = max(entry["acked"])
        leaf = values.get((uid, key))
        final = parse_version(leaf)
        if final is not None and final >= top:
            continue
        what = f"Users/{uid}/ha/{key}: acknowledged {top}, holds {leaf}"
        if final is not None and entry["status"].get(final) != "acked":
            late.append((what, at))
        else:
            lost.append((what, at))
    lost += [(f"Users/{uid}/ha/log/{key}", at) for uid, key, at in load.logged if (uid, key) not in logged]
    lost += [(f"sign-up {email}", at) for email, at in load.signups if email not in emails]
    lost += [(f"room {code}", at) for code, at in load.rooms if code not in rooms]
    lost += [(f"room {code} event {n}", at) for code, n, at in load.intents if (code, str(n)) not in events]
    return lost, late


def parse_version(leaf):
    if leaf is None:
        return None
    try:
        return int(float(leaf.strip('"')))
    except ValueError:
        return None


def in_window(items, t0, t1):
    return sum(1 for _, at in items if t0 <= at < t1)


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--server", required=True, help="the ludo-server executable")
    p.add_argument("--work", required=True, help="an empty directory for the deployment's files")
    p.add_argument("--base-port", type=int, default=27100)
    p.add_argument("--rounds", default=DEFAULT_ROUNDS, help=f"KIND=N,... (default {DEFAULT_ROUNDS})")
    p.add_argument("--freeze-seconds", type=float, default=45)
    p.add_argument("--quorum-seconds", type=float, default=20)
    p.add_argument("--write-rate", type=float, default=1200, help="tree writes a second the load aims at")
    p.add_argument("--writers", type=int, default=32, help="clients writing the tree, one account each")
    p.add_argument("--unknown-wait", type=float, default=16,
                   help="seconds a client leaves a path alone after a write of unknown outcome, before "
                        "writing it again through another server (0: at once, as a client that gave up)")
    p.add_argument("--no-watchdog", action="store_true", help="Patroni without its watchdog")
    args = p.parse_args()
    counts = parse_rounds(args.rounds)
    log = log_to(os.path.join(args.work, "test-ha.log"))

    c = Cluster(args.work, args.base_port, args.server, not args.no_watchdog, log)
    busy = [port for port in c.ports() if not port_free(port)]
    if busy:
        raise SystemExit(f"ports in use: {busy}; choose another --base-port")
    windows = []
    load = None
    start = time.monotonic()
    try:
        c.start_etcd()
        c.start_haproxy()
        log("etcd up; bootstrapping PostgreSQL")
        c.start_database()
        log("three PostgreSQL nodes, one synchronous standby")
        c.start_servers()
        log("servers up; load starts")
        load = Load([s.port for s in c.servers], writers=args.writers, write_rate=args.write_rate,
                    unknown_wait=args.unknown_wait)
        load.start()
        faults = Faults(c, args.freeze_seconds, args.quorum_seconds, log)
        for kind in schedule(counts):
            wait_for(c.healthy, 300, "a healthy deployment before the next fault")
            time.sleep(3)
            t0, repair = faults.inject(kind, load)
            wait_writes_back(load, c.servers, t0, log)
            repair()
            windows.append((kind, t0))
        wait_for(c.healthy, 300, "a healthy deployment at the end")
        time.sleep(3)
        end = time.monotonic()
        load.finish()
        log("load stopped")
        emails, rooms, events, values, logged = read_back(c, load, log)
    finally:
        if load:
            load.stop.set()
        c.stop()

    lost, late = check(load, emails, rooms, events, values, logged)
    with open(os.path.join(args.work, "answers.tsv"), "w") as f:
        f.write("seconds\tserver\tkind\tstatus\n")
        for t, server, kind, status in load.record.answers:
            f.write(f"{t - start:.3f}\t{server + 1}\t{kind}\t{status}\n")
    with open(os.path.join(args.work, "rounds.tsv"), "w") as f:
        f.write("seconds\tfault\n")
        for kind, t0 in windows:
            f.write(f"{t0 - start:.3f}\t{kind}\n")
    with open(os.path.join(args.work, "lost.txt"), "w") as f:
        for label, items in (("lost", lost), ("late", late)):
            for what, at in items:
                f.write(f"{label} {what} (acknowledged at {at - start:.1f} s)\n")
    answers = load.record.answers
    bounds = [t for _, t in windows[1:]] + [end]
    rows = {kind: [] for kind in ORDER}
    for (kind, t0), t1 in zip(windows, bounds):
        per_server = [recovery(answers, i, t0, t1) for i in range(len(c.servers))]
        errors = sum(errors_after(answers, i, t0 + (r if r is not None else 1e9), t1)
                     for i, r in enumerate(per_server))
        rows[kind].append({"servers": per_server, "errors": errors,
                           "lost": in_window(lost, t0, t1), "late": in_window(late, t0, t1)})
    ways = [s.way for s in c.servers]
    total = {"faults": 0, "lost": len(lost), "late": len(late), "errors": 0}
    for kind in ORDER:
        rs = rows[kind]
        if not rs:
            continue
        worst = [max((x if x is not None else float("inf")) for x in r["servers"]) for r in rs]
        errors = sum(r["errors"] for r in rs)
        total["faults"] += len(rs)
        total["errors"] += errors
        for way, label in (("multihost", "multi-host URL"), ("haproxy", "HAProxy")):
            mine = [max((x if x is not None else float("inf")) for i, x in enumerate(r["servers"]) if ways[i] == way)
                    for r in rs]
            print(f"  {NAMES[kind]}, {label}: recovery p50 {statistics.median(mine):.1f} s, max {max(mine):.1f} s")
        print(f"{NAMES[kind]}: rounds {len(rs)}, recovery p50 {statistics.median(worst):.1f} s, "
              f"max {max(worst):.1f} s, lost {sum(r['lost'] for r in rs)}, late writes {sum(r['late'] for r in rs)}, "
              f"500s after recovery {errors}")
    statuses = {}
    for _, _, _, s in answers:
        statuses[s] = statuses.get(s, 0) + 1
    acked = sum(len(e["acked"]) for e in load.keys.values()) + len(load.logged)
    print(f"  load: {len(answers)} answers over {end - windows[0][1] if windows else 0:.0f} s "
          f"({', '.join(f'{k}: {v}' for k, v in sorted(statuses.items(), key=lambda kv: str(kv[0])))}); "
          f"{acked} tree writes, {len(load.signups)} sign-ups, {len(load.rooms)} rooms, "
          f"{len(load.intents)} intents, {load.polls} long polls acknowledged and read back")
    print(f"ha: {total['faults']} faults, lost {total['lost']}, late writes {total['late']}, "
          f"500s after recovery {total['errors']}")
    return 0 if total["lost"] == 0 and total["late"] == 0 and total["errors"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
