// What the hardware gives without the server, for the ratios load.sh prints:
//   bench_server_anchors hash HASHER              milliseconds of one Argon2id hash (the server's parameters)
//   bench_server_anchors hashes HASHER N SECONDS  hashes/s of N processes hashing side by side (what
//                                                 the cores give at the moment, on a shared machine)
// HASHER is libsodium (its own crypto_pwhash, fresh memory each hash) or server (the workspace the
// server's hash workers use, one buffer kept).
//   bench_server_anchors sqlite FILE N     writes/s of raw SQLite, one synced commit per write
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "server/core/argon2id.h"
#include "server/core/crypto.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// One hash by the named hasher; false when the name is unknown or hashing failed.
bool HashOnce(const std::string& hasher) {
    static ludo::service::Argon2idWorkspace workspace;
    const ludo::service::PasswordCost cost;
    if (hasher == "libsodium") return bool(ludo::service::HashPassword("bench-password-1", cost));
    if (hasher == "server") return bool(workspace.Hash("bench-password-1", cost));
    return false;
}

int HashAnchor(const std::string& hasher) {
    if (!HashOnce(hasher)) return 1;  // warm-up
    const int rounds = 40;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (!HashOnce(hasher)) return 1;
    }
    std::printf("%.3f\n", Seconds(start) * 1000 / rounds);
    return 0;
}

int ParallelHashAnchor(const std::string& hasher, int processes, double duration) {
    std::vector<int> reads;
    for (int p = 0; p < processes; ++p) {
        int fds[2];
        if (pipe(fds) != 0) return 1;
        if (fork() == 0) {
            close(fds[0]);
            long count = 0;
            const auto start = std::chrono::steady_clock::now();
            while (Seconds(start) < duration) {
                if (HashOnce(hasher)) ++count;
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
    if (what == "hash" && argc == 3) return HashAnchor(argv[2]);
    if (what == "hashes" && argc == 5) return ParallelHashAnchor(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
    if (what == "sqlite" && argc == 4) return SqliteAnchor(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr,
                 "usage: bench_server_anchors hash HASHER | hashes HASHER PROCESSES SECONDS | sqlite FILE WRITES\n");
    return 2;
}
