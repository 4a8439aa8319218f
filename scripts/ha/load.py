"""A bounded load on the ludo-server instances, as the game's clients make it: tree writes,
sign-ups, rooms with their intents and long polls. Every answer is recorded with its time, and
every acknowledged write in a ledger that is read back at the end.

Clients follow docs/api.md's rules for retrying: an answer of 503 changed nothing and is sent
again after its Retry-After; a write whose outcome is unknown (no answer, 504) leaves its path
alone for the server's request timeout plus its statement timeout and a second before the same
path is written again, then through another server.
"""
import http.client
import json
import random
import threading
import time

IP = "127.0.0.1"
CLIENT_TIMEOUT = 15.0
UNKNOWN_QUARANTINE = 10 + 5 + 1
KEYS_PER_WRITER = 8


class Answer:
    __slots__ = ("status", "body", "retry_after", "stale")

    def __init__(self, status, body, retry_after=None):
        self.status, self.body, self.retry_after = status, body, retry_after
        self.stale = False


class Client:
    """Keep-alive connections to each server, from one loopback source address."""

    def __init__(self, ports, source):
        self.ports, self.source = ports, source
        self.conns = {}

    def call(self, server, method, path, body=None, token=None, timeout=CLIENT_TIMEOUT):
        """Status None: no answer (refused, reset, timed out). A kept-alive connection that the
        server closed meanwhile fails before it answers; a GET or PUT then goes once more on a
        fresh one, as an HTTP client does."""
        reused = server in self.conns
        answer = self._call(server, method, path, body, token, timeout)
        if answer.status is None and reused and answer.stale and method in ("GET", "PUT"):
            answer = self._call(server, method, path, body, token, timeout)
        return answer

    def _call(self, server, method, path, body, token, timeout):
        conn = self.conns.get(server)
        if conn is None:
            conn = http.client.HTTPConnection(IP, self.ports[server], timeout=timeout,
                                              source_address=(self.source, 0))
            self.conns[server] = conn
        conn.timeout = timeout
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = "Bearer " + token
        data = None if body is None else json.dumps(body)
        try:
            if conn.sock is not None:
                conn.sock.settimeout(timeout)
            conn.request(method, path, body=data, headers=headers)
            reply = conn.getresponse()
            raw = reply.read()
            retry = reply.getheader("Retry-After")
            if reply.getheader("Connection", "").lower() == "close":
                conn.close()
                self.conns.pop(server, None)
            try:
                parsed = json.loads(raw) if raw else None
            except ValueError:
                parsed = None
            return Answer(reply.status, parsed, float(retry) if retry else None)
        except (http.client.RemoteDisconnected, BrokenPipeError, ConnectionResetError):
            conn.close()
            self.conns.pop(server, None)
            answer = Answer(None, None)
            answer.stale = True
            return answer
        except (OSError, http.client.HTTPException):
            conn.close()
            self.conns.pop(server, None)
            return Answer(None, None)


class Record:
    """Every answer: when it came, from which server, for what, and its status."""

    def __init__(self):
        self.lock = threading.Lock()
        self.answers = []  # (monotonic time, server, kind, status)

    def add(self, server, kind, status):
        with self.lock:
            self.answers.append((time.monotonic(), server, kind, status))


class Source:
    """Loopback source addresses: the server counts sign-ups per client address."""

    def __init__(self):
        self.lock = threading.Lock()
        self.next = 0

    def take(self):
        with self.lock:
            self.next += 1
            n = self.next
        return f"127.{20 + n // 62500}.{n // 250 % 250}.{n % 250 + 1}"


