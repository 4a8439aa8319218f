#include "postgres_storage.hpp"

#include <libpq-fe.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "result_of.hpp"
#include "thread_connections.hpp"

namespace ludo::service {
namespace {

constexpr const char* kSchema = R"sql(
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
  used BOOLEAN NOT NULL DEFAULT FALSE);
CREATE INDEX IF NOT EXISTS refresh_tokens_by_user ON refresh_tokens(user_id);
CREATE TABLE IF NOT EXISTS attempts(
  bucket TEXT PRIMARY KEY,
  failures BIGINT NOT NULL,
  window_start BIGINT NOT NULL,
  locked_until BIGINT NOT NULL);
CREATE TABLE IF NOT EXISTS nodes(
  path TEXT COLLATE "C" PRIMARY KEY,
  kind INTEGER NOT NULL,
  leaf TEXT NOT NULL);
SELECT pg_advisory_unlock(7243001);
)sql";

constexpr const char* kUniqueViolation = "23505";

struct StorageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class PgResult {
 public:
  explicit PgResult(PGresult* r) : r_(r) {}
  ~PgResult() { PQclear(r_); }
  PgResult(PgResult&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;

  int rows() const { return PQntuples(r_); }
  std::string text(int row, int col) const {
    return std::string(PQgetvalue(r_, row, col), static_cast<std::size_t>(PQgetlength(r_, row, col)));
  }
  std::int64_t integer(int row, int col) const { return std::stoll(text(row, col)); }
  std::string sqlState() const {
    const char* state = PQresultErrorField(r_, PG_DIAG_SQLSTATE);
    return state ? state : "";
  }
  bool ok() const {
    const auto status = PQresultStatus(r_);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
  }

 private:
  PGresult* r_;
};

class Connection {
 public:
  explicit Connection(const std::string& url) : conn_(PQconnectdb(url.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string message = conn_ ? PQerrorMessage(conn_) : "out of memory";
      PQfinish(conn_);
      throw StorageError("cannot connect to PostgreSQL: " + message);
    }
  }
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool broken() const { return PQstatus(conn_) != CONNECTION_OK; }

  // Parameters are always sent separately from the statement text, as text values.
  PgResult query(const char* sql, const std::vector<std::string>& params = {}, bool allowFailure = false) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& p : params) {
      values.push_back(p.c_str());
      lengths.push_back(static_cast<int>(p.size()));
    }
    PgResult result(PQexecParams(conn_, sql, static_cast<int>(params.size()), nullptr, values.data(),
                                 lengths.data(), nullptr, 0));
    if (!result.ok() && !allowFailure) throw StorageError(std::string("postgres: ") + PQerrorMessage(conn_));
    return result;
  }

  void script(const char* sql) {
    PgResult result(PQexec(conn_, sql));
    if (!result.ok()) throw StorageError(std::string("postgres: ") + PQerrorMessage(conn_));
  }

 private:
  PGconn* conn_;
};

class Transaction {
 public:
  explicit Transaction(Connection& c) : c_(c) { c_.query("BEGIN"); }
  ~Transaction() {
    if (!done_ && !c_.broken()) {
      try {
        c_.query("ROLLBACK");
      } catch (...) {
      }
    }
  }
  void commit() {
    c_.query("COMMIT");
    done_ = true;
  }

 private:
  Connection& c_;
  bool done_ = false;
};

std::string jsonArray(const std::vector<std::string>& items) { return nlohmann::json(items).dump(); }

std::optional<AccountRecord> accountFrom(const PgResult& r) {
  if (r.rows() == 0) return std::nullopt;
  return AccountRecord{r.text(0, 0), r.text(0, 1), r.text(0, 2), r.text(0, 3), r.integer(0, 4)};
}

AttemptWindow windowFrom(const PgResult& r) {
  if (r.rows() == 0) return {};
  return {r.integer(0, 0), r.integer(0, 1)};
}

