/*
 * Implements the storage on PostgreSQL through libpq. A database call hands a lambda to Guarded,
 * which takes the calling thread's connection, makes the schema if needed, runs the lambda and
 * turns exceptions into error results, running it a second time where the failure and the call's
 * Replay kind allow. Tree replacements go another way: they queue on one of several writers, which
 * sends a group as one JSON statement and fills in each write's status. Connection sorts failures
 * into exception types, and those types steer the retry. Changes of several statements sit in a
 * Transaction, which rolls back unless committed.
 */
#include "postgres_storage.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/coin_rules.h"
#include "postgres_coin_schema.h"
#include "postgres_write_marks_schema.h"
#include "postgres_loop_reader.h"
#include "postgres_room_feed.h"
#include "room_notice.h"
#include "postgres_rows.h"
#include "server/core/batch_queue.h"
#include "server/core/deadline.h"
#include "postgres_connect.h"
#include "server/core/result_of.h"
#include "server/core/thread_connections.h"
#include "server/core/write_terms.h"

namespace ludo::service {
namespace {

// Every statement must be able to run again on a database that already has its objects, since each
// process runs the script on first use. Paths use the C collation so that a subtree is one
// contiguous byte range, which the >= and < tests need. Callers pass function arguments by
// position; changing an argument's type would add an overload beside the old function. The quota
// stops only growth: with a quota of 100 and 120 used, replacing 50 bytes by 40 ends at 110 and is
// accepted, because added does not exceed removed.
constexpr const char* kSchema = R"sql(
SET client_min_messages = warning;  -- "already exists, skipping" is expected on every start
SELECT pg_advisory_lock(7243001);
CREATE TABLE IF NOT EXISTS accounts(
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  created_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS refresh_tokens(
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  expires_at BIGINT NOT NULL,
  used_at BIGINT NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS refresh_tokens_by_user ON refresh_tokens(user_id);
CREATE TABLE IF NOT EXISTS attempts(
  bucket TEXT PRIMARY KEY,
  failures BIGINT NOT NULL,
  window_start BIGINT NOT NULL,
  locked_until BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS nodes(
  path TEXT COLLATE "C" PRIMARY KEY,
  kind INTEGER NOT NULL,
  leaf TEXT NOT NULL,
  written_at BIGINT);
-- Tables made before write times were kept: their rows read as written at an unknown time.
ALTER TABLE nodes ADD COLUMN IF NOT EXISTS written_at BIGINT;
CREATE TABLE IF NOT EXISTS paid_requests(
  seq BIGSERIAL PRIMARY KEY,
  user_id TEXT NOT NULL,
  email TEXT NOT NULL,
  name TEXT NOT NULL,
  request TEXT NOT NULL,
  written_at BIGINT,
  paid_at BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS area_usage(
  area TEXT COLLATE "C" PRIMARY KEY,
  bytes BIGINT NOT NULL);
-- Databases made before tokens had a use time marked them used with a flag.
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM information_schema.columns
                 WHERE table_schema = current_schema() AND table_name = 'refresh_tokens' AND column_name = 'used_at') THEN
    ALTER TABLE refresh_tokens ADD COLUMN used_at BIGINT NOT NULL DEFAULT 0;
    UPDATE refresh_tokens SET used_at = 1 WHERE used;
  END IF;
END $$;
-- A whole tree write in one statement, so its locks are held for one round trip, not seven.
-- Answers 0, or 1 when the owner's account is gone; raises LQ001 past the quota, the area's
-- usage kept as UsageAfterWrite() in area_usage.h says.
CREATE OR REPLACE FUNCTION ludo_replace_subtree(p_key text, p_from text, p_to text, p_ancestors jsonb, p_rows jsonb,
                                                p_owner text, p_area text, p_area_from text, p_area_to text,
                                                p_quota bigint) RETURNS integer LANGUAGE plpgsql AS $fn$
DECLARE
  removed bigint := 0;
  added bigint := 0;
  after bigint := 0;
BEGIN
  IF p_owner IS NOT NULL AND NOT EXISTS (SELECT 1 FROM accounts WHERE id = p_owner) THEN
    RETURN 1;
  END IF;
  -- Hierarchical locks: shared on every ancestor, exclusive on the target, so writes to
  -- overlapping subtrees take turns while writes to separate subtrees run side by side.
  PERFORM pg_advisory_xact_lock_shared(hashtextextended(a, 0)) FROM jsonb_array_elements_text(p_ancestors) AS a;
  PERFORM pg_advisory_xact_lock(hashtextextended(p_key, 0));
  IF p_owner IS NOT NULL AND NOT EXISTS (SELECT 1 FROM area_usage WHERE area = p_area) THEN
    INSERT INTO area_usage(area, bytes)
      SELECT p_area, COALESCE(SUM(octet_length(path) + octet_length(leaf)), 0) FROM nodes
      WHERE path = p_area OR (path >= p_area_from AND path < p_area_to)
      ON CONFLICT DO NOTHING;
  END IF;
  SELECT COALESCE(SUM(octet_length(path) + octet_length(leaf)), 0) INTO removed FROM nodes
    WHERE path = p_key OR (path >= p_from AND path < p_to);
  -- Rows the write keeps are updated in place and only the others deleted: rewriting a record of
  -- the same shape then leaves no dead index entries behind for the next range scan to wade through.
  DELETE FROM nodes WHERE (path = p_key OR (path >= p_from AND path < p_to))
    AND path NOT IN (SELECT r.p FROM jsonb_to_recordset(p_rows) AS r(p text));
  WITH gone AS (DELETE FROM nodes WHERE kind <> 1 AND path = ANY (ARRAY(SELECT jsonb_array_elements_text(p_ancestors)))
                RETURNING path, octet_length(path) + octet_length(leaf) AS n)
    SELECT removed + COALESCE(SUM(n) FILTER (WHERE octet_length(path) >= octet_length(p_area)), 0) INTO removed FROM gone;
  WITH put AS (INSERT INTO nodes(path, kind, leaf, written_at)
                 SELECT r.p, r.k, r.l, r.w FROM jsonb_to_recordset(p_rows) AS r(p text, k int, l text, w bigint)
               ON CONFLICT (path) DO UPDATE SET kind = EXCLUDED.kind, leaf = EXCLUDED.leaf, written_at = EXCLUDED.written_at
               RETURNING octet_length(path) + octet_length(leaf) AS n)
    SELECT COALESCE(SUM(n), 0) INTO added FROM put;
  IF p_owner IS NOT NULL THEN
    UPDATE area_usage SET bytes = bytes - removed + added WHERE area = p_area RETURNING bytes INTO after;
    IF added > removed AND after > p_quota THEN
      RAISE EXCEPTION 'quota exceeded' USING ERRCODE = 'LQ001';
    END IF;
  END IF;
  RETURN 0;
END
$fn$;
CREATE TABLE IF NOT EXISTS rooms(
  code TEXT COLLATE "C" PRIMARY KEY,
  players BIGINT NOT NULL,
  host_id TEXT NOT NULL,
  seed TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  events BIGINT NOT NULL,
  last_event_ms BIGINT NOT NULL,
  phase BIGINT NOT NULL);
-- Rooms made when turn times were whole seconds kept their last event's time in seconds.
DO $$ BEGIN
  IF EXISTS (SELECT 1 FROM information_schema.columns
             WHERE table_schema = current_schema() AND table_name = 'rooms' AND column_name = 'last_event_at') THEN
    ALTER TABLE rooms RENAME COLUMN last_event_at TO last_event_ms;
    UPDATE rooms SET last_event_ms = last_event_ms * 1000;
  END IF;
END $$;
CREATE INDEX IF NOT EXISTS rooms_by_phase_and_last_event ON rooms(phase, last_event_ms);
CREATE INDEX IF NOT EXISTS rooms_by_last_event ON rooms(last_event_ms);
CREATE TABLE IF NOT EXISTS room_events(
  code TEXT COLLATE "C" NOT NULL,
  n BIGINT NOT NULL,
  event TEXT NOT NULL,
  PRIMARY KEY(code, n));
-- A sign-in's attempt reservation and its session, each one statement: the rows they lock (an
-- account's and an address's counters, the user's tokens) are held for one round trip.
CREATE OR REPLACE FUNCTION ludo_lock_counters(p_buckets text[]) RETURNS void LANGUAGE plpgsql AS $fn$
DECLARE
  b text;
BEGIN
  FOR b IN SELECT DISTINCT u COLLATE "C" FROM unnest(p_buckets) AS u ORDER BY 1 LOOP
    PERFORM pg_advisory_xact_lock(hashtextextended('attempts ' || b, 0));
  END LOOP;
END
$fn$;
-- The storage's counters, each changed as Changed() in counter_change.h, all in one step; what
-- they count is decided by the server. Answers 0, or (when p_refuse_held) the latest end of a
-- hold that refused every change.
CREATE OR REPLACE FUNCTION ludo_change_counters(p_changes json, p_now bigint, p_refuse_held boolean)
  RETURNS bigint LANGUAGE plpgsql AS $fn$
DECLARE
  c record;
  f bigint;
  s bigint;
  h bigint;
  held bigint;
BEGIN
  -- Counters are held through a lock of their name, taken in one order by every change, so none
  -- waits on another in a circle (row locks alone cannot hold a counter that is not there).
  PERFORM ludo_lock_counters(ARRAY(SELECT x.k FROM json_to_recordset(p_changes) AS x(k text)));
  IF p_refuse_held THEN
    SELECT COALESCE(MAX(locked_until), 0) INTO held FROM attempts
      WHERE bucket = ANY (ARRAY(SELECT x.k FROM json_to_recordset(p_changes) AS x(k text))) AND locked_until > p_now;
    IF held > 0 THEN RETURN held; END IF;
  END IF;
  FOR c IN SELECT * FROM json_to_recordset(p_changes)
             AS x(k text, forget boolean, restart bigint, a bigint, hold_at bigint, hold_until bigint) LOOP
    IF c.forget THEN
      DELETE FROM attempts WHERE bucket = c.k;
      CONTINUE;
    END IF;
    SELECT failures, window_start, locked_until INTO f, s, h FROM attempts WHERE bucket = c.k;
    IF NOT FOUND THEN
      CONTINUE WHEN c.a <= 0;
      f := 0;
      s := p_now;
      h := 0;
    END IF;
    IF c.restart IS NOT NULL AND s < c.restart THEN
      f := 0;
      s := p_now;
    END IF;
    f := GREATEST(f + c.a, 0);
    IF c.hold_at IS NOT NULL AND f >= c.hold_at THEN
      f := 0;
      s := p_now;
      h := c.hold_until;
    END IF;
    INSERT INTO attempts(bucket, failures, window_start, locked_until) VALUES (c.k, f, s, h)
      ON CONFLICT (bucket) DO UPDATE
      SET failures = EXCLUDED.failures, window_start = EXCLUDED.window_start, locked_until = EXCLUDED.locked_until;
  END LOOP;
  RETURN 0;
END
$fn$;
-- A fresh token, and the user's tokens dropped that are expired, used longer ago than the grace,
-- or unused beyond the newest p_max.
CREATE OR REPLACE FUNCTION ludo_put_refresh_token(p_token text, p_user text, p_expires bigint, p_now bigint,
                                                  p_grace bigint, p_max bigint) RETURNS void LANGUAGE plpgsql AS $fn$
BEGIN
  DELETE FROM refresh_tokens WHERE user_id = p_user AND (expires_at <= p_now OR (used_at > 0 AND used_at + p_grace < p_now));
  INSERT INTO refresh_tokens(token_hash, user_id, expires_at, used_at) VALUES (p_token, p_user, p_expires, 0);
  DELETE FROM refresh_tokens WHERE user_id = p_user AND used_at = 0 AND token_hash NOT IN (
    SELECT token_hash FROM refresh_tokens WHERE user_id = p_user AND used_at = 0 ORDER BY expires_at DESC LIMIT p_max);
END
$fn$;
CREATE OR REPLACE FUNCTION ludo_store_session(p_token text, p_user text, p_expires bigint, p_now bigint, p_grace bigint,
                                              p_max bigint, p_counters json) RETURNS void LANGUAGE plpgsql AS $fn$
BEGIN
  -- One user's sessions take turns, and the counters are locked as every change locks them:
  -- concurrent sign-ins otherwise deadlock (PostgreSQL then aborts one after a second).
  PERFORM pg_advisory_xact_lock(hashtextextended('session ' || p_user, 0));
  PERFORM ludo_change_counters(p_counters, p_now, false);
  PERFORM ludo_put_refresh_token(p_token, p_user, p_expires, p_now, p_grace, p_max);
END
$fn$;
-- A refresh: the token's first use marks it and stores its successor in this one transaction.
-- Locks in the order the others take them: the user's sessions, the account (which a deletion
-- takes before the tokens), then the token.
CREATE OR REPLACE FUNCTION ludo_rotate_refresh_token(p_old text, p_new text, p_now bigint, p_grace bigint,
                                                     p_lifetime bigint, p_max bigint)
  RETURNS TABLE(r_user text, r_expires bigint, r_used bigint) LANGUAGE plpgsql AS $fn$
DECLARE
  v_user text;
  t refresh_tokens%ROWTYPE;
BEGIN
  SELECT user_id INTO v_user FROM refresh_tokens WHERE token_hash = p_old;
  IF NOT FOUND THEN RETURN; END IF;
  PERFORM pg_advisory_xact_lock(hashtextextended('session ' || v_user, 0));
  PERFORM 1 FROM accounts WHERE id = v_user FOR SHARE;
  IF NOT FOUND THEN RETURN; END IF;
  SELECT * INTO t FROM refresh_tokens WHERE token_hash = p_old FOR UPDATE;
  IF NOT FOUND OR t.expires_at <= p_now OR (t.used_at > 0 AND t.used_at + p_grace < p_now) THEN RETURN; END IF;
  IF t.used_at = 0 THEN
    UPDATE refresh_tokens SET used_at = p_now WHERE token_hash = p_old;
    PERFORM ludo_put_refresh_token(p_new, v_user, p_now + p_lifetime, p_now, p_grace, p_max);
  END IF;
  r_user := t.user_id;
  r_expires := t.expires_at;
  r_used := t.used_at;
  RETURN NEXT;
END
$fn$;
-- Tree writes in a group, one commit for all: each under its own savepoint (the exception
-- block), so one that fails takes back only itself. Answers one outcome per write, in order:
-- '0', '1' (the owner's account is gone), 'LQ001' (past the quota), one of ludo_take_write_marks
-- or the failure's SQLSTATE.
CREATE OR REPLACE FUNCTION ludo_replace_subtrees(p_writes jsonb) RETURNS text[] LANGUAGE plpgsql AS $fn$
DECLARE
  w jsonb;
  mark text;
  wanted record;
  outcome text[] := '{}';
BEGIN
  -- Every lock of the group first, in the order of the paths (a node before those under it, as
  -- a single write takes them), so neither groups nor payouts ever wait on each other in a circle.
  -- An owner's whole area is held exclusively: its usage row is then changed by one group at a time.
  FOR wanted IN
    SELECT path, bool_or(exclusive) AS exclusive FROM (
      SELECT a AS path, false AS exclusive
        FROM jsonb_array_elements(p_writes) AS e, jsonb_array_elements_text(e->'ancestors') AS a
      UNION ALL SELECT e->>'key', true FROM jsonb_array_elements(p_writes) AS e
      UNION ALL SELECT e->>'area', true FROM jsonb_array_elements(p_writes) AS e
        WHERE e->>'owner' IS NOT NULL) AS locks
    GROUP BY path ORDER BY path COLLATE "C"
  LOOP
    IF wanted.exclusive THEN
      PERFORM pg_advisory_xact_lock(hashtextextended(wanted.path, 0));
    ELSE
      PERFORM pg_advisory_xact_lock_shared(hashtextextended(wanted.path, 0));
    END IF;
  END LOOP;
  FOR w IN SELECT value FROM jsonb_array_elements(p_writes) LOOP
    BEGIN
      mark := ludo_take_write_marks(w);
      IF mark <> '0' THEN
        outcome := outcome || mark;
      ELSE
        outcome := outcome || ludo_replace_subtree(w->>'key', w->>'from', w->>'to', w->'ancestors', w->'rows',
                                                   w->>'owner', w->>'area', w->>'area_from', w->>'area_to',
                                                   (w->>'quota')::bigint)::text;
      END IF;
    EXCEPTION WHEN OTHERS THEN
      outcome := outcome || SQLSTATE::text;
    END;
  END LOOP;
  RETURN outcome;
END
$fn$;
SELECT pg_advisory_unlock(7243001);
)sql";

// Every server on the database listens here and learns which room's log grew.
constexpr const char* kRoomChannel = "ludo_room_events";

constexpr const char* kUniqueViolation = "23505";
// Not one of PostgreSQL's own codes: ludo_replace_subtree raises it. In a group the write's
// savepoint undoes the write and the code becomes its outcome word; outside a group it arrives as
// the SQLSTATE of a failed result.
constexpr const char* kQuotaExceeded = "LQ001";
constexpr const char* kDeadlockDetected = "40P01";
// Handled like a deadlock: PostgreSQL has rolled the transaction back, so running it again from
// the start is sound.
constexpr const char* kSerializationFailure = "40001";
// PostgreSQL uses this state for cancelled statements in general, so a cancel request looks the
// same here. A plpgsql OTHERS handler does not catch it, so a timeout inside a write group fails
// the whole statement instead of becoming one write's outcome.
constexpr const char* kStatementTimeout = "57014";

// The base of the failures that Attempts tells apart by type. One thrown as this plain type is not
// retried and ends as StorageFailure, so throw a derived type where a second run or an Unavailable
// answer is wanted.
struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// PostgreSQL broke a deadlock by aborting this transaction, which so left no trace: it can run again.
struct DeadlockVictim : StorageError {
    using StorageError::StorageError;
};
// statement_timeout stopped the statement: its transaction is rolled back.
struct StatementTimedOut : StorageError {
    using StorageError::StorageError;
};
// The connection is of no more use: lost, ended by the server, silent past its bound, or on a node
// that takes no writes. `maybeApplied` when what was sent may have been committed all the same.
struct ConnectionLost : StorageError {
    // With `applied` true, a Replay::Once call is not run again and answers that its outcome is
    // unknown. Failed connects and failed prepares pass false, because they change no data.
    ConnectionLost(const std::string& what, bool applied) : StorageError(what), maybeApplied(applied) {}
    bool maybeApplied;
};
// A standby, or a primary being demoted, refused before it did anything.
struct NodeReadOnly : ConnectionLost {
    // Being a ConnectionLost, it takes the reconnecting branch in Attempts, and the false lets
    // even a Replay::Once call run a second time.
    explicit NodeReadOnly(const std::string& what) : ConnectionLost(what, false) {}
};

// Sole owner of one libpq result. It may hold null, as Answered's starting value and a moved-from
// object do: PQclear, SqlState() and ok() cope with that.
class PgResult {
public:
    explicit PgResult(PGresult* r) : r_(r) {}
    ~PgResult() { PQclear(r_); }
    PgResult(PgResult&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;
    // Swapping leaves the old result in the source, whose destructor then clears it. Answered
    // relies on this when it replaces one statement's result by the next.
    PgResult& operator=(PgResult&& o) noexcept {
        std::swap(r_, o.r_);
        return *this;
    }

    const PGresult* get() const { return r_; }
    int rows() const { return PQntuples(r_); }
    std::string Text(int row, int col) const {
        // A null column reads as an empty string, the same as a stored empty one. Where the
        // difference matters, use OptionalInteger or settle it in the SQL with COALESCE.
        return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
    }
    // std::stoll throws on empty text, so a null column must not come here. Inside a guarded call
    // such an exception ends as StorageFailure.
    std::int64_t Integer(int row, int col) const { return std::stoll(Text(row, col)); }
    std::optional<std::int64_t> OptionalInteger(int row, int col) const {
        // Asked before parsing, because null arrives as empty text, which Integer cannot parse.
        if (PQgetisnull(r_, row, col)) return std::nullopt;
        return Integer(row, col);
    }
    std::string SqlState() const {
        const char* state = r_ ? PQresultErrorField(r_, PG_DIAG_SQLSTATE) : nullptr;
        return state ? state : "";
    }
    bool ok() const {
        const auto status = PQresultStatus(r_);
        // Both states count as success: the first is a command without rows, the second a query,
        // even one that found no rows.
        return r_ && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
    }

private:
    PGresult* r_;
};

// One libpq connection with its prepared statements and transaction state. It never reconnects
// itself: a failure that makes it unfit sets useless_, broken() then stays true, and the caller
// discards the object. Nothing in it is locked, so it must serve one thread at a time.
class Connection {
public:
    Connection(const std::string& url, const PostgresSettings& settings)
        : conn_(ConnectPostgres(url, settings)), settings_(settings), lastUsed_(Clock::now()) {
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The message is copied first because its buffer belongs to the connection. The
            // connection is closed by hand because a constructor that throws never reaches its
            // destructor.
            std::string message = PQerrorMessage(conn_);
            PQfinish(conn_);
            throw ConnectionLost("cannot connect to PostgreSQL: " + message, false);
        }
    }
    ~Connection() { PQfinish(conn_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // PQstatus alone is not enough: a connection whose answer came too late still looks healthy to
    // libpq, but the late answer would be read as that of the next statement.
    bool broken() const { return useless_ || PQstatus(conn_) != CONNECTION_OK; }

    // Checked before a use, cheaply: an idle connection has nothing to read unless the server
    // ended it (a restart, a failover, an operator), and one idle long is asked a trivial query.
    bool Usable() {
        if (broken()) return false;
        pollfd fd{PQsocket(conn_), POLLIN, 0};
        // A zero timeout makes this a look without waiting. Readable data, a hangup and a failed
        // poll all give a nonzero value and all count as unusable.
        if (poll(&fd, 1, 0) != 0) return false;
        if (Clock::now() - lastUsed_ < settings_.idleCheckAfter) return true;
        try {
            // The probe is an ordinary query, so its answer also renews lastUsed_ and the next
            // probe is due only after another idle span. It is bounded by AnswerBound() like any
            // other statement.
            Query("SELECT 1");
            return true;
        } catch (const StorageError&) {
            return false;
        }
    }

    // Parameters are always sent separately from the statement text, as text values. Failures
    // of the connection's class throw whether or not `allowFailure` says so.
    PgResult Query(const char* sql, const std::vector<std::string>& params = {}, bool allowFailure = false) {
        // These hold pointers into `params`, which must stay unchanged until the send. No formats
        // are given, so the values travel as text, which libpq reads up to the terminating zero.
        std::vector<const char*> values;
        std::vector<int> lengths;
        for (const auto& p : params) {
            values.push_back(p.c_str());
            lengths.push_back(static_cast<int>(p.size()));
        }
        // On a statement's first use this is a round trip of its own. It has to finish before the
        // send below, since a connection outside pipeline mode takes one command at a time.
        const std::string& name = Prepared(sql, static_cast<int>(params.size()));
        if (PQsendQueryPrepared(conn_, name.c_str(), static_cast<int>(params.size()), values.data(), lengths.data(),
                                nullptr, 0) != 1) {
            Unsent();
        }
        return Answered(settings_.AnswerBound(), allowFailure, MaybeApplied());
    }

    void Script(const char* sql) {
        // Sent by the simple protocol, because a prepared statement holds just one command.
        // PostgreSQL stops at the first failing command, and Answered returns that failure.
        if (PQsendQuery(conn_, sql) != 1) Unsent();
        // Many statements, each under statement_timeout: the bound is a few of theirs.
        Answered(3 * settings_.AnswerBound(), false, false);
    }

    // Explicit transactions: a loss before COMMIT was sent leaves nothing behind.
    void Begin() {
        // Set before BEGIN goes out, so that a connection lost while waiting for its answer counts
        // as having applied nothing and the whole call can run again.
        inTransaction_ = true;
        committing_ = false;
        try {
            Query("BEGIN");
        } catch (...) {
            inTransaction_ = false;
            throw;
        }
    }
    void Commit() {
        // Set before COMMIT goes out: from here on a missing answer may hide a finished commit,
        // and MaybeApplied() has to say so.
        committing_ = true;
        try {
            Query("COMMIT");
        } catch (...) {
            // The transaction is over for this object whatever became of the COMMIT. Transaction
            // does not send a ROLLBACK after it.
            inTransaction_ = false;
            throw;
        }
        inTransaction_ = false;
    }
    void Rollback() {
        inTransaction_ = false;
        Query("ROLLBACK");
    }

    // The node behind it takes no writes: the next use connects again.
    [[noreturn]] void NodeTakesNoWrites() {
        // Makes broken() true, so the connection is discarded. Since the exception says nothing
        // was applied, Attempts runs the call once more on a new connection, which may reach a
        // node that does take writes.
        useless_ = true;
        throw NodeReadOnly("postgres: the node takes no writes (a standby, or a primary being demoted)");
    }

private:
    using Clock = std::chrono::steady_clock;

    // A statement outside a transaction commits by itself, so losing its answer leaves its effect
    // open. Inside one, nothing lasts until COMMIT is sent. committing_ keeps its value after a
    // commit, which does no harm: inTransaction_ is false by then, and Begin() clears both
    // meanings for the next transaction.
    bool MaybeApplied() const { return !inTransaction_ || committing_; }

    [[noreturn]] void Unsent() {
        // A failed send leaves libpq's state for this connection in doubt, so it is given up. The
        // loss is reported as not applied.
        useless_ = true;
        throw ConnectionLost(std::string("postgres: ") + PQerrorMessage(conn_), false);
    }

    // The statement's results, the first failure among them if any, within `bound`.
    PgResult Answered(std::chrono::milliseconds bound, bool allowFailure, bool maybeApplied) {
        // A fixed end time, not a wait per result: all results of the statement or script together
        // must arrive within the bound.
        const auto until = Clock::now() + bound;
        PgResult result(nullptr);
        for (;;) {
            if (!AwaitAnswer(conn_, until)) {
                useless_ = true;  // its answer may still come: nothing else can be sent on it
                throw ConnectionLost("postgres: no answer within " + std::to_string(bound.count()) + " ms", maybeApplied);
            }
            PgResult next(PQgetResult(conn_));
            if (!next.get()) break;
            // Keeps the latest success until a failure appears, then keeps that failure. With
            // results ok, ok, error, the error is returned. The loop still runs until null, as the
            // connection takes no new command before that.
            if (!result.get() || result.ok()) result = std::move(next);
        }
        // Renewed after a failed statement too, because an error answer proves the connection
        // alive just as well.
        lastUsed_ = Clock::now();
        if (result.ok()) return result;
        const std::string state = result.SqlState();
        const std::string message =
            std::string("postgres: ") + (result.get() ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_));
        // Tested before the connection's class of errors, because here the server is known to have
        // refused: the answer is "not applied" whatever `maybeApplied` says.
        if (RefusedUnapplied(state)) {
            useless_ = true;
            throw NodeReadOnly(message);
        }
        // The status is asked as well as the SQLSTATE, since a dropped socket yields an error
        // without any state from the server. No result at all is treated as a loss too.
        if (IsConnectionClass(state) || PQstatus(conn_) != CONNECTION_OK || !result.get()) {
            useless_ = true;
            throw ConnectionLost(message, maybeApplied);
        }
        // These two kinds throw even with `allowFailure`, so a call passing it needs to handle
        // only the failures that remain, such as a unique violation.
        if (state == kDeadlockDetected || state == kSerializationFailure) throw DeadlockVictim(message);
        if (state == kStatementTimeout) throw StatementTimedOut(message);
        if (!allowFailure) throw StorageError(message);
        return result;
    }

    // Each statement is parsed and planned once per connection, keyed by its (static) text.
    const std::string& Prepared(const char* sql, int parameters) {
        // The key is the pointer, not the text. A statement must therefore be a string literal or
        // another constant that lives as long as the connection: a temporary's address could be
        // reused for other text, and the wrong statement would run.
        auto& name = statements_[sql];
        if (name.empty()) {
            // operator[] has already added the entry, so the size counts it: on a new connection
            // the first statement is named s1 and the second s2.
            std::string fresh = std::to_string(statements_.size());
            fresh.insert(fresh.begin(), 's');
            if (PQsendPrepare(conn_, fresh.c_str(), sql, parameters, nullptr) != 1) Unsent();
            Answered(settings_.AnswerBound(), false, false);
            name = fresh;
        }
        return name;
    }

    PGconn* conn_;
    const PostgresSettings settings_;
    std::unordered_map<const char*, std::string> statements_;
    Clock::time_point lastUsed_;
    // Never cleared once set; the connection is replaced instead.
    bool useless_ = false;
    bool inTransaction_ = false;
    bool committing_ = false;
};

// Begins on construction and rolls back on destruction unless Commit() was called. The storage's
// lambdas lean on this: an early return, such as an append that finds another log length, undoes
// the work and frees the transaction's locks. Keep it in a scope that ends before the connection
// is used for anything else.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.Begin(); }
    ~Transaction() {
        // On a broken connection there is nothing to send: the server rolls an open transaction
        // back when its session ends.
        if (!done_ && !c_.broken()) {
            // The destructor may run while another exception unwinds the stack, and one escaping
            // here would end the process. The first failure is the one that gets reported.
            try {
                c_.Rollback();
            } catch (...) {
            }
        }
    }
    void Commit() {
        // Set first, so that a COMMIT that fails is not followed by a ROLLBACK from the
        // destructor.
        done_ = true;
        c_.Commit();
    }

private:
    Connection& c_;
    bool done_ = false;
};

// Lets a list of any length travel as one parameter, so the statement text stays constant and is
// prepared once. dump() throws on text that is not valid UTF-8, which a guarded call reports as
// StorageFailure.
std::string JsonArray(const std::vector<std::string>& items) { return nlohmann::json(items).dump(); }

// As ludo_change_counters takes them.
std::string CounterChangesJson(const std::vector<CounterChange>& changes) {
    // An absent value becomes JSON null, which json_to_recordset reads as SQL NULL.
    // ludo_change_counters then skips the restart or the hold, which it applies only when the
    // column is not null.
    const auto optional = [](const std::optional<std::int64_t>& v) { return v ? nlohmann::json(*v) : nlohmann::json(); };
    nlohmann::json out = nlohmann::json::array();
    for (const auto& c : changes) {
        // The names must match the column list in ludo_change_counters, because a name missing
        // there or here reads as NULL without an error. For example, a counter at 4 with a = 1 and
        // hold_at = 5 reaches 5, so its count returns to 0 and it is locked until hold_until.
        out.push_back({{"k", c.key},
                       {"forget", c.forget},
                       {"restart", optional(c.restartIfStartedBefore)},
                       {"a", c.add},
                       {"hold_at", optional(c.holdAtCount)},
                       {"hold_until", c.holdUntil}});
    }
    return out.dump();
}

std::optional<AccountRecord> AccountFrom(const PgResult& r) {
    if (r.rows() == 0) return std::nullopt;
    // Goes by column position, so the SELECTs that end here must list id, email, display name,
    // password hash, creation time and sign-up key in this order.
    return AccountRecord{r.Text(0, 0), r.Text(0, 1), r.Text(0, 2), r.Text(0, 3), r.Integer(0, 4), r.Text(0, 5)};
}

std::vector<NodeRow> SubtreeRows(Connection& c, const std::string& key) {
    // The shared query has a LIMIT parameter for bounded reads. The largest bigint makes it no
    // limit here while the query text stays the same.
    constexpr auto kNoLimit = std::numeric_limits<std::int64_t>::max();
    // The temporary result lives until the end of this full expression, long enough for NodeRowsOf
    // to read it. For the key a/b the bounds take a/b and a/b/c but leave out a/b-x: it sorts
    // between a/b and a/b/ and so fails both halves of the OR.
    return NodeRowsOf(c.Query(kSubtreeRowsQuery, {key, key + "/", SubtreeEnd(key), std::to_string(kNoLimit)}).get());
}

// A tree write waiting for its group, as ludo_replace_subtrees takes it.
struct TreeWrite {
    nlohmann::json request;
    // Kept outside the JSON for the error message when the outcome is a quota failure.
    std::int64_t quotaBytes = 0;
    std::optional<Deadline> deadline;  // never sent once it has passed
    // Empty until the write is answered. Unexpired() skips a write that has one, which keeps an
    // answered write from being sent again, and ReplaceSubtree dereferences it once the queue
    // reports success.
    std::optional<Status> status;
};

// Builds the object that ludo_replace_subtrees reads by field name, so a renamed field must change
// in the SQL too. The function also hands the whole object to ludo_take_write_marks, along with
// the five fields taken from `terms`. HoldAndWriteRequest uses the same object for its single
// write.
nlohmann::json TreeWriteRequest(const TreePath& path, const std::vector<NodeRow>& rows,
                                const std::optional<TreeOwner>& owner, const WriteTerms& terms) {
    const std::string key = PathKey(path);
    nlohmann::json rowsJson = nlohmann::json::array();
    for (const auto& row : rows) {
        // An unknown write time is sent as null and stored as NULL, which reads as unknown again
        // later.
        const nlohmann::json written = row.writtenAt ? nlohmann::json(*row.writtenAt) : nlohmann::json();
        rowsJson.push_back({{"p", row.key}, {"k", static_cast<int>(row.kind)}, {"l", row.leafJson}, {"w", written}});
    }
    const std::string area = owner ? owner->areaKey : std::string();
    // Without an owner, "owner" is JSON null, which the ->> operator turns into SQL NULL. The
    // functions then skip the account check, the usage bookkeeping and the quota, and take no lock
    // on an area.
    return {{"key", key},
            {"from", key + "/"},
            {"to", SubtreeEnd(key)},
            {"ancestors", AncestorKeys(path)},
            {"rows", std::move(rowsJson)},
            {"owner", owner ? nlohmann::json(owner->userId) : nlohmann::json()},
            {"area", area},
            {"area_from", area + "/"},
            {"area_to", SubtreeEnd(area)},
            {"quota", owner ? owner->quotaBytes : 0},
            {"arrived", terms.arrivedMillis},
            {"ordered", terms.ordered},
            {"forget", terms.forgetBeforeMillis},
            {"rkey", terms.requestKey},
            {"rfp", terms.fingerprint}};
}

// Turns one outcome word into a status. "0" and "1" are return values of ludo_replace_subtree,
// LQ001 is the code it raises, and the words 2 to 4 are other answers of ludo_take_write_marks.
// What remains is the SQLSTATE of a failed write.
Status TreeWriteStatus(const std::string& outcome, std::int64_t quotaBytes) {
    if (outcome == "0") return Ok{};
    if (outcome == "1") return MakeError(ErrorCode::InvalidToken, "the token's account no longer exists");
    if (outcome == kQuotaExceeded) return QuotaExceeded(quotaBytes);
    if (outcome == "2") return StaleWriteRefused();
    if (outcome == "3") return Ok{};  // done by an earlier try with the same request key
    if (outcome == "4") return RequestKeyReusedRefused();
    return MakeError(ErrorCode::StorageFailure, "postgres: the tree write failed (SQLSTATE " + outcome + ")");
}

// The elements of a one-dimensional text[] of plain words, as PostgreSQL prints it: {0,1,LQ001}.
std::vector<std::string> WordsOf(std::string_view array) {
    std::vector<std::string> words;
    if (array.size() < 2) return words;
    // Drops the braces: {0,LQ001} becomes 0,LQ001 and yields two words, while {} becomes empty and
    // yields none. Quoted elements are not unpacked, so outcome words must stay free of commas,
    // quotes and blanks.
    array = array.substr(1, array.size() - 2);
    while (!array.empty()) {
        const auto comma = array.find(',');
        words.emplace_back(array.substr(0, comma));
        // The last word has no comma after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would never end.
        if (comma == std::string_view::npos) break;
        array.remove_prefix(comma + 1);
    }
    return words;
}

// Writes to one user's area always go to the same writer, so a server's groups seldom wait on
// each other; those with no owner go by their top two levels.
std::string WriterLane(const TreePath& path, const std::optional<TreeOwner>& owner) {
    // A group locks an owner's whole area exclusively, so two writers busy with one area would
    // only wait for each other.
    if (owner) return owner->areaKey;
    // The minimum keeps the end iterator inside a path of one level or none; such a path is used
    // whole.
    return PathKey(TreePath(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, path.size()))));
}

// Guarded may run a call's lambda twice, so a lambda must start afresh on each run: whatever it
// writes to captured variables has to be overwritten, not added to, by the second run.
class PostgresStorage final : public Storage {
public:
    PostgresStorage(std::string url, const PostgresSettings& settings)
        : url_(url),
          settings_(settings),
          connections_([url, settings] { return std::make_unique<Connection>(url, settings); }) {
        // Stands outside the try, so an exception from it leaves the constructor instead of
        // passing for a server that is merely unreachable.
        CheckPostgresUrl(url_);
        // Unreachable now, it serves as soon as it is reachable: the schema is made on first use.
        try {
            // Only a lost connection and a timeout are tolerated. A plain StorageError, such as a
            // schema statement the server rejects, leaves the constructor and stops the opening. A
            // read-only node counts as a lost connection, so it does not prevent a start.
            EnsureSchema(connections_.Current());
        } catch (const ConnectionLost&) {
            // The next call on this thread then opens a new connection instead of meeting the
            // broken one.
            connections_.DiscardCurrent();
        } catch (const StatementTimedOut&) {
            // Another server holds the schema's lock, or the node is slow: tried again on first use.
        }
        for (std::size_t i = 0; i < kTreeWriters; ++i) {
            // The pointers in a group refer to TreeWrite objects on the stacks of callers still
            // inside ReplaceSubtree, so the callback must not keep them after it returns. It
            // captures `this`, which ties the queues to this object's lifetime.
            treeWriters_.push_back(std::make_unique<BatchQueue<TreeWrite>>(
                kMaxTreeGroup, [this](const std::vector<TreeWrite*>& group) { WriteGroup(group); }));
        }
    }