class Load:
    def __init__(self, ports, writers=12, write_rate=600.0, signup_rate=4.0, room_pairs=4,
                 intent_rate=8.0, unknown_wait=UNKNOWN_QUARANTINE):
        self.ports = ports
        self.unknown_wait = unknown_wait
        self.record = Record()
        self.sources = Source()
        self.stop = threading.Event()
        self.threads = []
        self.writers, self.write_rate = writers, write_rate
        self.signup_rate, self.room_pairs, self.intent_rate = signup_rate, room_pairs, intent_rate
        self.lock = threading.Lock()
        # Ledgers: what was acknowledged, and what was sent without a known outcome.
        self.keys = {}          # (user id, key) -> {"acked": [(version, time)], "status": {version: outcome}}
        self.logged = []        # (user id, key, time) of writes to keys written once, answered 200
        self.signups = []       # (e-mail address, time) answered 200
        self.signup_taken = []  # addresses a retry found taken (its own first try, or a loss)
        self.rooms = []         # (code, time) answered 201
        self.intents = []       # (code, first event number, time) answered 200
        self.polls = 0
        self.token_of = {}

    # --- accounts -------------------------------------------------------------------------

    def sign_up(self, client, server, email, kind="signup"):
        """Until acknowledged; retries are what api.md calls safe."""
        body = {"email": email, "password": "pass-" + email, "displayName": "ha"}
        while not self.stop.is_set():
            a = client.call(server, "POST", "/v1/accounts/signup", body)
            self.record.add(server, kind, a.status)
            if a.status == 200:
                return a.body
            if a.status == 409:
                with self.lock:
                    self.signup_taken.append(email)
                sign_in = client.call(server, "POST", "/v1/accounts/signin",
                                      {"email": email, "password": body["password"]})
                self.record.add(server, kind, sign_in.status)
                if sign_in.status == 200:
                    return sign_in.body
            time.sleep(a.retry_after or 0.5)
            server = (server + 1) % len(self.ports)
        return None

    # --- tree writes ----------------------------------------------------------------------

    def writer(self, index):
        home = index % len(self.ports)
        client = Client(self.ports, self.sources.take())
        session = self.sign_up(client, home, f"writer{index}.{random.getrandbits(40):x}@ha.test")
        if not session:
            return
        uid, token = session["user"]["id"], session["idToken"]
        keys = [f"k{j}" for j in range(KEYS_PER_WRITER)]
        version = {k: 0 for k in keys}
        blocked_until = {k: 0.0 for k in keys}
        moved = {k: False for k in keys}
        for k in keys:
            with self.lock:
                self.keys[(uid, k)] = {"acked": [], "status": {}}
        interval = self.writers / self.write_rate
        turn = 0
        logged = 0
        while not self.stop.is_set():
            started = time.monotonic()
            if turn % 2:
                # Every other write adds a key of its own: a loss cannot hide under a later value.
                turn += 1
                logged += 1
                a = client.call(home, "PUT", f"/v1/data/Users/{uid}/ha/log/n{logged}", {"v": logged}, token)
                self.record.add(home, "write", a.status)
                if a.status == 200:
                    with self.lock:
                        self.logged.append((uid, f"n{logged}", time.monotonic()))
                elif a.status == 503:
                    time.sleep(min(a.retry_after or 1.0, 2.0))
                left = interval - (time.monotonic() - started)
                if left > 0:
                    time.sleep(left)
                continue
            free = [k for k in keys if blocked_until[k] <= started]
            if not free:
                time.sleep(0.2)
                continue
            key = free[turn % len(free)]
            turn += 1
            version[key] += 1
            v = version[key]
            server = (home + 1) % len(self.ports) if moved[key] else home
            a = client.call(server, "PUT", f"/v1/data/Users/{uid}/ha/{key}", {"v": v}, token)
            self.record.add(server, "write", a.status)
            entry = self.keys[(uid, key)]
            if a.status == 200:
                entry["acked"].append((v, time.monotonic()))
                entry["status"][v] = "acked"
                moved[key] = False
            elif a.status in (None, 504) or (a.status >= 500 and a.status != 503):
                entry["status"][v] = "unknown"
                blocked_until[key] = time.monotonic() + self.unknown_wait
                moved[key] = True
            else:
                entry["status"][v] = f"refused {a.status}"
                if a.status == 503:
                    time.sleep(min(a.retry_after or 1.0, 2.0))
            left = interval - (time.monotonic() - started)
            if left > 0:
                time.sleep(left)

    # --- sign-ups -------------------------------------------------------------------------

    def signer(self):
        n = 0
        while not self.stop.is_set():
            started = time.monotonic()
            n += 1
            client = Client(self.ports, self.sources.take())
            email = f"player{n}.{random.getrandbits(40):x}@ha.test"
            if self.sign_up(client, n % len(self.ports), email):
                with self.lock:
                    self.signups.append((email, time.monotonic()))
            left = 1.0 / self.signup_rate - (time.monotonic() - started)
            if left > 0:
                time.sleep(left)

    # --- rooms ----------------------------------------------------------------------------

    def room_pair(self, index):
        server = index % len(self.ports)
        client = Client(self.ports, self.sources.take())
        host = self.sign_up(client, server, f"host{index}.{random.getrandbits(40):x}@ha.test", "room")
        guest = self.sign_up(client, server, f"guest{index}.{random.getrandbits(40):x}@ha.test", "room")
        if not host or not guest:
            return
        tokens = [host["idToken"], guest["idToken"]]
        current = {"code": None}
        poller = threading.Thread(target=self.long_poll, args=(index, current, tokens[1]), daemon=True)
        poller.start()
        self.threads.append(poller)
        while not self.stop.is_set():
            code = self.play_room(client, server, tokens, current)
            if code is None:
                time.sleep(0.5)

    def call_until(self, client, server, method, path, body, token, ok, kind="room"):
        """Sends until the answer is one of `ok` or a refusal; None when stopped."""
        while not self.stop.is_set():
            a = client.call(server, method, path, body, token)
            self.record.add(server, kind, a.status)
            if a.status is not None and (a.status in ok or 400 <= a.status < 500):
                return a
            time.sleep(min(a.retry_after or 0.5, 2.0))
        return None

    def play_room(self, client, server, tokens, current):
        a = client.call(server, "POST", "/v1/rooms", {"players": 2}, tokens[0])
        self.record.add(server, "room", a.status)
        if a.status != 201:
            time.sleep(min(a.retry_after or 0.5, 2.0))
            return None
        code = a.body["code"]
        with self.lock:
            self.rooms.append((code, time.monotonic()))
        if not self.call_until(client, server, "POST", f"/v1/rooms/{code}/join", {}, tokens[1], (200,)):
            return None
        started = self.call_until(client, server, "POST", f"/v1/rooms/{code}/start", {}, tokens[0], (200,))
        if not started:
            return None
        current["code"] = code
        interval = 1.0 / self.intent_rate
        for _ in range(80):
            if self.stop.is_set():
                return code
            t = time.monotonic()
            room = self.call_until(client, server, "GET", f"/v1/rooms/{code}", None, tokens[0], (200,))
            if not room or room.status != 200:
                return code
            r = room.body
            if r.get("ended") or not r.get("turn"):
                return code
            turn = r["turn"]
            intent = {"type": "roll", "at": r["events"]}
            if turn["phase"] == "move":
                intent = {"type": "move", "token": turn["offered"][0], "at": r["events"]}
            a = client.call(server, "POST", f"/v1/rooms/{code}/intents", intent, tokens[turn["seat"]])
            self.record.add(server, "room", a.status)
            if a.status == 200:
                with self.lock:
                    self.intents.append((code, a.body["accepted"], time.monotonic()))
            elif a.status in (None, 503, 504):
                time.sleep(min(a.retry_after or 0.5, 2.0))
            left = interval - (time.monotonic() - t)
            if left > 0:
                time.sleep(left)
        return code

    def long_poll(self, index, current, token):
        server = (index + 1) % len(self.ports)
        client = Client(self.ports, self.sources.take())
        code, after = None, 0
        while not self.stop.is_set():
            if current["code"] != code:
                code, after = current["code"], 0
            if code is None:
                time.sleep(0.2)
                continue
            a = client.call(server, "GET", f"/v1/rooms/{code}/events?after={after}&wait=5", None, token,
                            timeout=CLIENT_TIMEOUT + 5)
            self.record.add(server, "poll", a.status)
            if a.status == 200:
                after = a.body["next"]
                with self.lock:
                    self.polls += 1
            else:
                time.sleep(min(a.retry_after or 0.5, 2.0))

    # --- running --------------------------------------------------------------------------

    def start(self):
        targets = [(self.writer, (i,)) for i in range(self.writers)]
        targets += [(self.signer, ())]
        targets += [(self.room_pair, (i,)) for i in range(self.room_pairs)]
        for target, args in targets:
            t = threading.Thread(target=target, args=args, daemon=True)
            t.start()
            self.threads.append(t)

    def finish(self):
        self.stop.set()
        deadline = time.monotonic() + CLIENT_TIMEOUT + 10
        for t in list(self.threads):
            t.join(max(0.1, deadline - time.monotonic()))
