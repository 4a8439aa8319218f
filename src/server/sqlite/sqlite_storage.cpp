#include "sqlite_storage.hpp"

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <unordered_map>

#include "result_of.hpp"
#include "thread_connections.hpp"

namespace ludo::service {
namespace {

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
  used INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS refresh_tokens_by_user ON refresh_tokens(user_id);
CREATE TABLE IF NOT EXISTS attempts(
  bucket TEXT PRIMARY KEY,
  failures INTEGER NOT NULL,
  window_start INTEGER NOT NULL,
  locked_until INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS nodes(
  path TEXT PRIMARY KEY,
  kind INTEGER NOT NULL,
  leaf TEXT NOT NULL) WITHOUT ROWID;
)sql";

struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Connection;

// A prepared statement, reset and cleared whenever it is handed out again.
class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  ~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, const std::string& text) {
    check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
  }
  // True while a row is available.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
  }
  // Runs to completion; the extended result code of a constraint failure is returned, not thrown.
  int run() {
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE) return rc;
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return sqlite3_extended_errcode(db_);
    throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
  }
  std::string text(int column) const {
    auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  void check(int rc) {
    if (rc != SQLITE_OK) throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

class Connection {
 public:
  explicit Connection(const std::filesystem::path& file) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StorageError("cannot open " + file.string() + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    // WAL with synchronous=FULL syncs the log on every commit: a write we acknowledged
    // survives not just the process being killed but the machine losing power.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
  }
  ~Connection() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "unknown error";
      sqlite3_free(message);
      throw StorageError("sqlite: " + text);
    }
  }

  // Statements are prepared once per connection, keyed by their (static) text.
  Statement prepare(const char* sql) {
    auto& stmt = statements_[sql];
    if (!stmt && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    return Statement(db_, stmt);
  }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// Rolls back unless committed, so an exception never leaves a transaction open.
class Transaction {
 public:
  explicit Transaction(Connection& c) : c_(c) { c_.exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!done_) {
      try {
        c_.exec("ROLLBACK");
      } catch (...) {
      }
    }
  }
  void commit() {
    c_.exec("COMMIT");
    done_ = true;
  }

 private:
  Connection& c_;
  bool done_ = false;
};

AccountRecord readAccount(const Statement& s) {
  return AccountRecord{s.text(0), s.text(1), s.text(2), s.text(3), s.integer(4)};
}

class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(std::filesystem::path file)
      : connections_([file] { return std::make_unique<Connection>(file); }) {
    connections_.current().exec(kSchema);
  }

  Status ping() override {
    return guarded([&](Connection& c) {
      auto s = c.prepare("SELECT 1");
      s.step();
      return Ok{};
    });
  }

  Status insertAccount(const AccountRecord& a) override {
    return guarded([&](Connection& c) -> Status {
      auto s = c.prepare(
          "INSERT INTO accounts(id, email, display_name, password_hash, created_at) VALUES(?1, ?2, ?3, ?4, ?5)");
      s.bind(1, a.id).bind(2, a.email).bind(3, a.displayName).bind(4, a.passwordHash).bind(5, a.createdAt);
      if (const int rc = s.run(); (rc & 0xff) == SQLITE_CONSTRAINT) {
        return makeError(ErrorCode::EmailAlreadyInUse, "an account with this e-mail address exists");
      }
      return Ok{};
    });
  }

  Result<std::optional<AccountRecord>> findAccountByEmail(const std::string& email) override {
    return findAccount("SELECT id, email, display_name, password_hash, created_at FROM accounts WHERE email = ?1",
                       email);
  }

  Result<std::optional<AccountRecord>> findAccountById(const std::string& id) override {
    return findAccount("SELECT id, email, display_name, password_hash, created_at FROM accounts WHERE id = ?1", id);
  }

  Status updateDisplayName(const std::string& id, const std::string& name) override {
    return guarded([&](Connection& c) {
      auto s = c.prepare("UPDATE accounts SET display_name = ?2 WHERE id = ?1");
      s.bind(1, id).bind(2, name).run();
      return Ok{};
    });
  }

  Status insertRefreshToken(const RefreshRecord& r) override {
    return guarded([&](Connection& c) {
      auto s = c.prepare("INSERT INTO refresh_tokens(token_hash, user_id, expires_at) VALUES(?1, ?2, ?3)");
      s.bind(1, r.tokenHash).bind(2, r.userId).bind(3, r.expiresAt).run();
      return Ok{};
    });
  }

  Result<std::optional<RefreshRecord>> takeRefreshToken(const std::string& hash) override {
    return guarded([&](Connection& c) -> std::optional<RefreshRecord> {
      auto s = c.prepare(
          "UPDATE refresh_tokens SET used = 1 WHERE token_hash = ?1 AND used = 0 RETURNING user_id, expires_at");
      s.bind(1, hash);
      if (!s.step()) return std::nullopt;
      RefreshRecord r{hash, s.text(0), s.integer(1)};
      while (s.step()) {
      }
      return r;
    });
  }

  Status purgeRefreshTokens(const std::string& userId, std::int64_t now) override {
    return guarded([&](Connection& c) {
      auto s = c.prepare("DELETE FROM refresh_tokens WHERE user_id = ?1 AND (used = 1 OR expires_at <= ?2)");
      s.bind(1, userId).bind(2, now).run();
      return Ok{};
    });
  }

  Result<AttemptWindow> countAttempt(const std::string& bucket, std::int64_t now, std::int64_t window) override {
    return guarded([&](Connection& c) {
      auto s = c.prepare(R"sql(
        INSERT INTO attempts(bucket, failures, window_start, locked_until) VALUES(?1, 1, ?2, 0)
        ON CONFLICT(bucket) DO UPDATE SET
          failures = CASE WHEN attempts.window_start + ?3 <= ?2 THEN 1 ELSE attempts.failures + 1 END,
          window_start = CASE WHEN attempts.window_start + ?3 <= ?2 THEN ?2 ELSE attempts.window_start END
        RETURNING failures, locked_until)sql");
      s.bind(1, bucket).bind(2, now).bind(3, window);
      AttemptWindow w;
      if (s.step()) w = {s.integer(0), s.integer(1)};
      while (s.step()) {
      }
      return w;
    });
  }

  Result<AttemptWindow> readAttempts(const std::string& bucket) override {
    return guarded([&](Connection& c) {
      auto s = c.prepare("SELECT failures, locked_until FROM attempts WHERE bucket = ?1");
      s.bind(1, bucket);
      AttemptWindow w;
      if (s.step()) w = {s.integer(0), s.integer(1)};
      return w;
    });
  }

  Status lockBucket(const std::string& bucket, std::int64_t until, std::int64_t now) override {
    return guarded([&](Connection& c) {
      auto s = c.prepare("UPDATE attempts SET locked_until = ?2, failures = 0, window_start = ?3 WHERE bucket = ?1");
      s.bind(1, bucket).bind(2, until).bind(3, now).run();
      return Ok{};
    });
  }

  Status clearBucket(const std::string& bucket) override {
    return guarded([&](Connection& c) {
      auto s = c.prepare("DELETE FROM attempts WHERE bucket = ?1");
      s.bind(1, bucket).run();
      return Ok{};
    });
  }

  Status replaceSubtree(const TreePath& path, const std::vector<NodeRow>& rows) override {
    return guarded([&](Connection& c) {
      const std::string key = pathKey(path);
      Transaction tx(c);
      {
        auto del = c.prepare("DELETE FROM nodes WHERE path = ?1 OR (path >= ?2 AND path < ?3)");
        del.bind(1, key).bind(2, key + "/").bind(3, subtreeEnd(key)).run();
      }
      TreePath ancestor;
      for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        ancestor.push_back(path[i]);
        auto s = c.prepare("DELETE FROM nodes WHERE path = ?1 AND kind <> 1");
        s.bind(1, pathKey(ancestor)).run();
      }
      for (const auto& row : rows) {
        auto ins = c.prepare("INSERT INTO nodes(path, kind, leaf) VALUES(?1, ?2, ?3)");
        ins.bind(1, row.key).bind(2, static_cast<std::int64_t>(row.kind)).bind(3, row.leafJson).run();
      }
      tx.commit();
      return Ok{};
    });
  }

  Result<std::vector<NodeRow>> readSubtree(const TreePath& path) override {
    return guarded([&](Connection& c) {
      const std::string key = pathKey(path);
      auto s = c.prepare("SELECT path, kind, leaf FROM nodes WHERE path = ?1 OR (path >= ?2 AND path < ?3)");
      s.bind(1, key).bind(2, key + "/").bind(3, subtreeEnd(key));
      std::vector<NodeRow> rows;
      while (s.step()) rows.push_back({s.text(0), static_cast<NodeKind>(s.integer(1)), s.text(2)});
      return rows;
    });
  }

 private:
  Result<std::optional<AccountRecord>> findAccount(const char* sql, const std::string& value) {
    return guarded([&](Connection& c) -> std::optional<AccountRecord> {
      auto s = c.prepare(sql);
      s.bind(1, value);
      if (!s.step()) return std::nullopt;
      return readAccount(s);
    });
  }

  template <class Fn>
  auto guarded(Fn&& fn) -> ResultOf<std::invoke_result_t<Fn, Connection&>> {
    try {
      return fn(connections_.current());
    } catch (const std::exception& ex) {
      return makeError(ErrorCode::StorageFailure, ex.what());
    }
  }

  ThreadConnections<Connection> connections_;
};

}  // namespace

std::unique_ptr<Storage> openSqliteStorage(const std::filesystem::path& file) {
  return std::make_unique<SqliteStorage>(file);
}

}  // namespace ludo::service