    // Answers only when the node takes writes: a standby or a demoted primary is as good as none.
    Status Ping() override {
        return Guarded([](Connection& c) {
            // Two questions in one round trip: recovery mode marks a standby, and
            // transaction_read_only also covers a primary set to refuse writes. PostgreSQL prints
            // a true boolean as "t".
            if (c.Query("SELECT pg_is_in_recovery() OR current_setting('transaction_read_only')::boolean").Text(0, 0) ==
                "t")
                c.NodeTakesNoWrites();
            return Ok{};
        }, Replay::Read);
    }

    Status InsertAccount(const AccountRecord& a) override {
        return Guarded([&](Connection& c) -> Status {
            // Failure is allowed so that a duplicate comes back as a result to look at. No
            // transaction is open, which matters: inside one, the failed INSERT would make the
            // server reject the SELECT that follows. An empty sign-up key is stored as NULL.
            auto r = c.Query(
                "INSERT INTO accounts(id, email, display_name, password_hash, created_at, signup_key) "
                "VALUES($1, $2, $3, $4, $5::bigint, NULLIF($6, ''))",
                {a.id, a.email, a.displayName, a.passwordHash, std::to_string(a.createdAt), a.signUpKey}, true);
            if (r.ok()) return Ok{};
            if (r.SqlState() == kUniqueViolation) {
                // The account's id is fresh for every sign-up: found under it, it is this one's
                // first try, whose answer was lost with its connection.
                if (c.Query("SELECT 1 FROM accounts WHERE id = $1 AND email = $2", {a.id, a.email}).rows() > 0)
                    return Ok{};
                return MakeError(ErrorCode::EmailAlreadyInUse, "an account with this e-mail address exists");
            }
            // What is left is neither success nor a duplicate; it becomes a StorageFailure without
            // a retry.
            throw StorageError("postgres: could not insert the account (SQLSTATE " + r.SqlState() + ")");
        }, Replay::Idempotent);
    }

