/*
 * Gives each test a database of its own and removes it afterwards. The constructor makes either a
 * temporary directory for a SQLite file or a randomly named PostgreSQL schema, and builds the
 * location string that Open() hands to the storage code. ExecSql() and CutConnections() reach the
 * same database over short-lived connections of their own, and the destructor removes what the
 * constructor made.
 */
#include "test_storage.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

#include "server/core/crypto.h"
#include "server/storage/storage_location.h"

namespace ludo::testing {
namespace {

// Unset and set but empty read the same, so one emptiness check in UnavailableReason() covers
// both.
std::string PgUrl() {
    const char* url = std::getenv("LUDO_TEST_PG_URL");
    return url ? url : "";
}

void PgAdmin(const std::string& sql) {
    PGconn* conn = PQconnectdb(PgUrl().c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // Copied before PQfinish(), which frees the connection that owns the text.
        std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot reach the test PostgreSQL: " + message);
    }
    // PQexec() takes several statements in one string, stops at the first that fails and returns
    // the last result. A statement that ends in rows, such as a SELECT, gives PGRES_TUPLES_OK and
    // so throws here.
    PGresult* result = PQexec(conn, sql.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    std::string message = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    if (!ok) throw std::runtime_error("test PostgreSQL: " + message);
}

}  // namespace

std::string BackendName(Backend backend) { return backend == Backend::Sqlite ? "Sqlite" : "Postgres"; }

TempDir::TempDir() {
    path_ = std::filesystem::temp_directory_path() / ("ludo-test-" + service::RandomHex(8));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error_code, file system errors are reported instead of thrown; an exception leaving
    // a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TestStorage::UnavailableReason(Backend backend) {
    if (backend == Backend::Postgres && PgUrl().empty()) {
        return "LUDO_TEST_PG_URL is not set; scripts/test.sh starts a PostgreSQL for these tests";
    }
    return {};
}

TestStorage::TestStorage(Backend backend) : backend_(backend) {
    if (backend == Backend::Sqlite) {
        directory_ = std::filesystem::temp_directory_path() / ("ludo-storage-" + service::RandomHex(8));
        std::filesystem::create_directories(directory_);
        location_ = "sqlite:" + (directory_ / "test.db").string();
    } else {
        schema_ = "t_" + service::RandomHex(8);
        PgAdmin("CREATE SCHEMA " + schema_);
        const std::string url = PgUrl();
        // Its connections carry the schema's name, so a test can cut them and no others.
        location_ = url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_ +
                    "&application_name=" + schema_;
    }
}

TestStorage::~TestStorage() {
    try {
        if (backend_ == Backend::Sqlite) {
            std::error_code ignored;
            std::filesystem::remove_all(directory_, ignored);
        } else {
            PgAdmin("DROP SCHEMA " + schema_ + " CASCADE");
        }
    } catch (...) {
    }
}

std::unique_ptr<service::Storage> TestStorage::Open() const { return service::OpenStorage(location_); }

void TestStorage::CutConnections() const {
    if (backend_ != Backend::Postgres) return;
    // Each ended before this returns: the timeout makes the call wait for it.
    PgAdmin("DO $$ BEGIN PERFORM pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE application_name = '" +
            schema_ + "'; END $$");
}

void TestStorage::ExecSql(const std::string& sql) const {
    // PgAdmin() opens a plain connection each time, so the search path has to travel in the same
    // string as the SQL.
    if (backend_ == Backend::Postgres) return PgAdmin("SET search_path TO " + schema_ + "; " + sql);
    sqlite3* db = nullptr;
    char* message = nullptr;
    const bool ok = sqlite3_open((directory_ / "test.db").c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    // Read before the free and the close below, which release both sources of the text. A null
    // handle means SQLite could not even allocate one.
    std::string error = message ? message : (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_free(message);
    sqlite3_close(db);
    if (!ok) throw std::runtime_error("test SQLite: " + error);
}

}  // namespace ludo::testing
