/*
 * Stores accounts, refresh tokens, attempt counters, tree nodes, paid requests, coins and game
 * rooms in one SQLite file. Writes go as lambdas through Writing to a single GroupCommit; reads go
 * through Reading on the calling thread's own connection. Both turn exceptions into
 * StorageFailure, and they share the writes_ counter, which tells a thread's shared snapshot that
 * data may have changed. A write that must check first does so in the same lambda as the change,
 * and its answer leaves through a captured local that is used only when Writing succeeded.
 */
#include "sqlite_storage.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "server/core/area_usage.h"
#include "group_commit.h"
#include "server/core/result_of.h"
#include "sqlite_coin_ledger.h"
#include "shared_snapshot.h"
#include "sqlite_connection.h"
#include "sqlite_write_marks.h"
#include "server/core/thread_connections.h"
#include "server/core/write_terms.h"

namespace ludo::service {
namespace {

using sqlite::Connection;
using sqlite::GroupCommit;
using sqlite::SharedSnapshot;
using sqlite::Statement;

// Creates only the tables that are missing, so a table in an older file keeps its old columns
// until Migrate runs. A new column therefore needs a step there too: accounts.signup_key is not
// listed here and comes from Migrate even in a new file. The rooms indexes are also made there,
// since an old file has no last_event_ms yet when this script runs.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  display_name TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS refresh_tokens(
  token_hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used_at INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS refresh_tokens_by_user ON refresh_tokens(user_id);
CREATE TABLE IF NOT EXISTS attempts(
  bucket TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  window_start INTEGER NOT NULL,
  locked_until INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS nodes(
  path TEXT PRIMARY KEY,
  kind INTEGER NOT NULL,
  leaf TEXT NOT NULL,
  written_at INTEGER) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS paid_requests(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL,
  email TEXT NOT NULL,
  name TEXT NOT NULL,
  request TEXT NOT NULL,
  written_at INTEGER,
  paid_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS area_usage(
  area TEXT PRIMARY KEY,
  bytes INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS rooms(
  code TEXT PRIMARY KEY,
  players INTEGER NOT NULL,
  host_id TEXT NOT NULL,
  seed TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  events INTEGER NOT NULL,
  last_event_ms INTEGER NOT NULL,
  phase INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS room_events(
  code TEXT NOT NULL,
  n INTEGER NOT NULL,
  event TEXT NOT NULL,
  PRIMARY KEY(code, n)) WITHOUT ROWID;
)sql";

// Expects a query whose first result column is a column name. The statement is reset on return, so
// no open read stands in the way of the ALTER TABLE that may follow.
bool HasColumn(Connection& c, const char* columnsQuery, const std::string& column) {
    auto columns = c.Prepare(columnsQuery);
    bool found = false;
    while (columns.Step()) found = found || columns.Text(0) == column;
    return found;
}

// Databases made before tokens had a use time marked them used with a flag; those made before
// write times were kept read as written at an unknown time. The writer runs this alone.
void Migrate(Connection& c) {
    if (!HasColumn(c, "SELECT name FROM pragma_table_info('refresh_tokens')", "used_at")) {
        c.Exec("ALTER TABLE refresh_tokens ADD COLUMN used_at INTEGER NOT NULL DEFAULT 0");
        // A used_at of 0 means not yet used, so flagged tokens need some other value. With 1,
        // RotateRefreshToken refuses them and the user's next PutRefreshToken deletes them.
        c.Exec("UPDATE refresh_tokens SET used_at = 1 WHERE used <> 0");  // long past any grace
    }
    if (!HasColumn(c, "SELECT name FROM pragma_table_info('nodes')", "written_at")) {
        c.Exec("BEGIN IMMEDIATE");
        // Checked again under the write lock, so two processes opening one old file do not both add it.
        if (!HasColumn(c, "SELECT name FROM pragma_table_info('nodes')", "written_at"))
            c.Exec("ALTER TABLE nodes ADD COLUMN written_at INTEGER");
        c.Exec("COMMIT");
    }
    if (!HasColumn(c, "SELECT name FROM pragma_table_info('accounts')", "signup_key")) {
        // The check outside the transaction spares a file that is already up to date the write
        // lock; the one inside decides.
        c.Exec("BEGIN IMMEDIATE");
        if (!HasColumn(c, "SELECT name FROM pragma_table_info('accounts')", "signup_key"))
            c.Exec("ALTER TABLE accounts ADD COLUMN signup_key TEXT");
        c.Exec("COMMIT");
    }
    // Rooms made when turn times were whole seconds kept their last event's time in seconds.
    if (HasColumn(c, "SELECT name FROM pragma_table_info('rooms')", "last_event_at")) {
        c.Exec("BEGIN IMMEDIATE");
        if (HasColumn(c, "SELECT name FROM pragma_table_info('rooms')", "last_event_at")) {
            // Rename and conversion commit together. If the rename alone were kept, the old name
            // would be gone and no later start would convert the seconds. A time of 1700 becomes
            // 1700000, and the check under the lock keeps a second process from multiplying it
            // again.
            c.Exec("ALTER TABLE rooms RENAME COLUMN last_event_at TO last_event_ms");
            c.Exec("UPDATE rooms SET last_event_ms = last_event_ms * 1000");
        }
        c.Exec("COMMIT");
    }
    // After the migration: the index names are those of the old tables, which the rename kept.
    c.Exec("CREATE INDEX IF NOT EXISTS rooms_by_phase_and_last_event ON rooms(phase, last_event_ms)");
    // For DeleteRoomsIdleBefore, which goes by time whatever the phase. The index above starts
    // with the phase and suits the queries on rooms in play.
    c.Exec("CREATE INDEX IF NOT EXISTS rooms_by_last_event ON rooms(last_event_ms)");
}

// Binds the subtree at `key` as every statement on one takes it: ?1 the key, ?2 the key and "/",
// ?3 the end of its range.
Statement& BindSubtree(Statement& s, const std::string& key) {
    // The range from ?1 to ?3 alone is too wide, because some characters sort before "/". For the
    // key a/b it also covers a sibling a/b-1, which is neither equal to a/b nor at or after a/b/,
    // so the filter on ?1 and ?2 in each statement drops it.
    return s.Bind(1, key).Bind(2, key + "/").Bind(3, SubtreeEnd(key));
}

// At most `maxRows` rows when given (SQLite reads a negative limit as none). Every statement on a
// subtree takes one range of the key, filtered: written as "= ?1 OR a range" it would be two
// searches merged through a temporary table, built and dropped every time.
std::vector<NodeRow> SubtreeRows(Connection& c, const std::string& key,
                                 std::optional<std::size_t> maxRows = std::nullopt) {
    auto s = c.Prepare(
        "SELECT path, kind, leaf, written_at FROM nodes WHERE path >= ?1 AND path < ?3 AND (path = ?1 OR path >= ?2) LIMIT ?4");
    BindSubtree(s, key);
    s.Bind(4, maxRows ? static_cast<std::int64_t>(*maxRows) : std::int64_t{-1});
    // Stays empty when nothing is stored at the key; that is not an error.
    std::vector<NodeRow> rows;
    while (s.Step())
        rows.push_back({s.Text(0), static_cast<NodeKind>(s.Integer(1)), s.Text(2), s.OptionalInteger(3)});
    return rows;
}

// Deletes the subtree at `key`; answers the bytes its rows held.
std::int64_t DeleteSubtree(Connection& c, const std::string& key) {
    // length() of a text counts characters, so the cast to BLOB is what yields bytes: a letter of
    // two UTF-8 bytes counts 2. ReplaceRows measures the rows it adds with std::string::size(),
    // also in bytes, and the two have to agree or area_usage would drift.
    auto del = c.Prepare(R"sql(DELETE FROM nodes WHERE path >= ?1 AND path < ?3 AND (path = ?1 OR path >= ?2)
                         RETURNING length(CAST(path AS BLOB)) + length(CAST(leaf AS BLOB)))sql");
    BindSubtree(del, key);
    std::int64_t removed = 0;
    while (del.Step()) removed += del.Integer(0);
    return removed;
}

// Reads columns by position, so a SELECT given to FindAccount has to list them in exactly this
// order.
AccountRecord ReadAccount(const Statement& s) {
    return AccountRecord{s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.Integer(4), s.Text(5)};
}

// Stores a fresh token and drops the user's tokens that are expired, used longer ago than the
// grace, or unused beyond the newest `maxTokens`.
void PutRefreshToken(Connection& c, const RefreshRecord& t, std::int64_t now, std::int64_t grace,
                     std::int64_t maxTokens) {
    // The grace ends as it does in RotateRefreshToken: with now = 1000 and a grace of 30, a token
    // used at 970 stays and one used at 969 goes.
    c.Prepare(
         "DELETE FROM refresh_tokens WHERE user_id = ?1 AND (expires_at <= ?2 OR (used_at > 0 AND used_at + ?3 < ?2))")
        .Bind(1, t.userId)
        .Bind(2, now)
        .Bind(3, grace)
        .Run();
    // Inserted before the trim below, so the new token counts towards maxTokens as well.
    c.Prepare("INSERT INTO refresh_tokens(token_hash, user_id, expires_at, used_at) VALUES(?1, ?2, ?3, 0)")
        .Bind(1, t.tokenHash)
        .Bind(2, t.userId)
        .Bind(3, t.expiresAt)
        .Run();
    // Newest means the latest expires_at. With maxTokens = 3 and four unused tokens after the
    // insert, the one that expires first is deleted. Used tokens still within their grace are
    // neither counted nor removed here.
    c.Prepare(R"sql(DELETE FROM refresh_tokens WHERE user_id = ?1 AND used_at = 0 AND token_hash NOT IN (
                    SELECT token_hash FROM refresh_tokens WHERE user_id = ?1 AND used_at = 0
                    ORDER BY expires_at DESC LIMIT ?2))sql")
        .Bind(1, t.userId)
        .Bind(2, maxTokens)
        .Run();
}

// Stores the counter as `change` leaves it.
void ChangeCounter(Connection& c, const CounterChange& change, std::int64_t now) {
    auto s = c.Prepare("SELECT failures, window_start, locked_until FROM attempts WHERE bucket = ?1");
    s.Bind(1, change.key);
    std::optional<CounterState> stored;
    if (s.Step()) stored = CounterState{s.Integer(0), s.Integer(1), s.Integer(2)};
    // The next state is worked out from the stored one, or from none when the bucket has no row.
    // An equal state costs no write, and an empty one removes the row. Read and write have to
    // share one write transaction; otherwise two changes could start from the same count and one
    // would be lost.
    const auto changed = Changed(stored, change, now);
    if (changed == stored) return;
    if (!changed) {
        c.Prepare("DELETE FROM attempts WHERE bucket = ?1").Bind(1, change.key).Run();
        return;
    }
    c.Prepare("INSERT OR REPLACE INTO attempts(bucket, failures, window_start, locked_until) VALUES(?1, ?2, ?3, ?4)")
        .Bind(1, change.key)
        .Bind(2, changed->count)
        .Bind(3, changed->windowStart)
        .Bind(4, changed->heldUntil)
        .Run();
}

// The latest time a hold on one of the counters ends, when it is after `now`; else 0.
std::int64_t LatestHold(Connection& c, const std::vector<CounterChange>& changes, std::int64_t now) {
    std::int64_t latest = 0;
    for (const auto& change : changes) {
        // Holds that are over give no row: with now = 100 and ends at 90, 130 and 160 the answer
        // is 160, and with an end at 100 alone it is 0.
        auto s = c.Prepare("SELECT locked_until FROM attempts WHERE bucket = ?1 AND locked_until > ?2");
        s.Bind(1, change.key).Bind(2, now);
        if (s.Step()) latest = std::max(latest, s.Integer(0));
    }
    return latest;
}

// Readers belong to one thread each, while all threads share the writer. An unknown token, a taken
// room code or an append that came too late is reported as an empty or false value, not as an
// error, so callers have to look at the value as well as at the Result.
class SqliteStorage final : public Storage {
public:
    // The factory captures its own copy of the path, because it is kept in readers_ after the
    // constructor's argument is gone.
    SqliteStorage(const std::filesystem::path& file, bool createMissingFile)
        : readers_([file] { return std::make_unique<Reader>(file); }) {
        auto writer = std::make_unique<Connection>(file, createMissingFile);
        // The order matters: Migrate alters tables that must exist by then, and the connection
        // goes to the GroupCommit last, so no write can be queued before the tables have their
        // final columns.
        writer->Exec(kSchema);
        sqlite::CreateCoinTables(*writer);
        sqlite::CreateWriteMarkTables(*writer);
        Migrate(*writer);
        writer_ = std::make_unique<GroupCommit>(std::move(writer));
    }

    Status Ping() override {
        return Reading([&](Connection& c) {
            // The query itself needs no table; what is tested is mostly that this thread's
            // connection opens and answers. A failure comes back as StorageFailure.
            c.Prepare("SELECT 1").Step();
            return Ok{};
        });
    }

    Status InsertAccount(const AccountRecord& a) override {
        return Writing([&](Connection& c) -> Status {
            auto s = c.Prepare(
                "INSERT INTO accounts(id, email, display_name, password_hash, created_at, signup_key) "
                "VALUES(?1, ?2, ?3, ?4, ?5, NULLIF(?6, ''))");
            s.Bind(1, a.id)
                .Bind(2, a.email)
                .Bind(3, a.displayName)
                .Bind(4, a.passwordHash)
                .Bind(5, a.createdAt)
                .Bind(6, a.signUpKey);
            // The UNIQUE constraint on email decides, not a SELECT beforehand, so of two sign-ups
            // racing for one address just one is stored.
            if (!s.RunUnlessDuplicate()) {
                return MakeError(ErrorCode::EmailAlreadyInUse, "an account with this e-mail address exists");
            }
            return Ok{};
        });
    }

    // The column has no collation of its own, so addresses are compared byte for byte and differ
    // when only their case does. Any normalising has to happen before the call, for inserts and
    // lookups alike.
    Result<std::optional<AccountRecord>> FindAccountByEmail(const std::string& email) override {
        return FindAccount(
            "SELECT id, email, display_name, password_hash, created_at, signup_key FROM accounts WHERE email = ?1",
            email);
    }

    Result<std::optional<AccountRecord>> FindAccountById(const std::string& id) override {
        return FindAccount(
            "SELECT id, email, display_name, password_hash, created_at, signup_key FROM accounts WHERE id = ?1", id);
    }

    Status UpdateDisplayName(const std::string& id, const std::string& name) override {
        return Writing([&](Connection& c) -> Status {
            // An unknown id changes no row and still answers Ok.
            c.Prepare("UPDATE accounts SET display_name = ?2 WHERE id = ?1").Bind(1, id).Bind(2, name).Run();
            return Ok{};
        });
    }

    Status DeleteAccount(const std::string& id) override {
        return Writing([&](Connection& c) -> Status {
            // No foreign key ties tokens to accounts, so they are deleted here by hand. Tree
            // nodes, rooms and paid requests stay; a later write with this user as owner is
            // refused by the account check in ReplaceRows.
            c.Prepare("DELETE FROM refresh_tokens WHERE user_id = ?1").Bind(1, id).Run();
            c.Prepare("DELETE FROM accounts WHERE id = ?1").Bind(1, id).Run();
            return Ok{};
        });
    }

    Status StoreSession(const NewSession& s) override {
        return Writing([&](Connection& c) -> Status {
            // The counter changes and the token belong to one piece of work, so they are stored
            // together.
            for (const auto& change : s.counters) ChangeCounter(c, change, s.now);
            PutRefreshToken(c, s.token, s.now, s.graceSeconds, s.maxTokens);
            return Ok{};
        });
    }

    // Swaps a token for its successor and answers the old record as it stood before the call.
    // Empty means refused: unknown, expired, used longer ago than the grace, or its account is
    // gone. The caller tells the two kinds of success apart by usedAt: 0 when the successor was
    // stored just now, anything else for a repeat within the grace, which stores no successor.
    Result<std::optional<RefreshRecord>> RotateRefreshToken(const TokenRotation& r) override {
        std::optional<RefreshRecord> out;
        auto done = Writing([&](Connection& c) -> Status {
            auto s =
                c.Prepare("SELECT user_id, expires_at, used_at FROM refresh_tokens WHERE token_hash = ?1");
            s.Bind(1, r.tokenHash);
            if (!s.Step()) return Ok{};
            RefreshRecord old{r.tokenHash, s.Text(0), s.Integer(1), s.Integer(2)};
            if (old.expiresAt <= r.now) return Ok{};
            if (old.usedAt != 0) {
                // A token used at 1000 with a grace of 30 is still answered at 1030 and refused
                // from 1031 on.
                if (old.usedAt + r.graceSeconds >= r.now) out = std::move(old);
                return Ok{};
            }
            if (!c.Prepare("SELECT 1 FROM accounts WHERE id = ?1").Bind(1, old.userId).Step()) return Ok{};
            // Marked before PutRefreshToken runs, so the old token no longer takes one of the
            // maxTokens places. With used_at equal to now it also escapes the clean-up there and
            // can live out its grace.
            c.Prepare("UPDATE refresh_tokens SET used_at = ?2 WHERE token_hash = ?1")
                .Bind(1, r.tokenHash)
                .Bind(2, r.now)
                .Run();
            PutRefreshToken(c, {r.successorHash, old.userId, r.now + r.successorSeconds, 0}, r.now, r.graceSeconds,
                            r.maxTokens);
            out = std::move(old);
            return Ok{};
        });
        if (!done) return done.error();
        return out;
    }

    Status RevokeRefreshToken(const std::string& hash) override {
        return Writing([&](Connection& c) -> Status {
            // The row is deleted, not marked as used, so a revoked token gets no grace. An unknown
            // hash is no error.
            c.Prepare("DELETE FROM refresh_tokens WHERE token_hash = ?1").Bind(1, hash).Run();
            return Ok{};
        });
    }

    Result<std::int64_t> ChangeCountersUnlessHeld(const std::vector<CounterChange>& changes,
                                                  std::int64_t now) override {
        std::int64_t heldUntil = 0;
        auto done = Writing([&](Connection& c) -> Status {
            // One hold blocks the whole list: no counter changes, and the latest end is returned.
            // An answer of 0 means all changes were applied. The holds are read before the
            // changes, so one that these changes start is not reported until the next call.
            // Checking in the same work keeps another write from placing a hold in between.
            heldUntil = LatestHold(c, changes, now);
            if (heldUntil > 0) return Ok{};
            for (const auto& change : changes) ChangeCounter(c, change, now);
            return Ok{};
        });
        if (!done) return done.error();
        return heldUntil;
    }

    Status ReplaceSubtree(const TreePath& path, const std::vector<NodeRow>& rows,
                          const std::optional<TreeOwner>& owner) override {
        // Taken before the work is handed over, so the work uses the terms of this call whenever
        // the writer gets to it.
        const auto terms = CurrentWriteTerms();
        return Writing([&](Connection& c) { return ReplaceRows(c, path, rows, owner, terms); });
    }

    Result<std::vector<NodeRow>> ReadSubtree(const TreePath& path) override {
        return Reading([&](Connection& c) { return SubtreeRows(c, PathKey(path)); });
    }

    Result<std::optional<std::vector<NodeRow>>> ReadSmallSubtree(const TreePath& path,
                                                                 std::size_t maxRows) override {
        return Reading([&](Connection& c) {
            // One row past the limit tells a subtree that is too big, without reading it all.
            auto rows = SubtreeRows(c, PathKey(path), maxRows + 1);
            // No value means too big, while a path with nothing stored answers an empty list. With
            // maxRows = 100 up to 101 rows are read, and the 101st leads to no value.
            if (rows.size() > maxRows) return std::optional<std::vector<NodeRow>>();
            return std::optional(std::move(rows));
        });
    }

    bool ReadsAreLocal() const override { return true; }

    // Acts on the calling thread's reader only, so the begin, the reads it covers and the end all
    // have to happen on one thread.
    void BeginSharedReads() override {
        try {
            readers_.Current().snapshot.Begin();
        } catch (const std::exception&) {  // no connection: the next read reports why
        }
    }

    void EndSharedReads() override {
        try {
            auto& reader = readers_.Current();
            reader.snapshot.End(reader.connection);
        } catch (const std::exception&) {
        }
    }

    // Copies the request from the tree to paid_requests, deletes it from its area and settles the
    // user's hold in one piece of work, so it cannot end up recorded as paid and still open. A
    // second call finds no rows and answers empty, which keeps a request from being recorded
    // twice.
    Result<std::optional<PaidRequest>> MovePaidRequest(const AreaPath& request, PaidRequest paid) override {
        std::optional<PaidRequest> moved;
        auto done = Writing([&](Connection& c) -> Status {
            const std::string key = PathKey(request.path);
            const auto rows = SubtreeRows(c, key);
            if (rows.empty()) return Ok{};
            // The stored rows replace whatever the caller put in these two fields. They have to be
            // read before DeleteFromArea removes the rows.
            paid.requestJson = AssembleValue(key, rows).dump();
            paid.writtenAt = LatestWrite(rows);
            c.Prepare(
                 "INSERT INTO paid_requests(user_id, email, name, request, written_at, paid_at) "
                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
                .Bind(1, paid.userId)
                .Bind(2, paid.email)
                .Bind(3, paid.name)
                .Bind(4, paid.requestJson)
                .Bind(5, paid.writtenAt)
                .Bind(6, paid.paidAt)
                .Run();
            DeleteFromArea(c, request);
            sqlite::SettleHold(c, paid.userId, HoldState::Paid);
            moved = paid;
            return Ok{};
        });
        if (!done) return done.error();
        return moved;
    }

    Result<std::vector<PaidRequest>> ReadPaidRequests() override {
        return Reading([&](Connection& c) {
            // seq grows with each insert and AUTOINCREMENT does not hand a number out twice, so
            // the list is in the order the requests were moved.
            auto s = c.Prepare(
                "SELECT user_id, email, name, request, written_at, paid_at FROM paid_requests ORDER BY seq");
            std::vector<PaidRequest> paid;
            while (s.Step())
                paid.push_back(
                    {s.Text(0), s.Text(1), s.Text(2), s.Text(3), s.OptionalInteger(4), s.Integer(5)});
            return paid;
        });
    }

    Result<bool> InsertCoinCredit(const CoinCredit& credit) override {
        bool inserted = false;
        auto done = Writing([&](Connection& c) -> Status {
            inserted = sqlite::InsertCredit(c, credit);
            return Ok{};
        });
        if (!done) return done.error();
        return inserted;
    }

    Result<CoinBalance> ReadCoinBalance(const std::string& userId) override {
        return Reading([&](Connection& c) { return sqlite::Balance(c, userId); });
    }

    Status OpenAdSession(const AdSessionRecord& session, std::int64_t forgetBeforeMillis) override {
        return Writing([&](Connection& c) -> Status {
            sqlite::OpenAdSession(c, session, forgetBeforeMillis);
            return Ok{};
        });
    }

    Result<AdVerdict> FinishAdSession(const AdFinishRequest& finish) override {
        AdVerdict verdict = AdVerdict::Unknown;
        auto done = Writing([&](Connection& c) -> Status {
            verdict = sqlite::FinishAdSession(c, finish);
            return Ok{};
        });
        if (!done) return done.error();
        return verdict;
    }

    Result<HoldOutcome> HoldAndWriteRequest(const PayoutHold& hold, const TreePath& path,
                                            const std::vector<NodeRow>& rows, const TreeOwner& owner) override {
        HoldOutcome outcome;
        // The submit's id makes it idempotent; a hold is never placed without its request.
        auto terms = CurrentWriteTerms();
        terms.requestKey.clear();
        auto done = Writing([&](Connection& c) -> Status {
            // With a verdict other than Place the work still ends in Ok but writes no request, so
            // callers have to read outcome.verdict. After Place, a refusal from ReplaceRows, over
            // the quota for example, becomes the error of the same work that placed the hold.
            outcome = sqlite::PlaceHold(c, hold);
            if (outcome.verdict != HoldVerdict::Place) return Ok{};
            return ReplaceRows(c, path, rows, owner, terms);
        });
        if (!done) return done.error();
        return outcome;
    }

    Result<bool> RefuseRequest(const AreaPath& request, const std::string& userId) override {
        bool refused = false;
        auto done = Writing([&](Connection& c) -> Status {
            // Both steps have to run, so the delete comes first on its own and SettleHold stands
            // to the left of the ||. Written the other way round, a deleted request would skip the
            // hold. The answer is true when either step reports something done.
            const bool stored = DeleteFromArea(c, request) > 0;
            refused = sqlite::SettleHold(c, userId, HoldState::Refused) || stored;
            return Ok{};
        });
        if (!done) return done.error();
        return refused;
    }

    Result<bool> InsertRoom(const RoomRecord& room, const std::vector<std::string>& events) override {
        bool inserted = false;
        auto done = Writing([&](Connection& c) -> Status {
            // The parameters are not numbered in column order: events takes ?7, last_event_ms ?8
            // and phase ?6.
            auto s = c.Prepare(
                "INSERT INTO rooms(code, players, host_id, seed, created_at, events, last_event_ms, phase) "
                "VALUES(?1, ?2, ?3, ?4, ?5, ?7, ?8, ?6)");
            s.Bind(1, room.code)
                .Bind(2, room.players)
                .Bind(3, room.hostId)
                .Bind(4, room.seedHex)
                .Bind(5, room.createdAt)
                .Bind(6, static_cast<std::int64_t>(room.phase))
                .Bind(7, static_cast<std::int64_t>(events.size()))
                .Bind(8, room.lastEventMillis);
            // A taken code answers false and stores no events. The events column has to match the
            // number of event rows: three events give events = 3 with n = 0, 1 and 2, and the next
            // append must expect 3.
            if (!s.RunUnlessDuplicate()) return Ok{};
            for (std::size_t i = 0; i < events.size(); ++i)
                InsertRoomEvent(c, room.code, static_cast<std::int64_t>(i), events[i]);
            inserted = true;
            return Ok{};
        });
        if (!done) return done.error();
        return inserted;
    }

    Result<std::optional<RoomRecord>> FindRoom(const std::string& code) override {
        return Reading([&](Connection& c) -> std::optional<RoomRecord> {
            auto s = c.Prepare(
                "SELECT code, players, host_id, seed, created_at, events, last_event_ms, phase FROM rooms "
                "WHERE code = ?1");
            if (!s.Bind(1, code).Step()) return std::nullopt;
            return RoomRecord{s.Text(0),    s.Integer(1), s.Text(2),
                              s.Text(3),    s.Integer(4), s.Integer(5),
                              s.Integer(6), static_cast<RoomPhase>(s.Integer(7))};
        });
    }

    Result<bool> AppendRoomEvents(const RoomAppend& a) override {
        bool appended = false;
        auto done = Writing([&](Connection& c) -> Status {
            // Claims the next numbers by moving the count only if it is still the expected one.
            // With expectedEvents = 5 and two events the count becomes 7 and the rows get n = 5
            // and 6; another writer that also expected 5 then matches no row and gets false. A
            // code without a room gives false as well, so the caller cannot tell the two apart
            // from this answer.
            auto claim = c.Prepare(
                "UPDATE rooms SET events = ?3, last_event_ms = ?4, phase = ?5 WHERE code = ?1 AND events = ?2 "
                "RETURNING 1");
            claim.Bind(1, a.code)
                .Bind(2, a.expectedEvents)
                .Bind(3, a.expectedEvents + static_cast<std::int64_t>(a.events.size()))
                .Bind(4, a.atMillis)
                .Bind(5, static_cast<std::int64_t>(a.phase));
            if (!claim.Step()) return Ok{};
            // Steps the statement to its end before the events are inserted.
            while (claim.Step()) {
            }
            for (std::size_t i = 0; i < a.events.size(); ++i)
                InsertRoomEvent(c, a.code, a.expectedEvents + static_cast<std::int64_t>(i), a.events[i]);
            appended = true;
            return Ok{};
        });
        if (!done) return done.error();
        return appended;
    }

    Result<std::vector<std::string>> ReadRoomEvents(const std::string& code, std::int64_t from,
                                                    std::int64_t limit) override {
        return Reading([&](Connection& c) {
            // from is included: from = 5 with limit = 2 reads events 5 and 6. Fewer events, or
            // none, come back when the room has no more.
            auto s = c.Prepare("SELECT event FROM room_events WHERE code = ?1 AND n >= ?2 ORDER BY n LIMIT ?3");
            s.Bind(1, code).Bind(2, from).Bind(3, limit);
            std::vector<std::string> events;
            while (s.Step()) events.push_back(s.Text(0));
            return events;
        });
    }

    Result<std::vector<std::string>> RoomsIdleSince(std::int64_t cutoff, std::int64_t limit) override {
        return Reading([&](Connection& c) {
            // Oldest first, so a short limit leaves out the rooms that went idle last. A room
            // whose last event is exactly at the cutoff is included, unlike in
            // DeleteRoomsIdleBefore.
            auto s = c.Prepare(
                "SELECT code FROM rooms WHERE phase = ?1 AND last_event_ms <= ?2 ORDER BY last_event_ms LIMIT ?3");
            s.Bind(1, static_cast<std::int64_t>(RoomPhase::Playing)).Bind(2, cutoff).Bind(3, limit);
            std::vector<std::string> codes;
            while (s.Step()) codes.push_back(s.Text(0));
            return codes;
        });
    }

    Result<std::optional<std::int64_t>> OldestRoomInPlayMillis() override {
        return Reading([&](Connection& c) {
            // An aggregate without GROUP BY gives one row even when no room is in play. Its value
            // is then NULL and the answer empty, which is why the result of Step is not looked at.
            auto s = c.Prepare("SELECT MIN(last_event_ms) FROM rooms WHERE phase = ?1");
            s.Bind(1, static_cast<std::int64_t>(RoomPhase::Playing)).Step();
            return s.OptionalInteger(0);
        });
    }

    Result<std::int64_t> DeleteRoomsIdleBefore(std::int64_t cutoff) override {
        std::int64_t deleted = 0;
        auto done = Writing([&](Connection& c) -> Status {
            // Events go first because they are found through their rooms; with the rooms gone this
            // subquery would match nothing and the events would be left behind. Rooms of any phase
            // are deleted.
            c.Prepare(
                 "DELETE FROM room_events WHERE code IN (SELECT code FROM rooms WHERE last_event_ms < ?1)")
                .Bind(1, cutoff)
                .Run();
            auto s = c.Prepare("DELETE FROM rooms WHERE last_event_ms < ?1 RETURNING 1");
            s.Bind(1, cutoff);
            while (s.Step()) ++deleted;
            return Ok{};
        });
        if (!done) return done.error();
        return deleted;
    }

private:
    // Replaces what is stored at path in a fixed order: account, write marks, usage, deletes,
    // inserts, quota. The quota refusal comes after the nodes have changed, so it relies on the
    // writer undoing work that answers an error. Without an owner neither account nor quota is
    // checked, and area_usage is left as it is.
    static Status ReplaceRows(Connection& c, const TreePath& path, const std::vector<NodeRow>& rows,
                              const std::optional<TreeOwner>& owner, const WriteTerms& terms) {
        const std::string key = PathKey(path);
        std::int64_t used = 0;
        if (owner) {
            // Looked up inside the write, so an account cannot be deleted between this check and
            // the inserts.
            auto account = c.Prepare("SELECT 1 FROM accounts WHERE id = ?1");
            if (!account.Bind(1, owner->userId).Step()) {
                return MakeError(ErrorCode::InvalidToken, "the token's account no longer exists");
            }
        }
        switch (sqlite::TakeWriteMarks(c, path, terms, owner ? owner->userId : std::string(),
                                       owner ? owner->areaKey : std::string())) {
            case sqlite::WriteMark::Fresh:
                break;
            // Answers success and leaves the rows alone, so repeating a write does not apply it
            // again.
            case sqlite::WriteMark::Repeat:
                return Ok{};
            case sqlite::WriteMark::KeyReused:
                return RequestKeyReusedRefused();
            case sqlite::WriteMark::Stale:
                return StaleWriteRefused();
        }
        // Has to come before the deletes: an area without a usage row is summed from its nodes,
        // and that sum must still include the bytes about to be removed.
        if (owner) used = AreaUsage(c, owner->areaKey);
        std::int64_t removed = DeleteSubtree(c, key);
        TreePath ancestor;
        // Visits each ancestor but not the path itself: for a, b, c these are a and a/b. An
        // ancestor row of kind 1 stays; any other kind is deleted, so that it does not remain
        // above the new rows.
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            ancestor.push_back(path[i]);
            const auto ancestorKey = PathKey(ancestor);
            auto s = c.Prepare(R"sql(DELETE FROM nodes WHERE path = ?1 AND kind <> 1
                             RETURNING length(CAST(path AS BLOB)) + length(CAST(leaf AS BLOB)))sql");
            s.Bind(1, ancestorKey);
            while (s.Step()) {
                // Only bytes inside the owner's area may lower its usage. The path lies in the
                // area, so comparing lengths is enough: for the area a/b and the path a/b/c/d, the
                // ancestor a is shorter and not counted, while a/b and a/b/c are.
                if (owner && ancestorKey.size() >= owner->areaKey.size()) removed += s.Integer(0);
            }
        }
        std::int64_t added = 0;
        for (const auto& row : rows) {
            // A plain INSERT, so a key that appears twice in rows breaks the primary key and
            // throws instead of overwriting the first.
            c.Prepare("INSERT INTO nodes(path, kind, leaf, written_at) VALUES(?1, ?2, ?3, ?4)")
                .Bind(1, row.key)
                .Bind(2, static_cast<std::int64_t>(row.kind))
                .Bind(3, row.leafJson)
                .Bind(4, row.writtenAt)
                .Run();
            added += static_cast<std::int64_t>(row.key.size() + row.leafJson.size());
        }
        if (owner) {
            // Judged once, on the bytes removed and added together, so replacing a value is not
            // refused for the old and new versions side by side. No result means the quota would
            // be exceeded.
            const auto after = UsageAfterWrite(used, removed, added, owner->quotaBytes);
            if (!after) return QuotaExceeded(owner->quotaBytes);
            c.Prepare("INSERT OR REPLACE INTO area_usage(area, bytes) VALUES(?1, ?2)")
                .Bind(1, owner->areaKey)
                .Bind(2, *after)
                .Run();
        }
        return Ok{};
    }

    // Deletes the subtree, its bytes leaving its area's usage; answers those bytes.
    static std::int64_t DeleteFromArea(Connection& c, const AreaPath& at) {
        // Read before the delete, as in ReplaceRows. In an uncounted area of 500 bytes, deleting
        // 200 first would give a sum of 300 and then take the 200 off again.
        const std::int64_t used = AreaUsage(c, at.areaKey);
        const std::int64_t removed = DeleteSubtree(c, PathKey(at.path));
        // When nothing was deleted nothing is written, so an area without a usage row does not get
        // one here.
        if (removed > 0) {
            c.Prepare("INSERT OR REPLACE INTO area_usage(area, bytes) VALUES(?1, ?2)")
                .Bind(1, at.areaKey)
                .Bind(2, UsageAfterDelete(used, removed))
                .Run();
        }
        return removed;
    }

    static void InsertRoomEvent(Connection& c, const std::string& code, std::int64_t n, const std::string& event) {
        // (code, n) is the primary key, so storing a number twice throws instead of replacing an
        // event.
        c.Prepare("INSERT INTO room_events(code, n, event) VALUES(?1, ?2, ?3)")
            .Bind(1, code)
            .Bind(2, n)
            .Bind(3, event)
            .Run();
    }

    // The bytes stored in the area; counted once from its rows for data written before usage was kept.
    static std::int64_t AreaUsage(Connection& c, const std::string& area) {
        auto known = c.Prepare("SELECT bytes FROM area_usage WHERE area = ?1");
        if (known.Bind(1, area).Step()) return known.Integer(0);
        // The sum is only returned; the callers store the new figure along with their change, and
        // later calls read that. COALESCE turns the NULL that SUM gives for an area without rows
        // into 0.
        auto counted =
            c.Prepare(R"sql(SELECT COALESCE(SUM(length(CAST(path AS BLOB)) + length(CAST(leaf AS BLOB))), 0)
                                   FROM nodes WHERE path >= ?1 AND path < ?3 AND (path = ?1 OR path >= ?2))sql");
        BindSubtree(counted, area).Step();
        return counted.Integer(0);
    }

    // sql has to take the value as ?1 and be a string that lives as long as the connection,
    // because prepared statements are looked up by its pointer.
    Result<std::optional<AccountRecord>> FindAccount(const char* sql, const std::string& value) {
        return Reading([&](Connection& c) -> std::optional<AccountRecord> {
            auto s = c.Prepare(sql);
            s.Bind(1, value);
            if (!s.Step()) return std::nullopt;
            return ReadAccount(s);
        });
    }

    // Reads run on the calling thread's own connection, beside the writer (WAL lets them).
    template <class Fn>
    auto Reading(Fn&& fn) -> ResultOf<std::invoke_result_t<Fn, Connection&>> {
        // Stays null when Current throws, for example because the connection cannot be opened;
        // there is then no snapshot to abandon.
        Reader* reader = nullptr;
        try {
            reader = &readers_.Current();
            // Runs before fn so that a snapshot older than the latest counted write can be noticed
            // before anything is read from it.
            reader->snapshot.BeforeRead(reader->connection, writes_);
            return fn(reader->connection);
        } catch (const std::exception& ex) {
            if (reader) reader->snapshot.Abandon(reader->connection);
            return MakeError(ErrorCode::StorageFailure, ex.what());
        }
    }

    Status Writing(const GroupCommit::Work& work) {
        // Counts in its destructor, so after Run has finished and on every way out, exceptions
        // included. Counting before the commit would let a read in between take a snapshot without
        // the new data and pair it with the new count, so it would pass as current.
        struct CountWhenDone {
            std::atomic<std::uint64_t>& writes;
            ~CountWhenDone() { ++writes; }  // failed too: it may have stored part of a group
        } counted{writes_};
        try {
            return writer_->Run(work);
        } catch (const std::exception& ex) {
            return MakeError(ErrorCode::StorageFailure, ex.what());
        }
    }

    // The snapshot is declared after the connection and so destroyed before it.
    struct Reader {
        explicit Reader(const std::filesystem::path& file) : connection(file) {}
        Connection connection;
        SharedSnapshot snapshot;
    };
    ThreadConnections<Reader> readers_;
    // Writes answered so far, so a shared snapshot taken before one is not read again.
    std::atomic<std::uint64_t> writes_{0};
    // Declared last, so it is destroyed first, while writes_ and the readers still exist.
    std::unique_ptr<GroupCommit> writer_;
};

}  // namespace

std::unique_ptr<Storage> OpenSqliteStorage(const std::filesystem::path& file, bool createMissingFile) {
    // Memory statistics take one global lock on every allocation, which every connection's thread
    // then queues on. Only possible before SQLite starts; later calls change nothing.
    static std::once_flag configured;
    // call_once lets threads that open storages at the same time wait until the setting is made,
    // before either goes on to open a connection.
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    return std::make_unique<SqliteStorage>(file, createMissingFile);
}

}  // namespace ludo::service