    Result<std::optional<AccountRecord>> FindAccountByEmail(const std::string& email) override {
        return Guarded([&](Connection& c) {
            return AccountFrom(c.Query(
                "SELECT id, email, display_name, password_hash, created_at, COALESCE(signup_key, '') FROM accounts "
                "WHERE email = $1",
                {email}));
        }, Replay::Read);
    }

    Result<std::optional<AccountRecord>> FindAccountById(const std::string& id) override {
        return Guarded([&](Connection& c) {
            return AccountFrom(c.Query(
                "SELECT id, email, display_name, password_hash, created_at, COALESCE(signup_key, '') FROM accounts "
                "WHERE id = $1",
                {id}));
        }, Replay::Read);
    }

    Status UpdateDisplayName(const std::string& id, const std::string& name) override {
        return Guarded([&](Connection& c) {
            // An unknown id matches no row and still answers Ok, so success does not prove that
            // the account exists.
            c.Query("UPDATE accounts SET display_name = $2 WHERE id = $1", {id, name});
            return Ok{};
        }, Replay::Idempotent);
    }

    Status DeleteAccount(const std::string& id) override {
        return Guarded([&](Connection& c) {
            // Both deletes take effect together, so no refresh token outlives its account halfway.
            // If the answer to COMMIT is lost, the second run finds nothing left to delete and
            // ends in the same state.
            Transaction tx(c);
            // The account before its tokens, the order a refresh locks them in.
            c.Query("DELETE FROM accounts WHERE id = $1", {id});
            c.Query("DELETE FROM refresh_tokens WHERE user_id = $1", {id});
            tx.Commit();
            return Ok{};
        }, Replay::Idempotent);
    }

