// What the hardware gives without the server, for the ratios load.sh prints:
//   bench_server_anchors hash              milliseconds of one Argon2id hash (the server's parameters)
//   bench_server_anchors sqlite FILE N     writes/s of raw SQLite, one synced commit per write
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "crypto.hpp"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int hashAnchor() {
  const ludo::service::PasswordCost cost;
  (void)ludo::service::hashPassword("warm-up", cost);
  const int rounds = 40;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) {
    if (!ludo::service::hashPassword("bench-password-1", cost)) return 1;
  }
  std::printf("%.3f\n", seconds(start) * 1000 / rounds);
  return 0;
}

// The same durability the server promises: WAL, synchronous=FULL, each write its own commit.
int sqliteAnchor(const char* file, int writes) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file, &db) != SQLITE_OK) return 1;
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                   "CREATE TABLE IF NOT EXISTS nodes(path TEXT PRIMARY KEY, kind INTEGER, leaf TEXT) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO nodes(path, kind, leaf) VALUES(?1, 0, ?2)", -1, &put, nullptr);
  const std::string leaf = R"({"name":"Bench \"Player\"","coin":"10000"})";
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < writes; ++i) {
    const std::string path = "/Users/bench/k" + std::to_string(i % 64);
    sqlite3_bind_text(put, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(put, 2, leaf.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(put) != SQLITE_DONE) return 1;
    sqlite3_reset(put);
  }
  std::printf("%.1f\n", writes / seconds(start));
  sqlite3_finalize(put);
  sqlite3_close(db);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "hash") return hashAnchor();
  if (what == "sqlite" && argc == 4) return sqliteAnchor(argv[2], std::atoi(argv[3]));
  std::fprintf(stderr, "usage: bench_server_anchors hash | sqlite FILE WRITES\n");
  return 2;
}
