#include "test_storage.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>

#include "crypto.h"
#include "storage_location.h"

namespace ludo::testing {
namespace {

std::string pgUrl() {
    const char* url = std::getenv("LUDO_TEST_PG_URL");
    return url ? url : "";
}

void pgAdmin(const std::string& sql) {
    PGconn* conn = PQconnectdb(pgUrl().c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot reach the test PostgreSQL: " + message);
    }
    PGresult* result = PQexec(conn, sql.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    std::string message = PQerrorMessage(conn);
    PQclear(result);
    PQfinish(conn);
    if (!ok) throw std::runtime_error("test PostgreSQL: " + message);
}

}  // namespace

std::string backendName(Backend backend) { return backend == Backend::Sqlite ? "Sqlite" : "Postgres"; }

TempDir::TempDir() {
    path_ = std::filesystem::temp_directory_path() / ("ludo-test-" + service::randomHex(8));
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TestStorage::unavailableReason(Backend backend) {
    if (backend == Backend::Postgres && pgUrl().empty()) {
        return "LUDO_TEST_PG_URL is not set; scripts/test.sh starts a PostgreSQL for these tests";
    }
    return {};
}

TestStorage::TestStorage(Backend backend) : backend_(backend) {
    if (backend == Backend::Sqlite) {
        directory_ = std::filesystem::temp_directory_path() / ("ludo-storage-" + service::randomHex(8));
        std::filesystem::create_directories(directory_);
        location_ = "sqlite:" + (directory_ / "test.db").string();
    } else {
        schema_ = "t_" + service::randomHex(8);
        pgAdmin("CREATE SCHEMA " + schema_);
        const std::string url = pgUrl();
        location_ =
            url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_;
    }
}

TestStorage::~TestStorage() {
    try {
        if (backend_ == Backend::Sqlite) {
            std::error_code ignored;
            std::filesystem::remove_all(directory_, ignored);
        } else {
            pgAdmin("DROP SCHEMA " + schema_ + " CASCADE");
        }
    } catch (...) {
    }
}

std::unique_ptr<service::Storage> TestStorage::open() const { return service::openStorage(location_); }

void TestStorage::execSql(const std::string& sql) const {
    if (backend_ == Backend::Postgres) return pgAdmin("SET search_path TO " + schema_ + "; " + sql);
    sqlite3* db = nullptr;
    char* message = nullptr;
    const bool ok = sqlite3_open((directory_ / "test.db").c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    std::string error = message ? message : (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_free(message);
    sqlite3_close(db);
    if (!ok) throw std::runtime_error("test SQLite: " + error);
}

}  // namespace ludo::testing