    Status StoreSession(const NewSession& s) override {
        return Guarded([&](Connection& c) {
            const auto& t = s.token;
            // The function is one statement and so one transaction. When a replay runs into the
            // token's primary key, the counter changes made just before are undone with it, and
            // the sign-in is counted once.
            auto r = c.Query(
                "SELECT ludo_store_session($1, $2, $3::bigint, $4::bigint, $5::bigint, $6::bigint, $7::json)",
                {t.tokenHash, t.userId, std::to_string(t.expiresAt), std::to_string(s.now),
                 std::to_string(s.graceSeconds), std::to_string(s.maxTokens), CounterChangesJson(s.counters)},
                true);
            if (r.ok()) return Ok{};
            // A fresh token already stored for its user: this session's first try was committed.
            if (r.SqlState() != kUniqueViolation ||
                c.Query("SELECT 1 FROM refresh_tokens WHERE token_hash = $1 AND user_id = $2", {t.tokenHash, t.userId})
                        .rows() == 0)
                throw StorageError("postgres: could not store the session (SQLSTATE " + r.SqlState() + ")");
            return Ok{};
        }, Replay::Idempotent);
    }

    Result<std::optional<RefreshRecord>> RotateRefreshToken(const TokenRotation& t) override {
        return Guarded([&](Connection& c) -> std::optional<RefreshRecord> {
            auto r = c.Query(
                "SELECT r_user, r_expires, r_used FROM ludo_rotate_refresh_token($1, $2, $3::bigint, $4::bigint, "
                "$5::bigint, $6::bigint)",
                {t.tokenHash, t.successorHash, std::to_string(t.now), std::to_string(t.graceSeconds),
                 std::to_string(t.successorSeconds), std::to_string(t.maxTokens)});
            // No row means that the token is unknown, has expired, was used longer ago than the
            // grace, or has lost its account. With a first use at 100 and a grace of 30, a use at
            // 130 still gets a row and one at 131 does not.
            if (r.rows() == 0) return std::nullopt;
            // The third value is the use time as read before this call marked the token. 0 tells a
            // first use, which also stored the successor; any other value is the time of that
            // earlier use, and the successor passed this time was not stored.
            return RefreshRecord{t.tokenHash, r.Text(0, 0), r.Integer(0, 1), r.Integer(0, 2)};
        },
                       // A token's second use within its grace answers as its first did.
                       Replay::Idempotent);
    }

