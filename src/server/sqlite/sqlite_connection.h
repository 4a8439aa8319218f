#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace ludo::service::sqlite {

struct StorageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

    Statement& Bind(int index, const std::string& text);
    Statement& Bind(int index, std::int64_t value);
    // Binds NULL for an empty value.
    Statement& Bind(int index, std::optional<std::int64_t> value);
    // True while a row is available.
    bool Step();
    // Runs to completion; throws on any failure, constraints included.
    void Run();
    // Runs to completion; false, not thrown, when a row was refused for a key or value already
    // there (a UNIQUE or PRIMARY KEY constraint). Any other failure throws.
    bool RunUnlessDuplicate();
    std::string Text(int column) const;
    std::int64_t Integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::optional<std::int64_t> OptionalInteger(int column) const {
        if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
        return Integer(column);
    }

private:
    void Check(int rc);
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class Connection {
public:
    // A missing file is created only when `createMissingFile` says so.
    explicit Connection(const std::filesystem::path& file, bool createMissingFile = true);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Exec(const char* sql);
    // False once SQLite has rolled a transaction back on its own, as a full disk or an I/O error may.
    bool InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
    // Statements are prepared once per connection, keyed by their (static) text.
    Statement Prepare(const char* sql);

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

}  // namespace ludo::service::sqlite
