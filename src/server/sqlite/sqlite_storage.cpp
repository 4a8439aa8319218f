#include "sqlite_storage.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "group_commit.h"
#include "result_of.h"
#include "sqlite_connection.h"
#include "thread_connections.h"

namespace ludo::service {
namespace {

using sqlite::Connection;
using sqlite::GroupCommit;
using sqlite::Statement;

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
)sql";

bool hasColumn(Connection& c, const char* columnsQuery, const std::string& column) {
    auto columns = c.prepare(columnsQuery);
    bool found = false;
    while (columns.step()) found = found || columns.text(0) == column;
    return found;
}

// Databases made before tokens had a use time marked them used with a flag; those made before
// write times were kept read as written at an unknown time. The writer runs this alone.
void migrate(Connection& c) {
    if (!hasColumn(c, "SELECT name FROM pragma_table_info('refresh_tokens')", "used_at")) {
        c.exec("ALTER TABLE refresh_tokens ADD COLUMN used_at INTEGER NOT NULL DEFAULT 0");
        c.exec("UPDATE refresh_tokens SET used_at = 1 WHERE used <> 0");  // long past any grace
    }
    if (!hasColumn(c, "SELECT name FROM pragma_table_info('nodes')", "written_at")) {
        c.exec("BEGIN IMMEDIATE");
        // Checked again under the write lock, so two processes opening one old file do not both add it.
        if (!hasColumn(c, "SELECT name FROM pragma_table_info('nodes')", "written_at"))
            c.exec("ALTER TABLE nodes ADD COLUMN written_at INTEGER");
        c.exec("COMMIT");
    }
}

std::vector<NodeRow> subtreeRows(Connection& c, const std::string& key) {
    auto s = c.prepare(
        "SELECT path, kind, leaf, written_at FROM nodes WHERE path = ?1 OR (path >= ?2 AND path < ?3)");
    s.bind(1, key).bind(2, key + "/").bind(3, subtreeEnd(key));
    std::vector<NodeRow> rows;
    while (s.step())
        rows.push_back({s.text(0), static_cast<NodeKind>(s.integer(1)), s.text(2), s.optionalInteger(3)});
    return rows;
}

AccountRecord readAccount(const Statement& s) {
    return AccountRecord{s.text(0), s.text(1), s.text(2), s.text(3), s.integer(4)};
}

void releaseAttempt(Connection& c, const std::string& bucket) {
    c.prepare("UPDATE attempts SET failures = MAX(failures - 1, 0) WHERE bucket = ?1").bind(1, bucket).run();
}

class SqliteStorage final : public Storage {
public:
    SqliteStorage(const std::filesystem::path& file, bool createMissingFile)
        : readers_([file] { return std::make_unique<Connection>(file); }) {
        auto writer = std::make_unique<Connection>(file, createMissingFile);
        writer->exec(kSchema);
        migrate(*writer);
        writer_ = std::make_unique<GroupCommit>(std::move(writer));
    }

    Status ping() override {
        return reading([&](Connection& c) {
            c.prepare("SELECT 1").step();
            return Ok{};
        });
    }

    Status insertAccount(const AccountRecord& a) override {
        return writing([&](Connection& c) -> Status {
            auto s = c.prepare(
                "INSERT INTO accounts(id, email, display_name, password_hash, created_at) VALUES(?1, ?2, ?3, ?4, ?5)");
            s.bind(1, a.id)
                .bind(2, a.email)
                .bind(3, a.displayName)
                .bind(4, a.passwordHash)
                .bind(5, a.createdAt);
            if (const int rc = s.run(); (rc & 0xff) == SQLITE_CONSTRAINT) {
                return makeError(ErrorCode::EmailAlreadyInUse, "an account with this e-mail address exists");
            }
            return Ok{};
        });
    }

    Result<std::optional<AccountRecord>> findAccountByEmail(const std::string& email) override {
        return findAccount(
            "SELECT id, email, display_name, password_hash, created_at FROM accounts WHERE email = ?1",
            email);
    }