    Status RevokeRefreshToken(const std::string& hash) override {
        return Guarded([&](Connection& c) {
            // A token that is already gone deletes nothing and answers Ok as well.
            c.Query("DELETE FROM refresh_tokens WHERE token_hash = $1", {hash});
            return Ok{};
        }, Replay::Idempotent);
    }

    Result<std::int64_t> ChangeCountersUnlessHeld(const std::vector<CounterChange>& changes,
                                                  std::int64_t now) override {
        return Guarded([&](Connection& c) -> std::int64_t {
            // The true asks the function to refuse when any named counter is held. 0 means that
            // the changes were made; otherwise none was, and the answer is the latest end among
            // the holds. With holds until 500 and 700 and now at 600, the first has lapsed and 700
            // comes back.
            return c.Query("SELECT ludo_change_counters($1::json, $2::bigint, true)",
                           {CounterChangesJson(changes), std::to_string(now)})
                .Integer(0, 0);
        }, Replay::Idempotent);
    }

    Status ReplaceSubtree(const TreePath& path, const std::vector<NodeRow>& rows,
                          const std::optional<TreeOwner>& owner) override {
        // The terms and the deadline are taken here, per caller, because WriteGroup handles writes
        // of several callers at once and must judge each by its own.
        TreeWrite write{TreeWriteRequest(path, rows, owner, CurrentWriteTerms()), owner ? owner->quotaBytes : 0,
                        CurrentDeadline(), std::nullopt};
        // Equal lanes give equal hashes, so writes to one area meet in one queue. Different lanes
        // may share a writer, which costs only some waiting.
        auto& writer = *treeWriters_[std::hash<std::string>{}(WriterLane(path, owner)) % treeWriters_.size()];
        // Has to be checked before the status is read: a write refused by a closing queue has
        // none.
        if (!writer.Run(write)) return MakeError(ErrorCode::Unavailable, "the storage is closing");
        return *write.status;
    }

    Result<std::vector<NodeRow>> ReadSubtree(const TreePath& path) override {
        // A single statement reads a single snapshot, so a tree write committing at the same time
        // is seen whole or not at all.
        return Guarded([&](Connection& c) { return SubtreeRows(c, PathKey(path)); }, Replay::Read);
    }

    LoopReaderFactory LoopReaders() override {
        // Captures copies, so the factory does not depend on this object staying alive. Opening a
        // reader happens outside Guarded: its failures reach the caller as exceptions, not as
        // error results.
        return [url = url_, settings = settings_] { return OpenPostgresLoopReader(url, settings); };
    }

    Result<std::optional<PaidRequest>> MovePaidRequest(const AreaPath& request, PaidRequest paid) override {
        return Guarded([&](Connection& c) -> std::optional<PaidRequest> {
            const std::string key = PathKey(request.path);
            Transaction tx(c);
            // The user's coins are locked before the subtree, as RefuseRequest also does. With the
            // order swapped in one of them, a payout and a refusal of the same request could
            // deadlock.
            LockCoins(c, paid.userId);
            LockSubtree(c, request.path);
            const auto rows = SubtreeRows(c, key);
            // Nothing is stored there. The return rolls back, which frees both locks and leaves a
            // waiting hold as it was.
            if (rows.empty()) return std::nullopt;
            paid.requestJson = AssembleValue(key, rows).dump();
            paid.writtenAt = LatestWrite(rows);
            // Query sends no nulls, so a missing write time goes as empty text and NULLIF turns it
            // into NULL before the cast.
            c.Query(
                "INSERT INTO paid_requests(user_id, email, name, request, written_at, paid_at) "
                "VALUES($1, $2, $3, $4, NULLIF($5, '')::bigint, $6::bigint)",
                {paid.userId, paid.email, paid.name, paid.requestJson,
                 paid.writtenAt ? std::to_string(*paid.writtenAt) : std::string(),
                 std::to_string(paid.paidAt)});
            DeleteFromArea(c, request);
            SettleHold(c, paid.userId, HoldState::Paid);
            // The copy, the deletion and the settled hold take effect together here. The call is
            // Replay::Once because a second run after an unseen commit would find no rows and
            // answer that there was no request.
            tx.Commit();
            return paid;
        }, Replay::Once);
    }

