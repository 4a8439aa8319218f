"""The deployment of deploy/ha on loopback: three etcd members, three PostgreSQL nodes under
Patroni, HAProxy and the ludo-server instances, each a process this module started and can
kill, freeze or start again by its process id."""
import json
import os
import re
import secrets
import signal
import socket
import subprocess
import threading
import time
import urllib.request

from watchdog import PipeWatchdog

HERE = os.path.dirname(os.path.abspath(__file__))
DEPLOY = os.path.normpath(os.path.join(HERE, "..", "..", "deploy", "ha"))
IP = "127.0.0.1"
PG_BIN = "/usr/lib/postgresql/15/bin"


def render(template, fields):
    """Fills in the @NAME@ fields of a file of deploy/ha; every field must be given."""
    text = open(os.path.join(DEPLOY, template)).read()

    def field(match):
        if match.group(1) not in fields:
            raise KeyError(f"{template}: no value for @{match.group(1)}@")
        return str(fields[match.group(1)])
    return re.sub(r"@([A-Z_]+)@", field, text)


def env_file(text):
    values = {}
    for line in text.splitlines():
        line = line.strip()
        if line and not line.startswith("#"):
            key, value = line.split("=", 1)
            values[key] = value
    return values


def port_free(port):
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)  # a closed port's TIME_WAIT is no listener
        try:
            s.bind((IP, port))
            return True
        except OSError:
            return False


def http_json(url, timeout=2.0):
    try:
        with urllib.request.urlopen(url, timeout=timeout) as reply:
            return reply.status, json.loads(reply.read() or b"null")
    except urllib.error.HTTPError as e:
        try:
            return e.code, json.loads(e.read() or b"null")
        except ValueError:
            return e.code, None
    except (OSError, ValueError):
        return None, None


def descendants(pid):
    """Every process below pid, read from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(ppid, []).append(int(entry))
            except (OSError, IndexError, ValueError):
                pass
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def signal_all(pids, sig):
    for pid in pids:
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            pass


class Node:
    """One database machine: Patroni, the PostgreSQL it runs, and the machine's watchdog."""

    def __init__(self, cluster, index):
        self.cluster, self.index = cluster, index
        self.name = f"pg{index + 1}"
        self.dir = os.path.join(cluster.work, self.name)
        self.pg_port = cluster.base + 30 + index
        self.api_port = cluster.base + 40 + index
        self.data_dir = os.path.join(self.dir, "data")
        self.socket_dir = os.path.join(self.dir, "sock")
        self.proc = None
        self.lock = threading.Lock()
        self.frozen = []
        os.makedirs(self.socket_dir, exist_ok=True)
        os.chmod(self.dir, 0o700)
        self.watchdog = None
        if cluster.watchdog:
            self.watchdog = PipeWatchdog(os.path.join(self.dir, "watchdog"), self.reset_by_watchdog,
                                         cluster.log)
            self.watchdog.start()
        self.config = os.path.join(self.dir, "patroni.yml")
        with open(self.config, "w") as f:
            f.write(render("patroni.yml", {
                "NODE": self.name, "NODE_IP": IP, "API_PORT": self.api_port, "PG_PORT": self.pg_port,
                "ETCD_HOSTS": ",".join(f"{IP}:{m.client_port}" for m in cluster.etcd),
                "WATCHDOG_DRIVER": "testing" if cluster.watchdog else "default",
                "WATCHDOG_DEVICE": self.watchdog.path if self.watchdog else "/dev/watchdog",
                "NETWORK": "127.0.0.0/8", "DATA_DIR": self.data_dir, "SOCKET_DIR": self.socket_dir,
                "REPLICATION_PASSWORD": cluster.secrets["replication"],
                "SUPERUSER_PASSWORD": cluster.secrets["superuser"]}))
        if not cluster.watchdog:
            text = open(self.config).read().replace("  mode: required", "  mode: off")
            open(self.config, "w").write(text)

    def start(self):
        with self.lock:
            if self.proc and self.proc.poll() is None:
                return
            log = open(os.path.join(self.dir, "patroni.log"), "a")
            self.proc = subprocess.Popen(["patroni", self.config], stdout=log, stderr=subprocess.STDOUT,
                                         start_new_session=True)
            self.frozen = []

    def postmaster_pid(self):
        try:
            with open(os.path.join(self.data_dir, "postmaster.pid")) as f:
                pid = int(f.readline())
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"postgres" not in f.read():
                    return None
            return pid
        except (OSError, ValueError):
            return None

    def processes(self):
        """Postmaster first (so it forks no more), then its backends, then Patroni and its helpers."""
        pids = []
        postmaster = self.postmaster_pid()
        if postmaster:
            pids += [postmaster] + descendants(postmaster)
        if self.proc and self.proc.poll() is None:
            pids += [p for p in [self.proc.pid] + descendants(self.proc.pid) if p not in pids]
        return pids

    def kill(self):
        """The machine is lost: every process of it dies at once."""
        with self.lock:
            if self.watchdog:
                self.watchdog.disarm()
            signal_all(self.processes(), signal.SIGKILL)
            self.frozen = []
            if self.proc:
                self.proc.wait()

    def kill_postmaster(self):
        pid = self.postmaster_pid()
        if pid:
            os.kill(pid, signal.SIGKILL)

    def freeze(self):
        with self.lock:
            self.frozen = self.processes()
            signal_all(self.frozen, signal.SIGSTOP)

    def thaw(self):
        """Wakes what freeze() stopped; False when the watchdog reset the machine meanwhile."""
        with self.lock:
            if not self.frozen:
                return False
            signal_all(self.frozen, signal.SIGCONT)
            self.frozen = []
            return True

    def reset_by_watchdog(self):
        with self.lock:
            signal_all(self.processes(), signal.SIGKILL)
            self.frozen = []
        self.cluster.log(f"{self.name}: reset by its watchdog")

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def patroni(self, path="/patroni"):
        return http_json(f"http://{IP}:{self.api_port}{path}", timeout=1.0)

    def psql(self, sql, db="ludo"):
        out = subprocess.run([f"{PG_BIN}/psql", "-h", self.socket_dir, "-p", str(self.pg_port), "-U",
                              "postgres", "-d", db, "-X", "-A", "-t", "-q", "-v", "ON_ERROR_STOP=1",
                              "-c", sql], capture_output=True, text=True, timeout=60)
        if out.returncode != 0:
            raise RuntimeError(f"psql on {self.name}: {out.stderr.strip()}")
        return out.stdout


