// What a sign-in's limits cost the storage, beside one round trip to it in the same run: the
// attempt reserved in its three buckets, a reservation refused by a lock, and the session stored
// with its counters settled. SQLite in a temporary file; PostgreSQL at LUDO_TEST_PG_URL when set.
// Run: cmake --build build-bench --target bench_limits && build-bench/bench/server/bench_limits
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "server/core/attempt_limits.h"
#include "server/core/crypto.h"
#include "server/storage/storage_location.h"

namespace {

using namespace ludo::service;

const LimitRule kRoomy{1'000'000'000, 15 * 60, 15 * 60};

// Null only for postgres without its URL. The random file name gives each SQLite run an empty
// database, free of buckets left by an earlier one.
std::unique_ptr<Storage> Open(const std::string& kind) {
    if (kind == "postgres") {
        const char* url = std::getenv("LUDO_TEST_PG_URL");
        return url ? OpenStorage(url) : nullptr;
    }
    const auto file = std::filesystem::temp_directory_path() / ("ludo-bench-limits-" + RandomHex(8) + ".db");
    return OpenStorage("sqlite:" + file.string());
}

// Opening stays outside the timed loop. The step number starts at 1 on every call, which
// LockedStep relies on to set up its lock.
void Run(benchmark::State& state, const std::string& kind, void (*step)(Storage&, std::int64_t)) {
    auto storage = Open(kind);
    if (!storage) return state.SkipWithError("LUDO_TEST_PG_URL is not set");
    std::int64_t n = 0;
    for (auto _ : state) step(*storage, ++n);
    state.SetItemsProcessed(state.iterations());
}

// Spreads the attempts over 64 users: step 65 falls into the same three buckets as step 1, so a
// long run mostly updates buckets that already exist.
std::vector<BucketRule> SignInBuckets(std::int64_t n) {
    const auto user = std::to_string(n % 64);
    return {{"pair:" + user, kRoomy}, {"account:" + user, kRoomy}, {"address:" + user, kRoomy}};
}

void PingStep(Storage& storage, std::int64_t) {
    if (!storage.Ping()) std::abort();
}

// The clock stands still at 1000, so no time passes between attempts. Only a missing result aborts
// here; a refusal would come back as a nonzero value, as LockedStep checks.
void ReserveStep(Storage& storage, std::int64_t n) {
    if (!ReserveAttempt(storage, SignInBuckets(n), 1000)) std::abort();
}

void LockedStep(Storage& storage, std::int64_t n) {
    // The first step uses up the single attempt allowed, so the reservation below is refused from
    // step 1 on, at the same fixed time.
    if (n == 1) (void)ReserveAttempt(storage, {{"locked", {1, 60, 1'000'000}}}, 1000);
    auto refused = ReserveAttempt(storage, {{"locked", {1, 60, 1'000'000}}}, 1000);
    if (!refused || *refused == 0) std::abort();
}

// Each step stores a new token, but the users repeat: user 1 returns at step 65 and stores an
// eleventh session at step 641, past the maxTokens of 10.
void SessionStep(Storage& storage, std::int64_t n) {
    const auto user = std::to_string(n % 64);
    NewSession session;
    session.token = {RandomHex(16), user, 100'000, 0};
    session.now = 1000;
    session.graceSeconds = 60;
    session.maxTokens = 10;
    session.counters = {Restarted("pair:" + user), Restarted("account:" + user), GivenBack("address:" + user)};
    if (!storage.StoreSession(session)) std::abort();
}

void BM_OneRoundTrip(benchmark::State& state, std::string kind) { Run(state, kind, PingStep); }
void BM_ReserveSignInAttempt(benchmark::State& state, std::string kind) { Run(state, kind, ReserveStep); }
void BM_AttemptRefusedByALock(benchmark::State& state, std::string kind) { Run(state, kind, LockedStep); }
void BM_StoreSessionSettlingCounters(benchmark::State& state, std::string kind) { Run(state, kind, SessionStep); }

// Wall-clock time is used because waiting for the disk or the database server costs this process
// hardly any CPU time.
#define LIMITS_BENCH(fn)                                       \
    BENCHMARK_CAPTURE(fn, sqlite, std::string("sqlite"))->UseRealTime(); \
    BENCHMARK_CAPTURE(fn, postgres, std::string("postgres"))->UseRealTime()
LIMITS_BENCH(BM_OneRoundTrip);
LIMITS_BENCH(BM_ReserveSignInAttempt);
LIMITS_BENCH(BM_AttemptRefusedByALock);
LIMITS_BENCH(BM_StoreSessionSettlingCounters);

}  // namespace

BENCHMARK_MAIN();
