/*
 * Lets a test inspect PostgreSQL's backends over its own libpq connection, stop one of them by
 * signal and poll for an effect. Backends lists process ids as text through Column, and
 * FrozenBackend takes such an id as a number. The signals go to local processes, so the database
 * server must run on the same machine.
 */
#include "pg_backends.h"

#include <libpq-fe.h>
#include <signal.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace ludo::testing {

PgAdmin::PgAdmin(const std::string& url) {
    const char* fromEnv = std::getenv("LUDO_TEST_PG_URL");
    conn_ = PQconnectdb(url.empty() ? (fromEnv ? fromEnv : "") : url.c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string message = PQerrorMessage(conn_);
        // The message is copied first because PQfinish frees it, and the connection is closed here
        // because a constructor that throws never gets its destructor run.
        PQfinish(conn_);
        throw std::runtime_error("cannot reach the test PostgreSQL: " + message);
    }
}

PgAdmin::~PgAdmin() { PQfinish(conn_); }

std::vector<std::string> PgAdmin::Column(const std::string& sql) {
    PGresult* r = PQexec(conn_, sql.c_str());
    const auto status = PQresultStatus(r);
    std::vector<std::string> values;
    // A statement without rows skips the loop and gives an empty list; an SQL NULL arrives as an
    // empty string.
    for (int i = 0; status == PGRES_TUPLES_OK && i < PQntuples(r); ++i) values.emplace_back(PQgetvalue(r, i, 0));
    const std::string message = PQerrorMessage(conn_);
    PQclear(r);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) throw std::runtime_error(message);
    return values;
}

std::vector<std::string> PgAdmin::Backends(const std::string& applicationName, const std::string& condition) {
    return Column("SELECT pid FROM pg_stat_activity WHERE application_name = '" + applicationName + "' AND " +
                  condition);
}

FrozenBackend::FrozenBackend(int pid) : pid_(pid) { kill(pid_, SIGSTOP); }

FrozenBackend::~FrozenBackend() { kill(pid_, SIGCONT); }

bool WaitUntil(const std::function<bool()>& condition) {
    // The deadline is checked only between calls, so a slow condition can overrun it.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace ludo::testing