    Result<std::vector<PaidRequest>> ReadPaidRequests() override {
        return Guarded([&](Connection& c) {
            // seq is handed out on insertion, so it gives a stable order even among payments that
            // share a paid_at second.
            auto r = c.Query(
                "SELECT user_id, email, name, request, written_at, paid_at FROM paid_requests ORDER BY seq");
            std::vector<PaidRequest> paid;
            for (int i = 0; i < r.rows(); ++i) {
                paid.push_back({r.Text(i, 0), r.Text(i, 1), r.Text(i, 2), r.Text(i, 3),
                                r.OptionalInteger(i, 4), r.Integer(i, 5)});
            }
            return paid;
        }, Replay::Read);
    }

    Result<bool> InsertCoinCredit(const CoinCredit& credit) override {
        // True when the credit is new, false when its id was stored before. It is one statement,
        // so no transaction is opened.
        return Guarded([&](Connection& c) { return InsertCredit(c, credit); }, Replay::Once);
    }

    Result<CoinBalance> ReadCoinBalance(const std::string& userId) override {
        return Guarded([&](Connection& c) { return Balance(c, userId); }, Replay::Read);
    }

    Status OpenAdSession(const AdSessionRecord& session, std::int64_t forgetBeforeMillis) override {
        return Guarded([&](Connection& c) {
            Transaction tx(c);
            // Old sessions are cleared only for the user opening a new one, so the work stays
            // small. Both steps share a transaction: if the insert fails, the old rows stay.
            c.Query("DELETE FROM ad_sessions WHERE user_id = $1 AND started_ms < $2::bigint",
                    {session.userId, std::to_string(forgetBeforeMillis)});
            c.Query("INSERT INTO ad_sessions(id, user_id, placement, started_ms) VALUES($1, $2, $3, $4::bigint)",
                    {session.id, session.userId, session.placement, std::to_string(session.startedMillis)});
            tx.Commit();
            return Ok{};
        }, Replay::Once);
    }

    Result<AdVerdict> FinishAdSession(const AdFinishRequest& finish) override {
        return Guarded([&](Connection& c) {
            Transaction tx(c);
            // The hour's count and the credit it allows are one step for the account.
            LockCoins(c, finish.userId);
            std::optional<AdSessionState> session;
            // The row lock holds the session until the commit. The lookup goes by id alone, and
            // the row's own user is passed to JudgeAdFinish together with the request.
            auto read = c.Query(
                "SELECT user_id, started_ms, finished_ms IS NOT NULL FROM ad_sessions WHERE id = $1 FOR UPDATE",
                {finish.sessionId});
            if (read.rows() > 0) session = AdSessionState{read.Text(0, 0), read.Integer(0, 1), read.Text(0, 2) == "t"};
            constexpr std::int64_t kHourMillis = 60 * 60 * 1000;
            // The window is the hour ending now and leaves out its start: at 10,000,000 ms it
            // counts credits later than 6,400,000, so one exactly an hour old no longer counts.
            const auto count = c.Query(
                "SELECT COUNT(*) FROM coin_credits WHERE user_id = $1 AND source = 'ad' AND at_ms > $2::bigint",
                {finish.userId, std::to_string(finish.nowMillis - kHourMillis)});
            const auto verdict = JudgeAdFinish(session, finish, count.Integer(0, 0));
            if (EndsAdSession(verdict)) {
                c.Query("UPDATE ad_sessions SET finished_ms = $2::bigint WHERE id = $1",
                        {finish.sessionId, std::to_string(finish.nowMillis)});
            }
            if (verdict == AdVerdict::Credit) {
                // The credit's id is derived from the session's, and InsertCredit ignores an id it
                // already has, so one session can bring at most one credit.
                InsertCredit(c, {"ad:" + finish.sessionId, finish.userId, finish.rules.creditPerVideo, "ad", "",
                                 finish.nowMillis});
            }
            // Reached for every verdict, since one that gives no credit may still have ended the
            // session.
            tx.Commit();
            return verdict;
        }, Replay::Once);
    }

    Result<HoldOutcome> HoldAndWriteRequest(const PayoutHold& hold, const TreePath& path,
                                            const std::vector<NodeRow>& rows, const TreeOwner& owner) override {
        return Guarded([&](Connection& c) -> Result<HoldOutcome> {
            Transaction tx(c);
            // Serialises every step that reads and then changes this user's coins. Without it, two
            // submits could both find the balance sufficient and both place a hold.
            LockCoins(c, hold.userId);
            const bool submitKnown =
                c.Query("SELECT 1 FROM coin_holds WHERE user_id = $1 AND submit_id = $2", {hold.userId, hold.submitId})
                    .rows() > 0;
            // State 0 is a hold that is placed but not yet settled; SettleHold moves it on.
            const bool waiting =
                c.Query("SELECT 1 FROM coin_holds WHERE user_id = $1 AND state = 0", {hold.userId}).rows() > 0;
            HoldOutcome outcome;
            outcome.balance = Balance(c, hold.userId);
            outcome.verdict = JudgeHold(submitKnown, waiting, outcome.balance, hold.amount);
            // Nothing has been written so far. The verdict and balance go back as a successful
            // result, and the transaction rolls back.
            if (outcome.verdict != HoldVerdict::Place) return outcome;
            c.Query("INSERT INTO coin_holds(user_id, submit_id, amount, state, at) VALUES($1, $2, $3::bigint, 0, $4::bigint)",
                    {hold.userId, hold.submitId, std::to_string(hold.amount), std::to_string(hold.atSeconds)});
            // The submit's id makes it idempotent; a hold is never placed without its request.
            auto terms = CurrentWriteTerms();
            terms.requestKey.clear();
            const auto w = TreeWriteRequest(path, rows, owner, terms);
            const auto mark = c.Query("SELECT ludo_take_write_marks($1::jsonb)", {w.dump()}).Text(0, 0);
            // Leaving without a commit also takes back the hold inserted above. Outcome "3" maps
            // to Ok in this function, so it would go on to the write.
            if (auto marked = TreeWriteStatus(mark, owner.quotaBytes); !marked) return marked.error();
            // Failure is allowed so that a quota refusal can become its own error. After a failed
            // statement PostgreSQL accepts only the end of the transaction, and the destructor's
            // ROLLBACK provides it.
            auto written = c.Query(
                "SELECT ludo_replace_subtree($1, $2, $3, $4::jsonb, $5::jsonb, $6, $7, $8, $9, $10::bigint)",
                {w["key"].get<std::string>(), w["from"].get<std::string>(), w["to"].get<std::string>(),
                 w["ancestors"].dump(), w["rows"].dump(), owner.userId, w["area"].get<std::string>(),
                 w["area_from"].get<std::string>(), w["area_to"].get<std::string>(), std::to_string(owner.quotaBytes)},
                true);
            const auto status = TreeWriteStatus(written.ok() ? written.Text(0, 0) : written.SqlState(), owner.quotaBytes);
            if (!status) return status.error();
            tx.Commit();
            // The balance was read before the hold was inserted, so the new hold's amount is not
            // yet in it.
            return outcome;
        }, Replay::Once);
    }

    Result<bool> RefuseRequest(const AreaPath& request, const std::string& userId) override {
        return Guarded([&](Connection& c) {
            Transaction tx(c);
            LockCoins(c, userId);
            LockSubtree(c, request.path);
            // Both steps run before their answers are combined; written as one || expression, the
            // second would be skipped whenever the first succeeded. Any deleted row makes the byte
            // count positive.
            const bool stored = DeleteFromArea(c, request) > 0;
            const bool freed = SettleHold(c, userId, HoldState::Refused);
            tx.Commit();
            return stored || freed;
        }, Replay::Once);
    }

    Result<bool> InsertRoom(const RoomRecord& room, const std::vector<std::string>& events) override {
        return Guarded([&](Connection& c) {
            Transaction tx(c);
            // Parameters are bound by number, not by position in VALUES: the phase is $6, the
            // event count $7 and the last event's time $8. A code already taken inserts nothing
            // and returns no row, which becomes false below.
            auto r = c.Query(
                "INSERT INTO rooms(code, players, host_id, seed, created_at, events, last_event_ms, phase) "
                "VALUES($1, $2::bigint, $3, $4, $5::bigint, $7::bigint, $8::bigint, $6::bigint) ON CONFLICT DO NOTHING "
                "RETURNING 1",
                {room.code, std::to_string(room.players), room.hostId, room.seedHex, std::to_string(room.createdAt),
                 std::to_string(static_cast<std::int64_t>(room.phase)), std::to_string(events.size()),
                 std::to_string(room.lastEventMillis)});
            if (r.rows() == 0) return false;
            InsertEvents(c, room.code, 0, events);
            // PostgreSQL delivers a notification only when its transaction commits, so a listener
            // that reads on hearing it finds the events there, and a rolled-back insert is never
            // announced.
            c.Query("SELECT pg_notify($1, $2)", {kRoomChannel, RoomNoticeText(room.code, static_cast<std::int64_t>(events.size()))});
            tx.Commit();
            return true;
        }, Replay::Once);
    }

    Result<std::optional<RoomRecord>> FindRoom(const std::string& code) override {
        return Guarded([&](Connection& c) -> std::optional<RoomRecord> {
            auto r = c.Query(
                "SELECT code, players, host_id, seed, created_at, events, last_event_ms, phase FROM rooms "
                "WHERE code = $1",
                {code});
            if (r.rows() == 0) return std::nullopt;
            // The phase was stored as the enum's integer value, so renumbering RoomPhase would
            // change what existing rows mean.
            return RoomRecord{r.Text(0, 0),    r.Integer(0, 1), r.Text(0, 2),
                              r.Text(0, 3),    r.Integer(0, 4), r.Integer(0, 5),
                              r.Integer(0, 6), static_cast<RoomPhase>(r.Integer(0, 7))};
        }, Replay::Read);
    }

