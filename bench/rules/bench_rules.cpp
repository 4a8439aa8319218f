#include <benchmark/benchmark.h>

#include <random>

#include "match_driver.h"
#include "rules/match_state.h"

// A whole random match played through the rules library alone, as a referee would play
// it, against the anchor of the same kind of match played in the headless match scene
// (whose idle frames are passed over). Items per second: matches per second of CPU; the
// library's counter "turns" gives turns per match.
namespace {

void BM_RulesWholeMatch(benchmark::State& state) {
    const auto mode = static_cast<std::int32_t>(state.range(0));
    std::mt19937 random(1);
    long turns = 0;
    for (auto _ : state) {
        rules::MatchState s = rules::NewMatch(mode);
        while (!s.ended) {
            const auto roll = std::uniform_int_distribution<std::int32_t>(1, 6)(random);
            const auto offered = rules::Offered(s, roll);
            std::optional<int> token;
            if (rules::AnyOffered(offered)) {
                std::uniform_int_distribution<int> pick(1, rules::kTokensPerColour);
                do token = pick(random);
                while (!offered[static_cast<std::size_t>(*token - 1)]);
            }
            s = rules::Play(s, roll, token).next;
            ++turns;
        }
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["turns"] = benchmark::Counter(static_cast<double>(turns) / static_cast<double>(state.iterations()));
}

void BM_SceneWholeMatch(benchmark::State& state) {
    const auto mode = static_cast<std::int32_t>(state.range(0));
    match::testing::MatchDriver driver(mode);
    unsigned seed = 1;
    for (auto _ : state) {
        driver.NewMatch(seed++);
        if (!driver.PlayToEnd({})) state.SkipWithError("a match did not end");
        driver.harness().Forget();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SceneWholeMatch)->ArgName("mode")->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RulesWholeMatch)->ArgName("mode")->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