class PostgresStorage final : public Storage {
 public:
  explicit PostgresStorage(std::string url) : connections_([url] { return std::make_unique<Connection>(url); }) {
    connections_.current().script(kSchema);
  }

  Status ping() override {
    return guarded([](Connection& c) {
      c.query("SELECT 1");
      return Ok{};
    });
  }

  Status insertAccount(const AccountRecord& a) override {
    return guarded([&](Connection& c) -> Status {
      auto r = c.query(
          "INSERT INTO accounts(id, email, display_name, password_hash, created_at) VALUES($1, $2, $3, $4, $5::bigint)",
          {a.id, a.email, a.displayName, a.passwordHash, std::to_string(a.createdAt)}, true);
      if (r.ok()) return Ok{};
      if (r.sqlState() == kUniqueViolation) {
        return makeError(ErrorCode::EmailAlreadyInUse, "an account with this e-mail address exists");
      }
      throw StorageError("postgres: could not insert the account (SQLSTATE " + r.sqlState() + ")");
    });
  }

  Result<std::optional<AccountRecord>> findAccountByEmail(const std::string& email) override {
    return guarded([&](Connection& c) {
      return accountFrom(c.query(
          "SELECT id, email, display_name, password_hash, created_at FROM accounts WHERE email = $1", {email}));
    });
  }

  Result<std::optional<AccountRecord>> findAccountById(const std::string& id) override {
    return guarded([&](Connection& c) {
      return accountFrom(
          c.query("SELECT id, email, display_name, password_hash, created_at FROM accounts WHERE id = $1", {id}));
    });
  }

  Status updateDisplayName(const std::string& id, const std::string& name) override {
    return guarded([&](Connection& c) {
      c.query("UPDATE accounts SET display_name = $2 WHERE id = $1", {id, name});
      return Ok{};
    });
  }

  Status insertRefreshToken(const RefreshRecord& r) override {
    return guarded([&](Connection& c) {
      c.query("INSERT INTO refresh_tokens(token_hash, user_id, expires_at) VALUES($1, $2, $3::bigint)",
              {r.tokenHash, r.userId, std::to_string(r.expiresAt)});
      return Ok{};
    });
  }

  Result<std::optional<RefreshRecord>> takeRefreshToken(const std::string& hash) override {
    return guarded([&](Connection& c) -> std::optional<RefreshRecord> {
      auto r = c.query(
          "UPDATE refresh_tokens SET used = TRUE WHERE token_hash = $1 AND NOT used RETURNING user_id, expires_at",
          {hash});
      if (r.rows() == 0) return std::nullopt;
      return RefreshRecord{hash, r.text(0, 0), r.integer(0, 1)};
    });
  }

  Status purgeRefreshTokens(const std::string& userId, std::int64_t now) override {
    return guarded([&](Connection& c) {
      c.query("DELETE FROM refresh_tokens WHERE user_id = $1 AND (used OR expires_at <= $2::bigint)",
              {userId, std::to_string(now)});
      return Ok{};
    });
  }