    Result<bool> AppendRoomEvents(const RoomAppend& a) override {
        return Guarded([&](Connection& c) {
            Transaction tx(c);
            // The row lock makes a second server wait, then find the length changed and append nothing.
            auto claim = c.Query(
                "UPDATE rooms SET events = $3::bigint, last_event_ms = $4::bigint, phase = $5::bigint "
                "WHERE code = $1 AND events = $2::bigint RETURNING 1",
                {a.code, std::to_string(a.expectedEvents),
                 std::to_string(a.expectedEvents + static_cast<std::int64_t>(a.events.size())), std::to_string(a.atMillis),
                 std::to_string(static_cast<std::int64_t>(a.phase))});
            // Either the room is missing or its log has another length. The two are not told
            // apart.
            if (claim.rows() == 0) return false;
            // Starts numbering at the old length, so the two events of that example become 7 and
            // 8. The primary key on code and n would reject a number given twice.
            InsertEvents(c, a.code, a.expectedEvents, a.events);
            c.Query("SELECT pg_notify($1, $2)",
                    {kRoomChannel, RoomNoticeText(a.code, a.expectedEvents + static_cast<std::int64_t>(a.events.size()))});
            tx.Commit();
            return true;
        }, Replay::Once);
    }

    Result<std::vector<std::string>> ReadRoomEvents(const std::string& code, std::int64_t from,
                                                    std::int64_t limit) override {
        return Guarded([&](Connection& c) {
            // `from` is inclusive and events count from 0, so a reader that holds k events asks
            // from k. An unknown room and a start past the end both give an empty list.
            auto r = c.Query(
                "SELECT event FROM room_events WHERE code = $1 AND n >= $2::bigint ORDER BY n LIMIT $3::bigint",
                {code, std::to_string(from), std::to_string(limit)});
            std::vector<std::string> events;
            for (int i = 0; i < r.rows(); ++i) events.push_back(r.Text(i, 0));
            return events;
        }, Replay::Read);
    }

    Result<std::vector<std::string>> RoomsIdleSince(std::int64_t cutoff, std::int64_t limit) override {
        return Guarded([&](Connection& c) {
            // Oldest first, so a limit leaves the most recently idle rooms for a later call. The
            // cutoff itself is included here, unlike in DeleteRoomsIdleBefore. The index on phase
            // and last_event_ms matches both the filter and the order.
            auto r = c.Query(
                "SELECT code FROM rooms WHERE phase = $1::bigint AND last_event_ms <= $2::bigint "
                "ORDER BY last_event_ms LIMIT $3::bigint",
                {std::to_string(static_cast<std::int64_t>(RoomPhase::Playing)), std::to_string(cutoff),
                 std::to_string(limit)});
            std::vector<std::string> codes;
            for (int i = 0; i < r.rows(); ++i) codes.push_back(r.Text(i, 0));
            return codes;
        }, Replay::Read);
    }

    Result<std::optional<std::int64_t>> OldestRoomInPlayMillis() override {
        return Guarded([&](Connection& c) {
            auto r = c.Query("SELECT MIN(last_event_ms) FROM rooms WHERE phase = $1::bigint",
                             {std::to_string(static_cast<std::int64_t>(RoomPhase::Playing))});
            // MIN over no rows still returns one row, holding NULL, so row 0 exists even when no
            // room is in play and the answer is then nullopt.
            return r.OptionalInteger(0, 0);
        }, Replay::Read);
    }

    Result<std::int64_t> DeleteRoomsIdleBefore(std::int64_t cutoff) override {
        return Guarded([&](Connection& c) {
            Transaction tx(c);
            // The deleted rows stay locked until the commit. An append waiting for one of them
            // finds it gone afterwards and adds no events to a room that no longer exists.
            auto gone = c.Query("DELETE FROM rooms WHERE last_event_ms < $1::bigint RETURNING code",
                                {std::to_string(cutoff)});
            std::vector<std::string> codes;
            for (int i = 0; i < gone.rows(); ++i) codes.push_back(gone.Text(i, 0));
            // No foreign key ties events to rooms, so they are removed explicitly, in the same
            // transaction, by the codes just returned.
            c.Query("DELETE FROM room_events WHERE code = ANY (ARRAY(SELECT json_array_elements_text($1::json)))",
                    {JsonArray(codes)});
            tx.Commit();
            return static_cast<std::int64_t>(codes.size());
        }, Replay::Idempotent);
    }

    std::unique_ptr<RoomEventFeed> WatchRoomEvents(RoomEventHandler handler) override {
        // The feed gets the same channel name that the pg_notify calls use; with another one it
        // would connect but hear nothing. It has its own connection, apart from the per-thread
        // ones.
        return std::make_unique<PostgresRoomEventFeed>(url_, settings_, kRoomChannel, std::move(handler));
    }

private:
    static void InsertEvents(Connection& c, const std::string& code, std::int64_t first,
                             const std::vector<std::string>& events) {
        // WITH ORDINALITY counts from 1, hence the - 1: with first = 7 the elements get n = 7, 8
        // and so on. An empty list inserts nothing. All events go in one statement, so a long list
        // costs one round trip.
        c.Query(
            "INSERT INTO room_events(code, n, event) "
            "SELECT $1, $2::bigint + e.i - 1, e.v FROM json_array_elements_text($3::json) WITH ORDINALITY AS e(v, i)",
            {code, std::to_string(first), JsonArray(events)});
    }