class EtcdMember:
    def __init__(self, cluster, index):
        self.cluster, self.index = cluster, index
        self.name = f"etcd{index + 1}"
        self.dir = os.path.join(cluster.work, self.name)
        self.client_port = cluster.base + 10 + index
        self.peer_port = cluster.base + 20 + index
        self.proc = None
        os.makedirs(self.dir, exist_ok=True)

    def start(self, initial_cluster):
        env = env_file(render("etcd.env", {
            "MEMBER": self.name, "MEMBER_IP": IP, "DATA_DIR": os.path.join(self.dir, "data"),
            "CLIENT_PORT": self.client_port, "PEER_PORT": self.peer_port,
            "INITIAL_CLUSTER": initial_cluster}))
        log = open(os.path.join(self.dir, "etcd.log"), "a")
        self.proc = subprocess.Popen(["etcd"], env=dict(os.environ, **env), stdout=log,
                                     stderr=subprocess.STDOUT, start_new_session=True)

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def healthy(self):
        status, body = http_json(f"http://{IP}:{self.client_port}/health", timeout=1.0)
        return status == 200 and body and body.get("health") == "true"


class Server:
    """One ludo-server instance on one of the two ways of reaching the primary."""

    def __init__(self, cluster, index, way):
        self.cluster, self.index, self.way = cluster, index, way
        self.port = cluster.base + 60 + index
        self.dir = os.path.join(cluster.work, f"server{index + 1}")
        os.makedirs(self.dir, exist_ok=True)
        self.proc = None
        if way == "multihost":
            text = render("ludo-server-multihost.env", {
                "LUDO_PASSWORD": cluster.secrets["ludo"],
                "PG_HOSTS": ",".join(f"{IP}:{n.pg_port}" for n in cluster.nodes)})
        else:
            text = render("ludo-server-haproxy.env", {
                "LUDO_PASSWORD": cluster.secrets["ludo"],
                "HAPROXY_HOST": f"{IP}:{cluster.haproxy_port}"})
        self.env = env_file(text)

    def start(self):
        env = dict(os.environ, **self.env, LUDO_TOKEN_KEY=self.cluster.secrets["token"],
                   LUDO_OPERATOR_KEY=self.cluster.secrets["operator"])
        log = open(os.path.join(self.dir, "server.log"), "a")
        self.proc = subprocess.Popen(
            [self.cluster.server_exe, "--listen", IP, "--port", str(self.port), "--cpus", "2",
             "--threads", "8", "--room-creations-per-hour", "1000000"],
            env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        self.started_at = time.monotonic()

    def stop(self, sig=signal.SIGKILL):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(sig)
            self.proc.wait()

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def health(self):
        return http_json(f"http://{IP}:{self.port}/health", timeout=2.0)[0]


class Cluster:
    def __init__(self, work, base, server_exe, watchdog, log):
        self.work, self.base, self.server_exe, self.watchdog, self.log = work, base, server_exe, watchdog, log
        self.secrets = {k: secrets.token_hex(16) for k in
                        ("replication", "superuser", "ludo", "token", "operator")}
        self.haproxy_port = base + 50
        self.stats_port = base + 51
        self.etcd = [EtcdMember(self, i) for i in range(3)]
        self.nodes = [Node(self, i) for i in range(3)]
        self.servers = [Server(self, 0, "multihost"), Server(self, 1, "multihost"), Server(self, 2, "haproxy")]
        self.haproxy = None

    def ports(self):
        return ([m.client_port for m in self.etcd] + [m.peer_port for m in self.etcd] +
                [n.pg_port for n in self.nodes] + [n.api_port for n in self.nodes] +
                [self.haproxy_port, self.stats_port] + [s.port for s in self.servers])

    def start_etcd(self):
        initial = ",".join(f"{m.name}=http://{IP}:{m.peer_port}" for m in self.etcd)
        for m in self.etcd:
            m.start(initial)
        wait_for(lambda: all(m.healthy() for m in self.etcd), 60, "etcd's three members")

    def start_haproxy(self):
        servers = "\n".join(f"    server {n.name} {IP}:{n.pg_port} check port {n.api_port}" for n in self.nodes)
        path = os.path.join(self.work, "haproxy.cfg")
        with open(path, "w") as f:
            f.write(render("haproxy.cfg", {"BIND_IP": IP, "PRIMARY_PORT": self.haproxy_port,
                                           "STATS_PORT": self.stats_port, "SERVERS": servers}))
        log = open(os.path.join(self.work, "haproxy.log"), "a")
        self.haproxy = subprocess.Popen(["haproxy", "-f", path, "-db"], stdout=log,
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def start_database(self):
        self.nodes[0].start()
        wait_for(lambda: self.leader() is self.nodes[0], 120, "the first node to bootstrap")
        for node in self.nodes[1:]:
            node.start()
        leader = self.nodes[0]
        leader.psql(f"CREATE ROLE ludo LOGIN PASSWORD '{self.secrets['ludo']}'", db="postgres")
        leader.psql("CREATE DATABASE ludo OWNER ludo", db="postgres")
        wait_for(self.database_healthy, 180, "three nodes with a synchronous standby")

    def members(self):
        for node in self.nodes:
            if node.alive():
                status, body = node.patroni("/cluster")
                if status == 200 and body:
                    return body.get("members", [])
        return []

    def leader(self):
        for m in self.members():
            if m.get("role") == "leader" and m.get("state") == "running":
                return next((n for n in self.nodes if n.name == m["name"]), None)
        return None

    def database_healthy(self):
        members = self.members()
        if len(members) != 3 or not all(n.alive() for n in self.nodes):
            return False
        roles = sorted(m.get("role") for m in members)
        states = {m.get("state") for m in members}
        lag_ok = all(m.get("lag", 0) in (0, "0") or m.get("role") == "leader" for m in members)
        return roles == ["leader", "replica", "sync_standby"] and states <= {"running", "streaming"} and lag_ok

    def healthy(self):
        return (all(m.proc.poll() is None and m.healthy() for m in self.etcd) and self.database_healthy()
                and all(s.alive() and s.health() == 200 for s in self.servers))

    def start_servers(self):
        for s in self.servers:
            s.start()
        wait_for(lambda: all(s.health() == 200 for s in self.servers), 60, "the servers' /health")

    def stop(self):
        for s in self.servers:
            s.stop(signal.SIGTERM)
        if self.haproxy and self.haproxy.poll() is None:
            self.haproxy.kill()
            self.haproxy.wait()
        for node in self.nodes:
            if node.frozen:
                node.thaw()
            if node.alive():
                node.proc.send_signal(signal.SIGTERM)
        for node in self.nodes:
            if node.proc:
                try:
                    node.proc.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    pass
            node.kill()
            if node.watchdog:
                node.watchdog.close()
        for m in self.etcd:
            m.kill()


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.25)
    raise TimeoutError(f"gave up waiting for {what} after {seconds} s")
