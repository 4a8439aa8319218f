/*
 * Wraps SQLite's C calls so that their failures surface as StorageError. A Connection opens the
 * file, sets up its journal and keeps the statements it has prepared; Prepare hands out a
 * Statement over a kept one, to be bound, then stepped for rows or run to its end. The handle is
 * opened without SQLite's mutex, so two threads must not use one connection at once.
 */
#include "sqlite_connection.h"

namespace ludo::service::sqlite {

// SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may be gone by the time the
// statement steps.
Statement& Statement::Bind(int index, const std::string& text) {
    Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::Bind(int index, std::optional<std::int64_t> value) {
    if (value) return Bind(index, *value);
    Check(sqlite3_bind_null(stmt_, index));
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
}

void Statement::Run() {
    if (!RunUnlessDuplicate()) throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
}

bool Statement::RunUnlessDuplicate() {
    int rc;
    while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {
    }
    if (rc == SQLITE_DONE) return true;
    // Only the extended code tells a duplicate key from other broken constraints, such as NOT
    // NULL, which throw.
    const int extended = sqlite3_extended_errcode(db_);
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY) return false;
    throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
}

// A NULL column reads as an empty string; taking the length from SQLite keeps text with zero bytes
// inside whole.
std::string Statement::Text(int column) const {
    auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
}

void Statement::Check(int rc) {
    if (rc != SQLITE_OK) throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
}

Connection::Connection(const std::filesystem::path& file, bool createMissingFile) {
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (createMissingFile ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the message and must be closed: copy
        // first, then close.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw StorageError("cannot open " + file.string() + ": " + message);
    }
    // Only another process can make us wait: within one, every write goes through one writer.
    sqlite3_busy_timeout(db_, 5000);
    // WAL with synchronous=FULL syncs the log on every commit: a write we acknowledged
    // survives not just the process being killed but the machine losing power.
    try {
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
    } catch (const StorageError& ex) {  // e.g. a file that is no database; no destructor runs here
        sqlite3_close(db_);
        throw StorageError("cannot open " + file.string() + ": " + ex.what());
    }
}

Connection::~Connection() {
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so they
    // go first.
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

void Connection::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        throw StorageError("sqlite: " + text);
    }
}

// Compiles each SQL once. Statements taken for the same SQL share one sqlite3_stmt, bindings and
// position included, so their uses must not overlap. A failed compile leaves the entry null, and
// the next call tries again.
Statement Connection::Prepare(const char* sql) {
    auto& stmt = statements_[sql];
    if (!stmt && sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    return Statement(db_, stmt);
}

}  // namespace ludo::service::sqlite
