#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "integer_model.h"
#include "match_driver.h"
#include "rules/match_state.h"

// A whole random match played through the rules library alone, as a referee would play
// it, beside two anchors: the same matches played by a plain integer model of the rules
// (bench/rules/integer_model.cpp), and the same kind of match played in the headless match
// scene (whose idle frames are passed over). Items per second: matches per second of CPU;
// the counter "turns" gives turns per match. Before measuring, the library and the model
// must play the same matches from the same seeds.
namespace {

// Both players draw the same rolls and choices from the same generator: a roll, then, when
// the roll offers tokens, random tokens until one offered.
int Roll(std::mt19937& random) { return std::uniform_int_distribution<int>(1, 6)(random); }

template <class IsOffered>
int Pick(std::mt19937& random, IsOffered offered) {
    std::uniform_int_distribution<int> pick(1, rules::kTokensPerColour);
    int token = 0;
    do token = pick(random);
    while (!offered(token));
    return token;
}

// The rules library's match: its final state and its turns.
rules::MatchState LibraryMatch(std::int32_t mode, std::mt19937& random, long& turns) {
    rules::MatchState s = rules::NewMatch(mode);
    while (!s.ended) {
        const auto roll = Roll(random);
        const auto offered = rules::Offered(s, roll);
        std::optional<int> token;
        if (rules::AnyOffered(offered))
            token = Pick(random, [&](int k) { return offered[static_cast<std::size_t>(k - 1)]; });
        s = rules::Play(s, roll, token).next;
        ++turns;
    }
    return s;
}

integer_model::Match ModelMatch(int mode, std::mt19937& random, long& turns) {
    integer_model::Match m = integer_model::NewMatch(mode);
    while (!m.ended) {
        const int roll = Roll(random);
        const unsigned offered = integer_model::Offered(m, roll);
        const int token = offered == 0 ? -1 : Pick(random, [&](int k) { return ((offered >> (k - 1)) & 1u) != 0; }) - 1;
        integer_model::Play(m, roll, token);
        ++turns;
    }
    return m;
}

// Whether the library and the model end the seed's match alike: turns, places, every token.
bool Agree(int mode, unsigned seed) {
    std::mt19937 a(seed), b(seed);
    long libraryTurns = 0, modelTurns = 0;
    const rules::MatchState s = LibraryMatch(mode, a, libraryTurns);
    const integer_model::Match m = ModelMatch(mode, b, modelTurns);
    if (libraryTurns != modelTurns) return false;
    for (std::size_t c = 0; c < 4; ++c) {
        if (s.places[c] != m.places[c]) return false;
        for (std::size_t k = 0; k < 4; ++k)
            if (s.steps[c][k] != m.steps[c][k]) return false;
    }
    return true;
}

void BM_RulesWholeMatch(benchmark::State& state) {
    const auto mode = static_cast<std::int32_t>(state.range(0));
    std::mt19937 random(1);
    long turns = 0;
    for (auto _ : state) benchmark::DoNotOptimize(LibraryMatch(mode, random, turns));
    state.SetItemsProcessed(state.iterations());
    state.counters["turns"] = benchmark::Counter(static_cast<double>(turns) / static_cast<double>(state.iterations()));
}

void BM_IntegerModelWholeMatch(benchmark::State& state) {
    const auto mode = static_cast<int>(state.range(0));
    std::mt19937 random(1);
    long turns = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ModelMatch(mode, random, turns));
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
BENCHMARK(BM_IntegerModelWholeMatch)->ArgName("mode")->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    constexpr unsigned kSeeds = 2000;
    for (int mode = 2; mode <= 5; ++mode)
        for (unsigned seed = 1; seed <= kSeeds; ++seed)
            if (!Agree(mode, seed)) {
                std::fprintf(stderr, "the rules library and the integer model disagree: mode %d, seed %u\n", mode, seed);
                return 1;
            }
    std::fprintf(stderr, "the rules library and the integer model agree on %u matches of each mode 2 to 5\n", kSeeds);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