    Result<std::optional<AccountRecord>> findAccountById(const std::string& id) override {
        return findAccount(
            "SELECT id, email, display_name, password_hash, created_at FROM accounts WHERE id = ?1", id);
    }

    Status updateDisplayName(const std::string& id, const std::string& name) override {
        return writing([&](Connection& c) -> Status {
            c.prepare("UPDATE accounts SET display_name = ?2 WHERE id = ?1").bind(1, id).bind(2, name).run();
            return Ok{};
        });
    }

    Status deleteAccount(const std::string& id) override {
        return writing([&](Connection& c) -> Status {
            c.prepare("DELETE FROM refresh_tokens WHERE user_id = ?1").bind(1, id).run();
            c.prepare("DELETE FROM accounts WHERE id = ?1").bind(1, id).run();
            return Ok{};
        });
    }

    Status storeSession(const NewSession& s) override {
        return writing([&](Connection& c) -> Status {
            for (const auto& bucket : s.clearBuckets)
                c.prepare("DELETE FROM attempts WHERE bucket = ?1").bind(1, bucket).run();
            for (const auto& bucket : s.releaseBuckets) releaseAttempt(c, bucket);
            const auto& t = s.token;
            c.prepare(
                 "DELETE FROM refresh_tokens WHERE user_id = ?1 AND (expires_at <= ?2 OR (used_at > 0 AND used_at + ?3 < ?2))")
                .bind(1, t.userId)
                .bind(2, s.now)
                .bind(3, s.graceSeconds)
                .run();
            c.prepare(
                 "INSERT INTO refresh_tokens(token_hash, user_id, expires_at, used_at) VALUES(?1, ?2, ?3, 0)")
                .bind(1, t.tokenHash)
                .bind(2, t.userId)
                .bind(3, t.expiresAt)
                .run();
            c.prepare(
                 R"sql(DELETE FROM refresh_tokens WHERE user_id = ?1 AND used_at = 0 AND token_hash NOT IN (
                        SELECT token_hash FROM refresh_tokens WHERE user_id = ?1 AND used_at = 0
                        ORDER BY expires_at DESC LIMIT ?2))sql")
                .bind(1, t.userId)
                .bind(2, s.maxTokens)
                .run();
            return Ok{};
        });
    }

    Result<std::optional<RefreshRecord>> useRefreshToken(const std::string& hash, std::int64_t now,
                                                         std::int64_t grace) override {
        std::optional<RefreshRecord> out;
        auto done = writing([&](Connection& c) -> Status {
            auto s =
                c.prepare("SELECT user_id, expires_at, used_at FROM refresh_tokens WHERE token_hash = ?1");
            s.bind(1, hash);
            if (!s.step()) return Ok{};
            RefreshRecord r{hash, s.text(0), s.integer(1), s.integer(2)};
            if (r.usedAt != 0 && r.usedAt + grace < now) return Ok{};
            if (r.usedAt == 0)
                c.prepare("UPDATE refresh_tokens SET used_at = ?2 WHERE token_hash = ?1")
                    .bind(1, hash)
                    .bind(2, now)
                    .run();
            out = std::move(r);
            return Ok{};
        });
        if (!done) return done.error();
        return out;
    }

    Status revokeRefreshToken(const std::string& hash) override {
        return writing([&](Connection& c) -> Status {
            c.prepare("DELETE FROM refresh_tokens WHERE token_hash = ?1").bind(1, hash).run();
            return Ok{};
        });
    }

