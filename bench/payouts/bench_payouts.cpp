// The operator's payout tool against its anchors on the same SQLite file in the same run:
// listing against a bare read of the "Users" tree, and paying a request against writing one;
// a request checked against the coin ledger and held, then paid, against the same unchecked.
// Run: cmake --build build-bench --target bench_payouts && build-bench/bench/payouts/bench_payouts
#include <benchmark/benchmark.h>

#include <filesystem>

#include "server/core/crypto.h"
#include "server/payouts/payouts.h"
#include "server/core/service.h"
#include "server/sqlite/sqlite_storage.h"
#include "server/core/tree_rows.h"

namespace {

using namespace ludo;

constexpr int kPlayers = 1000;

// A service over its own SQLite file in a new temporary directory, filled so that every one of the
// kPlayers players has an account, a profile and a waiting request. The random suffix of the
// directory keeps two instances, or two runs at once, apart.
class PlayersWithRequests {
public:
    explicit PlayersWithRequests(bool ledger = false)
        : dir_(std::filesystem::temp_directory_path() / ("ludo-bench-payouts-" + service::RandomHex(8))) {
        std::filesystem::create_directories(dir_);
        service::ServiceSettings settings;
        settings.tokenSigningKey = service::RandomHex(32);
        settings.coins.ledger = ledger;
        service_ = std::make_unique<service::Service>(service::OpenSqliteStorage(dir_ / "bench.db"), clock_,
                                                      settings);
        for (int i = 0; i < kPlayers; ++i) {
            const std::string id = "player" + std::to_string(i);
            (void)service_->storage().InsertAccount({id, id + "@example.com", "", "hash", 0});
            // The grant comes before the request below, which with the ledger on is checked
            // against the player's coins. It is far above the 10000 asked here and the single
            // coins asked later.
            if (ledger) (void)service_->coins().Grant(id, 1'000'000'000, "bench");
            Write(id, {"Users", id}, R"({"name":"Player","email":"p@example.com","userid":")" + id + R"("})");
            Write(id, {"Users", id, "withdraw"}, R"({"number":"01712345678","coin":"10000"})");
        }
    }
    ~PlayersWithRequests() {
        // The service goes first, so that the database is closed before its directory is removed.
        // The error code overload keeps a failed removal from throwing out of the destructor.
        service_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void Write(const std::string& id, const service::TreePath& path, const std::string& json,
               const std::string& submitId = {}) {
        // The write is made as the player, through the tree and not straight into storage. A
        // refusal throws, so that it can't pass for a very fast write.
        if (!service_->tree().Set(service::Principal::User(id), path, json, submitId))
            throw std::runtime_error("write failed");
    }
    service::Storage& storage() { return service_->storage(); }
    std::int64_t now() const { return clock_.NowSeconds(); }

private:
    std::filesystem::path dir_;
    // Declared before service_, so that it exists when the service is given it and is destroyed
    // after it.
    service::ManualClock clock_;
    std::unique_ptr<service::Service> service_;
};

PlayersWithRequests& Players() {
    static PlayersWithRequests instance;
    return instance;
}

PlayersWithRequests& PlayersWithLedger() {
    static PlayersWithRequests instance(true);
    return instance;
}

void BM_ReadUsersTree(benchmark::State& state) {
    for (auto _ : state) {
        auto rows = Players().storage().ReadSubtree({"Users"});
        benchmark::DoNotOptimize(service::AssembleValue("/Users", rows.value()));
    }
}
BENCHMARK(BM_ReadUsersTree)->Unit(benchmark::kMillisecond);

void BM_ListWaitingPayouts(benchmark::State& state) {
    for (auto _ : state) {
        auto payouts = server::WaitingPayouts(Players().storage());
        // The count holds only while all the setup's requests wait. This bench is therefore
        // registered ahead of BM_WriteAndPayRequest, which pays player1 in the same database.
        if (!payouts || payouts->size() != kPlayers) state.SkipWithError("wrong list");
        benchmark::DoNotOptimize(payouts);
    }
}
BENCHMARK(BM_ListWaitingPayouts)->Unit(benchmark::kMillisecond);

void BM_WriteRequest(benchmark::State& state) {
    for (auto _ : state)
        Players().Write("player0", {"Users", "player0", "withdraw"}, R"({"number":"0","coin":"1"})");
}
BENCHMARK(BM_WriteRequest)->Unit(benchmark::kMillisecond);

// Each round writes a fresh request because the round before has paid the last one. The time
// beyond BM_WriteRequest's is the cost of paying.
void BM_WriteAndPayRequest(benchmark::State& state) {
    for (auto _ : state) {
        Players().Write("player1", {"Users", "player1", "withdraw"}, R"({"number":"0","coin":"1"})");
        if (!server::MarkPaid(Players().storage(), "player1", Players().now()))
            state.SkipWithError("not paid");
    }
}
BENCHMARK(BM_WriteAndPayRequest)->Unit(benchmark::kMillisecond);

void BM_WriteHeldRequestAndPay(benchmark::State& state) {
    auto& players = PlayersWithLedger();
    (void)server::MarkPaid(players.storage(), "player1", players.now());  // the request written at setup
    // Static, because the library may call this function several times: if one call ends at s7,
    // the next starts at s8, and no submit id is used twice.
    static std::int64_t submit = 0;
    for (auto _ : state) {
        players.Write("player1", {"Users", "player1", "withdraw"}, R"({"number":"01712345678","coin":"1"})",
                      "s" + std::to_string(++submit));
        if (!server::MarkPaid(players.storage(), "player1", players.now())) state.SkipWithError("not paid");
    }
}
BENCHMARK(BM_WriteHeldRequestAndPay)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
