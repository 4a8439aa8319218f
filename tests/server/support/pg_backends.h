#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

typedef struct pg_conn PGconn;

namespace ludo::testing {

// A connection of the test's own to LUDO_TEST_PG_URL (or `url`), beside the storage's.
class PgAdmin {
public:
    explicit PgAdmin(const std::string& url = "");
    ~PgAdmin();
    PgAdmin(const PgAdmin&) = delete;
    PgAdmin& operator=(const PgAdmin&) = delete;

    // The first column of every row; throws on a failure.
    std::vector<std::string> Column(const std::string& sql);
    void Exec(const std::string& sql) { Column(sql); }
    // The backends whose connections carry `applicationName`, narrowed by `condition` (on
    // pg_stat_activity's columns).
    std::vector<std::string> Backends(const std::string& applicationName, const std::string& condition = "true");

private:
    PGconn* conn_;
};

// A backend stopped with SIGSTOP, as a frozen machine would be, and always let go again.
class FrozenBackend {
public:
    explicit FrozenBackend(int pid);
    ~FrozenBackend();
    FrozenBackend(const FrozenBackend&) = delete;
    FrozenBackend& operator=(const FrozenBackend&) = delete;

private:
    int pid_;
};

// Waits for a condition, never for a fixed time; false after a minute without it.
bool WaitUntil(const std::function<bool()>& condition);

}  // namespace ludo::testing
