// What the hardware gives without the server, for the ratios load.sh prints:
//   bench_server_anchors hash HASHER              milliseconds of one Argon2id hash (the server's parameters)
//   bench_server_anchors hashes HASHER N SECONDS  hashes/s of N processes hashing side by side (what
//                                                 the cores give at the moment, on a shared machine)
// HASHER is libsodium (its own crypto_pwhash, fresh memory each hash) or server (the workspace the
// server's hash workers use, one buffer kept).
//   bench_server_anchors sqlite FILE N     writes/s of raw SQLite, one synced commit per write
//   bench_server_anchors sqlite-grouped FILE N GROUP
//                                          writes/s of the statements the server makes for a tree write
//                                          of a player's record, GROUP writes to each synced commit, as
//                                          the server groups the writes that wait together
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

// One tree write as the SQLite storage makes it: the account looked up, the area's usage read,
// the old subtree and a non-object ancestor deleted, the record's rows inserted, the usage kept.
class TreeWriteStatements {
public:
    explicit TreeWriteStatements(sqlite3* db) : db_(db) {
        account_ = Prepare("SELECT 1 FROM accounts WHERE id = ?1");
        usage_ = Prepare("SELECT bytes FROM area_usage WHERE area = ?1");
        subtree_ = Prepare(
            "DELETE FROM nodes WHERE path >= ?1 AND path < ?3 AND (path = ?1 OR path >= ?2) "
            "RETURNING length(CAST(path AS BLOB)) + length(CAST(leaf AS BLOB))");
        ancestor_ = Prepare(
            "DELETE FROM nodes WHERE path = ?1 AND kind <> 1 RETURNING length(CAST(path AS BLOB)) + length(CAST(leaf AS BLOB))");
        insert_ = Prepare("INSERT INTO nodes(path, kind, leaf, written_at) VALUES(?1, ?2, ?3, ?4)");
        keep_ = Prepare("INSERT OR REPLACE INTO area_usage(area, bytes) VALUES(?1, ?2)");
    }
    ~TreeWriteStatements() {
        for (auto* s : {account_, usage_, subtree_, ancestor_, insert_, keep_}) sqlite3_finalize(s);
    }

    bool Write(const std::string& user) {
        const std::string key = "/Users/" + user;
        Text(account_, 1, user);
        Drain(account_);
        Text(usage_, 1, key);
        Drain(usage_);
        Text(subtree_, 1, key);
        Text(subtree_, 2, key + "/");
        Text(subtree_, 3, key + "0");
        Drain(subtree_);
        Text(ancestor_, 1, "/Users");
        Drain(ancestor_);
        const std::pair<const char*, const char*> rows[] = {
            {"", ""}, {"/name", R"("Bench \"Player\"")"}, {"/email", R"("load@example.com")"}, {"/userid", "\"u\""},
            {"/settings", ""}, {"/settings/sound", "true"}, {"/settings/strength", R"("hard")"}};
        for (const auto& [suffix, leaf] : rows) {
            Text(insert_, 1, key + suffix);
            sqlite3_bind_int(insert_, 2, *leaf ? 0 : 1);
            Text(insert_, 3, leaf);
            sqlite3_bind_int64(insert_, 4, 1);
            if (!Drain(insert_)) return false;
        }
        Text(keep_, 1, key);
        sqlite3_bind_int64(keep_, 2, 300);
        return Drain(keep_);
    }

private:
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &s, nullptr);
        return s;
    }
    static void Text(sqlite3_stmt* s, int at, const std::string& text) {
        sqlite3_bind_text(s, at, text.c_str(), -1, SQLITE_TRANSIENT);
    }
    static bool Drain(sqlite3_stmt* s) {
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }

    sqlite3* db_;
    sqlite3_stmt *account_, *usage_, *subtree_, *ancestor_, *insert_, *keep_;
};

int GroupedSqliteAnchor(const char* file, int writes, int group) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file, &db) != SQLITE_OK || group < 1) return 1;
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE IF NOT EXISTS accounts(id TEXT PRIMARY KEY);"
                 "CREATE TABLE IF NOT EXISTS nodes(path TEXT PRIMARY KEY, kind INTEGER NOT NULL, leaf TEXT NOT NULL,"
                 "  written_at INTEGER) WITHOUT ROWID;"
                 "CREATE TABLE IF NOT EXISTS area_usage(area TEXT PRIMARY KEY, bytes INTEGER NOT NULL) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    for (int u = 0; u < 64; ++u) {
        const std::string insert = "INSERT OR IGNORE INTO accounts(id) VALUES('bench" + std::to_string(u) + "')";
        sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr);
    }
    bool ok = true;
    {
        TreeWriteStatements statements(db);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < writes && ok; i += group) {
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            for (int k = i; k < i + group && k < writes; ++k) ok = ok && statements.Write("bench" + std::to_string(k % 64));
            ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        if (ok) std::printf("%.1f\n", writes / Seconds(start));
    }
    sqlite3_close(db);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "hash" && argc == 3) return HashAnchor(argv[2]);
    if (what == "hashes" && argc == 5) return ParallelHashAnchor(argv[2], std::atoi(argv[3]), std::atof(argv[4]));
    if (what == "sqlite" && argc == 4) return SqliteAnchor(argv[2], std::atoi(argv[3]));
    if (what == "sqlite-grouped" && argc == 5) return GroupedSqliteAnchor(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr,
                 "usage: bench_server_anchors hash HASHER | hashes HASHER PROCESSES SECONDS | sqlite FILE WRITES | "
                 "sqlite-grouped FILE WRITES GROUP\n");
    return 2;
}
