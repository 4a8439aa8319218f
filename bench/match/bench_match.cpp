#include <benchmark/benchmark.h>

#include "match/match_journal.h"
#include "match_driver.h"
#include "authoring/ludo_scene.h"

// Whole headless matches on the virtual clock at the game's 30 frames a second, played by
// the same random players as the soak; items per second is matches per second of CPU.
namespace {

void BM_WholeMatch(benchmark::State& state) {
    const auto mode = static_cast<std::int32_t>(state.range(0));
    match::testing::MatchDriver driver(mode);
    unsigned seed = 1;
    long frames = 0;
    long run = 0;
    for (auto _ : state) {
        driver.NewMatch(seed++);
        const long before = driver.frames();
        const long runBefore = driver.framesRun();
        if (!driver.PlayToEnd({})) state.SkipWithError("a match did not end");
        frames += driver.frames() - before;
        run += driver.framesRun() - runBefore;
        driver.harness().Forget();
    }
    const auto perMatch = [&](long n) {
        return benchmark::Counter(static_cast<double>(n) / static_cast<double>(state.iterations()));
    };
    state.SetItemsProcessed(state.iterations());
    state.counters["frames_per_match"] = perMatch(frames);
    state.counters["frames_run_per_match"] = perMatch(run);
}

// The floor: an engine frame of a scene that holds nothing, run in full.
void BM_EmptyFrame(benchmark::State& state) {
    match::testing::MatchHarness harness(4);
    harness.engine().RegisterScene("Empty", [](engine::Scene&) {});
    harness.engine().LoadSceneNow("Empty");
    for (auto _ : state) harness.engine().RunFrame(match::testing::kFrame);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyFrame);

// A 4-player match's frame in which nothing happens, run in full: what every frame costs.
void BM_IdleMatchFrame(benchmark::State& state) {
    match::testing::MatchHarness harness(4);
    harness.Frames(30);  // the die waits for a tap
    for (auto _ : state) harness.engine().RunFrame(match::testing::kFrame);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IdleMatchFrame);

BENCHMARK(BM_WholeMatch)->ArgName("mode")->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

// The same matches keeping their journal, written atomically (fsync and rename) after every
// input, in the harness's data directory; BM_WholeMatch of the same mode is the anchor.
void BM_WholeMatchJournaled(benchmark::State& state) {
    const auto mode = static_cast<std::int32_t>(state.range(0));
    match::testing::MatchDriver driver(mode);
    auto& engine = driver.harness().engine();
    match::MatchJournal journal(driver.harness().dataDir() / "match-journal.txt", engine.log());
    authoring::SceneServices services;
    services.journal = &journal;
    engine.RegisterScene("Ludo", [&services](engine::Scene& scene) { authoring::AuthorLudoScene(scene, services); });
    unsigned seed = 1;
    std::size_t inputs = 0;
    for (auto _ : state) {
        driver.NewMatch(seed++);
        if (!driver.PlayToEnd({})) state.SkipWithError("a match did not end");
        inputs += journal.live().entries.size();
        driver.harness().Forget();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["inputs_per_match"] =
        benchmark::Counter(static_cast<double>(inputs) / static_cast<double>(state.iterations()));
}

BENCHMARK(BM_WholeMatchJournaled)->ArgName("mode")->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