    Result<std::int64_t> reserveAttempt(const std::vector<BucketRule>& rules, std::int64_t now) override {
        std::int64_t lockedUntil = 0;
        auto done = writing([&](Connection& c) -> Status {
            struct Window {
                std::int64_t failures = 0, start = 0;
            };
            std::vector<Window> windows;
            for (const auto& r : rules) {
                auto s =
                    c.prepare("SELECT failures, window_start, locked_until FROM attempts WHERE bucket = ?1");
                s.bind(1, r.bucket);
                Window w{0, now};
                if (s.step()) {
                    if (s.integer(2) > now) lockedUntil = std::max(lockedUntil, s.integer(2));
                    if (s.integer(1) + r.rule.windowSeconds > now) w = {s.integer(0), s.integer(1)};
                }
                windows.push_back(w);
            }
            if (lockedUntil > 0) return Ok{};
            for (std::size_t i = 0; i < rules.size(); ++i) {
                const auto& rule = rules[i].rule;
                const auto count = windows[i].failures + 1;
                const bool fills = count >= rule.maxEvents;
                c.prepare(
                     "INSERT OR REPLACE INTO attempts(bucket, failures, window_start, locked_until) VALUES(?1, ?2, ?3, ?4)")
                    .bind(1, rules[i].bucket)
                    .bind(2, fills ? std::int64_t{0} : count)
                    .bind(3, fills ? now : windows[i].start)
                    .bind(4, fills ? now + rule.lockSeconds : std::int64_t{0})
                    .run();
            }
            return Ok{};
        });
        if (!done) return done.error();
        return lockedUntil;
    }

    Status replaceSubtree(const TreePath& path, const std::vector<NodeRow>& rows,
                          const std::optional<TreeOwner>& owner) override {
        return writing([&](Connection& c) -> Status {
            const std::string key = pathKey(path);
            std::int64_t used = 0;
            if (owner) {
                auto account = c.prepare("SELECT 1 FROM accounts WHERE id = ?1");
                if (!account.bind(1, owner->userId).step()) {
                    return makeError(ErrorCode::InvalidToken, "the token's account no longer exists");
                }
                used = areaUsage(c, owner->areaKey);
            }
            std::int64_t removed = 0;
            {
                auto del = c.prepare(R"sql(DELETE FROM nodes WHERE path = ?1 OR (path >= ?2 AND path < ?3)
                                   RETURNING length(CAST(path AS BLOB)) + length(CAST(leaf AS BLOB)))sql");
                del.bind(1, key).bind(2, key + "/").bind(3, subtreeEnd(key));
                while (del.step()) removed += del.integer(0);
            }
            TreePath ancestor;
            for (std::size_t i = 0; i + 1 < path.size(); ++i) {
                ancestor.push_back(path[i]);
                const auto ancestorKey = pathKey(ancestor);
                auto s = c.prepare(R"sql(DELETE FROM nodes WHERE path = ?1 AND kind <> 1
                                 RETURNING length(CAST(path AS BLOB)) + length(CAST(leaf AS BLOB)))sql");
                s.bind(1, ancestorKey);
                while (s.step()) {
                    if (owner && ancestorKey.size() >= owner->areaKey.size()) removed += s.integer(0);
                }
            }
            std::int64_t added = 0;
            for (const auto& row : rows) {
                c.prepare("INSERT INTO nodes(path, kind, leaf, written_at) VALUES(?1, ?2, ?3, ?4)")
                    .bind(1, row.key)
                    .bind(2, static_cast<std::int64_t>(row.kind))
                    .bind(3, row.leafJson)
                    .bind(4, row.writtenAt)
                    .run();
                added += static_cast<std::int64_t>(row.key.size() + row.leafJson.size());
            }
            if (owner) {
                const auto after = used - removed + added;
                if (added > removed && after > owner->quotaBytes) return quotaExceeded(owner->quotaBytes);
                c.prepare("INSERT OR REPLACE INTO area_usage(area, bytes) VALUES(?1, ?2)")
                    .bind(1, owner->areaKey)
                    .bind(2, after)
                    .run();
            }
            return Ok{};
        });
    }

    Result<std::vector<NodeRow>> readSubtree(const TreePath& path) override {
        return reading([&](Connection& c) { return subtreeRows(c, pathKey(path)); });
    }

