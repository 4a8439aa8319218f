// What the hardware gives without the server, for the ratios load.sh prints:
//   bench_server_anchors hash              milliseconds of one Argon2id hash (the server's parameters)
//   bench_server_anchors hashes N SECONDS  hashes/s of N processes hashing side by side (what the
//                                          cores give at the moment, on a shared machine)
//   bench_server_anchors sqlite FILE N     writes/s of raw SQLite, one synced commit per write
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "crypto.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int HashAnchor() {
    const ludo::service::PasswordCost cost;
    (void)ludo::service::HashPassword("warm-up", cost);
    const int rounds = 40;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (!ludo::service::HashPassword("bench-password-1", cost)) return 1;
    }
    std::printf("%.3f\n", Seconds(start) * 1000 / rounds);
    return 0;
}

int ParallelHashAnchor(int processes, double duration) {
    const ludo::service::PasswordCost cost;
    std::vector<int> reads;
    for (int p = 0; p < processes; ++p) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        if (fork() == 0) {
            close(fds[0]);
            long count = 0;
            const auto start = std::chrono::steady_clock::now();
            while (Seconds(start) < duration) {
                if (ludo::service::HashPassword("bench-password-1", cost)) ++count;
            }
            (void)!write(fds[1], &count, sizeof count);
            _exit(0);
        }
        close(fds[1]);
        reads.push_back(fds[0]);
    }
    long total = 0;
    for (int fd : reads) {
        long count = 0;
        if (read(fd, &count, sizeof count) == sizeof count) total += count;
        close(fd);
    }
    while (wait(nullptr) > 0) {
    }
    std::printf("%.1f\n", total / duration);
    return 0;
}

// The same durability the server promises: WAL, synchronous=FULL, each write its own commit.
int SqliteAnchor(const char* file, int writes) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file, &db) != SQLITE_OK) return 1;
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS nodes(path TEXT PRIMARY KEY, kind INTEGER, leaf TEXT) WITHOUT ROWID",
        nullptr, nullptr, nullptr);
    sqlite3_stmt* put = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO nodes(path, kind, leaf) VALUES(?1, 0, ?2)", -1, &put,
                       nullptr);
    const std::string leaf = R"({"name":"Bench \"Player\"","coin":"10000"})";
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < writes; ++i) {
        const std::string path = "/Users/bench/k" + std::to_string(i % 64);
        sqlite3_bind_text(put, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(put, 2, leaf.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(put) != SQLITE_DONE) return 1;
        sqlite3_reset(put);
    }
    std::printf("%.1f\n", writes / Seconds(start));
    sqlite3_finalize(put);
    sqlite3_close(db);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "hash") return HashAnchor();
    if (what == "hashes" && argc == 4) return ParallelHashAnchor(std::atoi(argv[2]), std::atof(argv[3]));
    if (what == "sqlite" && argc == 4) return SqliteAnchor(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr,
                 "usage: bench_server_anchors hash | hashes PROCESSES SECONDS | sqlite FILE WRITES\n");
    return 2;
}