  Result<AttemptWindow> countAttempt(const std::string& bucket, std::int64_t now, std::int64_t window) override {
    return guarded([&](Connection& c) {
      return windowFrom(c.query(R"sql(
        INSERT INTO attempts(bucket, failures, window_start, locked_until) VALUES($1, 1, $2::bigint, 0)
        ON CONFLICT(bucket) DO UPDATE SET
          failures = CASE WHEN attempts.window_start + $3::bigint <= $2::bigint THEN 1 ELSE attempts.failures + 1 END,
          window_start = CASE WHEN attempts.window_start + $3::bigint <= $2::bigint THEN $2::bigint
                              ELSE attempts.window_start END
        RETURNING failures, locked_until)sql",
                                {bucket, std::to_string(now), std::to_string(window)}));
    });
  }

  Result<AttemptWindow> readAttempts(const std::string& bucket) override {
    return guarded([&](Connection& c) {
      return windowFrom(c.query("SELECT failures, locked_until FROM attempts WHERE bucket = $1", {bucket}));
    });
  }

  Status lockBucket(const std::string& bucket, std::int64_t until, std::int64_t now) override {
    return guarded([&](Connection& c) {
      c.query("UPDATE attempts SET locked_until = $2::bigint, failures = 0, window_start = $3::bigint WHERE bucket = $1",
              {bucket, std::to_string(until), std::to_string(now)});
      return Ok{};
    });
  }

  Status clearBucket(const std::string& bucket) override {
    return guarded([&](Connection& c) {
      c.query("DELETE FROM attempts WHERE bucket = $1", {bucket});
      return Ok{};
    });
  }

  Status replaceSubtree(const TreePath& path, const std::vector<NodeRow>& rows) override {
    return guarded([&](Connection& c) {
      const std::string key = pathKey(path);
      std::vector<std::string> ancestors{""};
      TreePath prefix;
      for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        prefix.push_back(path[i]);
        ancestors.push_back(pathKey(prefix));
      }
      nlohmann::json rowsJson = nlohmann::json::array();
      for (const auto& row : rows) {
        rowsJson.push_back({{"p", row.key}, {"k", static_cast<int>(row.kind)}, {"l", row.leafJson}});
      }

      Transaction tx(c);
      // Hierarchical locks: shared on every ancestor, exclusive on the target, so writes to
      // overlapping subtrees take turns while writes to separate subtrees run side by side.
      if (!path.empty()) {
        c.query("SELECT pg_advisory_xact_lock_shared(hashtextextended(a.k, 0)) FROM json_array_elements_text($1::json) AS a(k)",
                {jsonArray(ancestors)});
      }
      c.query("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {key});
      c.query("DELETE FROM nodes WHERE path = $1 OR (path >= $2 AND path < $3)", {key, key + "/", subtreeEnd(key)});
      if (!path.empty()) {
        c.query("DELETE FROM nodes WHERE kind <> 1 AND path IN (SELECT json_array_elements_text($1::json))",
                {jsonArray(ancestors)});
      }
      if (!rows.empty()) {
        c.query(
            "INSERT INTO nodes(path, kind, leaf) SELECT r.p, r.k, r.l FROM json_to_recordset($1::json) AS r(p text, k int, l text)",
            {rowsJson.dump()});
      }
      tx.commit();
      return Ok{};
    });
  }

  Result<std::vector<NodeRow>> readSubtree(const TreePath& path) override {
    return guarded([&](Connection& c) {
      const std::string key = pathKey(path);
      auto r = c.query("SELECT path, kind, leaf FROM nodes WHERE path = $1 OR (path >= $2 AND path < $3)",
                       {key, key + "/", subtreeEnd(key)});
      std::vector<NodeRow> rows;
      rows.reserve(static_cast<std::size_t>(r.rows()));
      for (int i = 0; i < r.rows(); ++i) {
        rows.push_back({r.text(i, 0), static_cast<NodeKind>(r.integer(i, 1)), r.text(i, 2)});
      }
      return rows;
    });
  }

 private:
  template <class Fn>
  auto guarded(Fn&& fn) -> ResultOf<std::invoke_result_t<Fn, Connection&>> {
    try {
      auto& connection = connections_.current();
      try {
        return fn(connection);
      } catch (...) {
        if (connection.broken()) connections_.discardCurrent();  // reconnect on the next call
        throw;
      }
    } catch (const std::exception& ex) {
      return makeError(ErrorCode::StorageFailure, ex.what());
    }
  }

  ThreadConnections<Connection> connections_;
};

}  // namespace

std::unique_ptr<Storage> openPostgresStorage(const std::string& url) { return std::make_unique<PostgresStorage>(url); }

}  // namespace ludo::service