    Result<std::optional<PaidRequest>> movePaidRequest(const TreePath& requestPath,
                                                       PaidRequest paid) override {
        std::optional<PaidRequest> moved;
        auto done = writing([&](Connection& c) -> Status {
            const std::string key = pathKey(requestPath);
            const auto rows = subtreeRows(c, key);
            if (rows.empty()) return Ok{};
            paid.requestJson = assembleValue(key, rows).dump();
            paid.writtenAt = latestWrite(rows);
            c.prepare(
                 "INSERT INTO paid_requests(user_id, email, name, request, written_at, paid_at) "
                 "VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
                .bind(1, paid.userId)
                .bind(2, paid.email)
                .bind(3, paid.name)
                .bind(4, paid.requestJson)
                .bind(5, paid.writtenAt)
                .bind(6, paid.paidAt)
                .run();
            // The request's bytes leave the player's area with it.
            const bool inArea = requestPath.size() >= 2;
            const auto area = inArea ? pathKey({requestPath[0], requestPath[1]}) : std::string();
            const std::int64_t used = inArea ? areaUsage(c, area) : 0;
            std::int64_t removed = 0;
            auto del = c.prepare(R"sql(DELETE FROM nodes WHERE path = ?1 OR (path >= ?2 AND path < ?3)
                                 RETURNING length(CAST(path AS BLOB)) + length(CAST(leaf AS BLOB)))sql");
            del.bind(1, key).bind(2, key + "/").bind(3, subtreeEnd(key));
            while (del.step()) removed += del.integer(0);
            if (inArea) {
                c.prepare("INSERT OR REPLACE INTO area_usage(area, bytes) VALUES(?1, ?2)")
                    .bind(1, area)
                    .bind(2, std::max<std::int64_t>(used - removed, 0))
                    .run();
            }
            moved = paid;
            return Ok{};
        });
        if (!done) return done.error();
        return moved;
    }

    Result<std::vector<PaidRequest>> readPaidRequests() override {
        return reading([&](Connection& c) {
            auto s = c.prepare(
                "SELECT user_id, email, name, request, written_at, paid_at FROM paid_requests ORDER BY seq");
            std::vector<PaidRequest> paid;
            while (s.step())
                paid.push_back(
                    {s.text(0), s.text(1), s.text(2), s.text(3), s.optionalInteger(4), s.integer(5)});
            return paid;
        });
    }

private:
    // The bytes stored in the area; counted once from its rows for data written before usage was kept.
    static std::int64_t areaUsage(Connection& c, const std::string& area) {
        auto known = c.prepare("SELECT bytes FROM area_usage WHERE area = ?1");
        if (known.bind(1, area).step()) return known.integer(0);
        auto counted =
            c.prepare(R"sql(SELECT COALESCE(SUM(length(CAST(path AS BLOB)) + length(CAST(leaf AS BLOB))), 0)
                                   FROM nodes WHERE path = ?1 OR (path >= ?2 AND path < ?3))sql");
        counted.bind(1, area).bind(2, area + "/").bind(3, subtreeEnd(area)).step();
        return counted.integer(0);
    }

    Result<std::optional<AccountRecord>> findAccount(const char* sql, const std::string& value) {
        return reading([&](Connection& c) -> std::optional<AccountRecord> {
            auto s = c.prepare(sql);
            s.bind(1, value);
            if (!s.step()) return std::nullopt;
            return readAccount(s);
        });
    }

    // Reads run on the calling thread's own connection, beside the writer (WAL lets them).
    template <class Fn>
    auto reading(Fn&& fn) -> ResultOf<std::invoke_result_t<Fn, Connection&>> {
        try {
            return fn(readers_.current());
        } catch (const std::exception& ex) {
            return makeError(ErrorCode::StorageFailure, ex.what());
        }
    }

    Status writing(const GroupCommit::Work& work) {
        try {
            return writer_->run(work);
        } catch (const std::exception& ex) {
            return makeError(ErrorCode::StorageFailure, ex.what());
        }
    }

    ThreadConnections<Connection> readers_;
    std::unique_ptr<GroupCommit> writer_;
};

}  // namespace

std::unique_ptr<Storage> openSqliteStorage(const std::filesystem::path& file, bool createMissingFile) {
    // Memory statistics take one global lock on every allocation, which every connection's thread
    // then queues on. Only possible before SQLite starts; later calls change nothing.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    return std::make_unique<SqliteStorage>(file, createMissingFile);
}

}  // namespace ludo::service