    // The locks a tree write there takes, so a value written meanwhile is never deleted unseen.
    static void LockSubtree(Connection& c, const TreePath& path) {
        // Shared locks on the ancestors come before the exclusive one on the target, the order
        // ludo_replace_subtree uses. They last until the transaction ends, so the caller must have
        // one open: otherwise each would be released as soon as its statement finished.
        c.Query(
            "SELECT pg_advisory_xact_lock_shared(hashtextextended(a.k, 0)) FROM json_array_elements_text($1::json) AS a(k)",
            {JsonArray(AncestorKeys(path))});
        c.Query("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {PathKey(path)});
    }

    // Deletes the subtree, its bytes leaving its area's usage (as UsageAfterDelete() says);
    // answers those bytes. One statement.
    static std::int64_t DeleteFromArea(Connection& c, const AreaPath& at) {
        const std::string key = PathKey(at.path);
        // PostgreSQL runs a data-modifying WITH part to its end even if the final SELECT does not
        // refer to it, so "charged" takes effect. Usage stops at 0: with 100 recorded and 140
        // removed it becomes 0. An area without a usage row is left alone, since its first owned
        // write sums it up.
        return c.Query(
                    "WITH gone AS (DELETE FROM nodes WHERE path = $1 OR (path >= $2 AND path < $3) "
                    "RETURNING octet_length(path) + octet_length(leaf) AS n), "
                    "removed AS (SELECT COALESCE(SUM(n), 0) AS bytes FROM gone), "
                    "charged AS (UPDATE area_usage SET bytes = GREATEST(area_usage.bytes - removed.bytes, 0) "
                    "FROM removed WHERE area = $4 AND removed.bytes > 0) "
                    "SELECT bytes FROM removed",
                    {key, key + "/", SubtreeEnd(key), at.areaKey})
            .Integer(0, 0);
    }

    static void LockCoins(Connection& c, const std::string& userId) {
        // The prefix keeps this name apart from the tree locks, which hash a path with no prefix.
        // It is a transaction lock, so it guards nothing unless the caller has a Transaction open.
        c.Query("SELECT pg_advisory_xact_lock(hashtextextended('coins ' || $1, 0))", {userId});
    }

    static bool InsertCredit(Connection& c, const CoinCredit& credit) {
        // A duplicate id is skipped without an error and returns no row. That makes the row count
        // the answer, and an open transaction stays usable.
        return c.Query("INSERT INTO coin_credits(id, user_id, amount, source, reason, at_ms) "
                       "VALUES($1, $2, $3::bigint, $4, $5, $6::bigint) ON CONFLICT (id) DO NOTHING RETURNING 1",
                       {credit.id, credit.userId, std::to_string(credit.amount), credit.source, credit.reason,
                        std::to_string(credit.atMillis)})
                   .rows() > 0;
    }

    static CoinBalance Balance(Connection& c, const std::string& userId) {
        // One statement, so the three sums come from one snapshot. Aggregates without GROUP BY
        // return a row even for a user with no holds. Credits of 50 and 30, a waiting hold of 20
        // and a paid one of 40 give 80, 20 and 40.
        auto r = c.Query(
            "SELECT (SELECT COALESCE(SUM(amount), 0) FROM coin_credits WHERE user_id = $1), "
            "COALESCE(SUM(amount) FILTER (WHERE state = 0), 0), COALESCE(SUM(amount) FILTER (WHERE state = 1), 0) "
            "FROM coin_holds WHERE user_id = $1",
            {userId});
        return CoinBalance{r.Integer(0, 0), r.Integer(0, 1), r.Integer(0, 2)};
    }

    static bool SettleHold(Connection& c, const std::string& userId, HoldState state) {
        // Touches only a waiting hold, so one already settled keeps its state, and a user with
        // none waiting gets false.
        return c.Query("UPDATE coin_holds SET state = $2::integer WHERE user_id = $1 AND state = 0 RETURNING 1",
                       {userId, std::to_string(static_cast<int>(state))})
                   .rows() > 0;
    }

    // What a call may do once more after its connection was lost with its statement sent: a
    // read, and a write that ends the same however often it runs, run again; a write that must
    // not run twice answers that its outcome is unknown.
    enum class Replay { Read, Idempotent, Once };

    Error Unavailable(const std::string& message, const std::string& detail) const {
        // The message is the general text, while the exception's own text travels separately as
        // the detail. Guarded relies on that when it rewrites the error and carries the detail
        // over.
        return Error{ErrorCode::Unavailable, message, settings_.retryAfterSeconds, detail};
    }
    Error OutcomeUnknown(const std::string& detail) const {
        return Error{ErrorCode::OutcomeUnknown,
                     "the storage was lost after the request was sent: it may or may not have taken effect",
                     settings_.retryAfterSeconds, detail};
    }
    Error NotSentInTime() const {
        return Unavailable("the request's deadline passed before the storage was asked; nothing was changed", "");
    }

    void EnsureSchema(Connection& c) {
        // A quick exit for every call after the first success, without taking the mutex. The test
        // is repeated under the lock because another thread may have finished the scripts while
        // this one waited.
        if (schemaReady_) return;
        std::lock_guard lock(schemaMutex_);
        if (schemaReady_) return;
        // kSchema can define ludo_replace_subtrees before it creates ludo_take_write_marks
        // anywhere, because plpgsql looks up the functions it calls only when they run. If one
        // script throws, the flag stays false and the next call runs them all again.
        c.Script(kSchema);
        c.Script(kPostgresCoinSchema);
        c.Script(kPostgresWriteMarkSchema);
        schemaReady_ = true;
    }

    // The calling thread's connection, opened again when the server ended it while it was idle.
    Connection& Checked() {
        auto& c = connections_.Current();
        if (c.Usable()) return c;
        connections_.DiscardCurrent();
        // Not checked again, since it is newly opened. A failure to connect throws ConnectionLost
        // out of Checked(), which Attempts answers with Unavailable rather than another try.
        return connections_.Current();
    }

    // A deadlock victim, a refusal by a read-only node and (but for `Replay::Once`) a lost
    // connection run once more, on a fresh connection: after a failover every pooled connection
    // fails its next use. A write that may have been applied never answers "nothing was changed".
    template <class Fn>
    // Each call names its kind; the default is the one that never runs a write twice.
    auto Guarded(Fn&& fn, Replay replay = Replay::Once) -> ResultOf<std::invoke_result_t<Fn, Connection&>> {
        bool maybeApplied = false;
        auto result = Attempts(fn, replay, maybeApplied);
        // Needed when the second run fails differently from the first. Say an idempotent write
        // loses the answer to its COMMIT, and reconnecting then fails: the last error claims that
        // nothing was changed, although the first run may have committed.
        if (!result && maybeApplied && result.error().code == ErrorCode::Unavailable)
            return OutcomeUnknown(result.error().detail);
        return result;
    }

    template <class Fn>
    auto Attempts(Fn& fn, Replay replay, bool& maybeApplied) -> ResultOf<std::invoke_result_t<Fn, Connection&>> {
        try {
            // At most two runs: each branch that falls through to another turn throws when
            // `attempt` is already 1.
            for (int attempt = 0;; ++attempt) {
                // Looked at before each run, so a retry is not begun for a request whose time ran
                // out during the first.
                if (DeadlinePassed()) return NotSentInTime();
                auto& connection = Checked();
                try {
                    EnsureSchema(connection);
                } catch (...) {
                    // A failure of the schema is not retried within this call, but a broken
                    // connection must not be left for the thread's next one.
                    if (connection.broken()) connections_.DiscardCurrent();
                    throw;
                }
                try {
                    return fn(connection);
                } catch (const DeadlockVictim&) {
                    // The connection is kept: it is healthy, and the lambda's Transaction has
                    // already rolled back while the exception unwound.
                    if (attempt > 0) throw;
                } catch (const ConnectionLost& lost) {
                    // Discarded before anything else, so that each way out of this branch leaves
                    // the thread without the dead connection.
                    connections_.DiscardCurrent();
                    // Recorded even when the call is about to run again, because the final answer
                    // depends on it. A read has no effect to be unsure about.
                    if (lost.maybeApplied && replay != Replay::Read) maybeApplied = true;
                    // A Replay::Once call stops here only if its effect is in doubt. One lost
                    // before its COMMIT was sent goes on and runs again.
                    if (lost.maybeApplied && replay == Replay::Once) return OutcomeUnknown(lost.what());
                    if (attempt > 0) throw;
                } catch (...) {
                    if (connection.broken()) connections_.DiscardCurrent();
                    throw;
                }
            }
        } catch (const NodeReadOnly& refused) {
            // Must precede the handler for ConnectionLost, its base class, which would otherwise
            // catch it and report an unreachable storage.
            return Unavailable("the storage takes no writes now (a failover may be under way); nothing was changed",
                               refused.what());
        } catch (const ConnectionLost& lost) {
            return Unavailable("the storage cannot be reached; nothing was changed", lost.what());
        } catch (const StatementTimedOut& late) {
            return Unavailable("the storage did not answer in time; nothing was changed", late.what());
        } catch (const DeadlockVictim& victim) {
            return Unavailable("the storage is busy; nothing was changed", victim.what());
        } catch (const std::exception& ex) {
            // Also takes in exceptions from outside the storage's own types, such as a number that
            // does not parse or JSON text that is not UTF-8.
            return MakeError(ErrorCode::StorageFailure, ex.what());
        }
    }

    std::string url_;
    PostgresSettings settings_;
    // Atomic because EnsureSchema reads it without holding the mutex.
    std::atomic<bool> schemaReady_{false};
    std::mutex schemaMutex_;

    // One statement and one commit for the whole group, answered only once it is committed.
    // A write whose deadline passed while it waited is dropped, never sent: its client has gone.
    // That is looked at whenever the group is sent, a try on a fresh connection and a replay too.
    // `unknown` when an earlier try of these writes was lost after it was sent.
    void WriteGroup(const std::vector<TreeWrite*>& group, bool replayed = false, bool unknown = false) {
        // Lives outside the lambda because the outcomes are matched to it by position after
        // Guarded has returned.
        std::vector<TreeWrite*> sent;
        auto outcomes = Guarded(
            [&](Connection& c) {
                // Assigned anew on each run, so a write that expired between two tries drops out
                // of the second.
                sent = Unexpired(group, unknown);
                if (sent.empty()) return std::vector<std::string>();
                nlohmann::json writes = nlohmann::json::array();
                for (const auto* write : sent) writes.push_back(write->request);
                auto words = WordsOf(c.Query("SELECT ludo_replace_subtrees($1::jsonb)", {writes.dump()}).Text(0, 0));
                // Position is the only link between an outcome and its write, so a list of another
                // length cannot be shared out.
                if (words.size() != sent.size())
                    throw StorageError("postgres: the tree writes answered too few outcomes");
                return words;
            },
            Replay::Once);
        if (!outcomes) {
            // Dropped before the failure: those still waiting are the ones it concerns.
            if (sent.empty()) sent = Unexpired(group, unknown);
            if (sent.empty()) return;
            // Three ways on from a failure: an unknown or unavailable outcome sends the group once
            // more, a StorageFailure splits it, and what remains is given to each write as its
            // error.
            const auto code = outcomes.error().code;
            if ((code == ErrorCode::OutcomeUnknown || code == ErrorCode::Unavailable) && !replayed) {
                // A replaced subtree is the same replaced twice: the whole group once more, on a
                // fresh connection, but never write by write, which would order them anew.
                return WriteGroup(sent, true, code == ErrorCode::OutcomeUnknown);
            }
            // An earlier try may have been committed, so no later failure can prove that nothing
            // changed. A definite error is therefore turned into an unknown outcome, and the group
            // is not split.
            if (unknown) {
                if (code != ErrorCode::OutcomeUnknown) outcomes = OutcomeUnknown(outcomes.error().detail);
            } else if (code == ErrorCode::StorageFailure && sent.size() > 1) {
                // The group failed as a whole and did nothing (a value that cannot be sent, say):
                // each write again on its own.
                for (auto* write : sent) WriteGroup({write}, replayed);
                return;
            }
        }
        for (std::size_t i = 0; i < sent.size(); ++i) {
            // On success each write gets its own word's status; on failure all those sent share
            // the one error.
            sent[i]->status = outcomes ? TreeWriteStatus((*outcomes)[i], sent[i]->quotaBytes)
                                       : Status(outcomes.error());
        }
    }

    // The writes whose deadline has not passed; the others are answered here.
    std::vector<TreeWrite*> Unexpired(const std::vector<TreeWrite*>& writes, bool unknown) const {
        // Works by the clock at the moment of sending, so calling it again for the same group can
        // return fewer writes. The order of those left is kept, as the outcomes are matched by
        // position.
        std::vector<TreeWrite*> left;
        const auto now = std::chrono::steady_clock::now();
        for (auto* write : writes) {
            // A write dropped by an earlier call is already answered. Skipping it keeps that
            // answer from being replaced.
            if (write->status) continue;
            // A deadline equal to now counts as passed. Which error the write gets depends on
            // `unknown`: after a try whose result was lost, it would be wrong to say that nothing
            // was changed.
            if (write->deadline && *write->deadline <= now)
                write->status = unknown ? Status(OutcomeUnknown("the deadline passed before the write ran again"))
                                        : Status(NotSentInTime());
            else
                left.push_back(write);
        }
        return left;
    }

    // More writers commit side by side; a group stays under PostgreSQL's 64 cached subtransactions.
    static constexpr std::size_t kTreeWriters = 8;
    // Each write's exception block in ludo_replace_subtrees opens a subtransaction, so a full
    // group opens 48 of them there. Raising this number spends the room left below 64.
    static constexpr std::size_t kMaxTreeGroup = 48;

    ThreadConnections<Connection> connections_;
    std::vector<std::unique_ptr<BatchQueue<TreeWrite>>> treeWriters_;  // after the connections they use
};

}  // namespace

// Throws when the constructor lets an exception out, as for a schema statement the server rejects.
// An unreachable server does not make it throw: the storage is returned and connects on first use.
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url, const PostgresSettings& settings) {
    return std::make_unique<PostgresStorage>(url, settings);
}

}  // namespace ludo::service
