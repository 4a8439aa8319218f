#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <random>

#include "match/match_journal.h"
#include "match/replay_moves.h"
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

// The same matches keeping their journal, a line appended an input, in the harness's data
// directory; BM_WholeMatch of the same mode is the anchor.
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

using Kind = match::JournalEntry::Kind;
constexpr std::size_t kInputsPerFile = 10000;

// One input's cost on the frame thread: its digest and its line appended to the journal (the
// sync comes later, off the thread). BM_AppendLineFloor is the anchor.
void BM_JournalInput(benchmark::State& state) {
    match::testing::MatchHarness harness(4);
    match::MatchJournal journal(harness.dataDir() / "bench-journal.txt", harness.engine().log());
    const rules::MatchState match = rules::NewMatch(4);
    std::size_t inputs = 0;
    for (auto _ : state) {
        if (inputs++ % kInputsPerFile == 0) {
            state.PauseTiming();
            journal.End();
            journal.Begin(4);
            state.ResumeTiming();
        }
        journal.Record({Kind::Roll, static_cast<int>(1 + inputs % 6), match::MatchDigest(match)});
    }
    journal.End();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JournalInput)->Unit(benchmark::kMicrosecond);

// The floor: a bare write of a line of the same length to the end of a file on the same disk.
void BM_AppendLineFloor(benchmark::State& state) {
    match::testing::MatchHarness harness(4);
    const auto file = harness.dataDir() / "bench-floor.txt";
    const std::string line = "roll 6 0123456789abcdef\n";
    int fd = -1;
    std::size_t inputs = 0;
    for (auto _ : state) {
        if (inputs++ % kInputsPerFile == 0) {
            state.PauseTiming();
            if (fd >= 0) ::close(fd);
            fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
    }
    if (fd >= 0) ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendLineFloor)->Unit(benchmark::kMicrosecond);

// A journal of the first `moves` moves of a 4-player match of random rolls and choices.
match::Journal JournalOfMoves(std::size_t moves) {
    for (unsigned seed = 1;; ++seed) {
        std::mt19937 random(seed);
        match::Journal journal{4, {}};
        rules::MatchState s = rules::NewMatch(4);
        std::size_t made = 0;
        while (made < moves && !s.ended) {
            const int roll = std::uniform_int_distribution<int>(1, 6)(random);
            journal.entries.push_back({Kind::Roll, roll, match::MatchDigest(s)});
            const auto offered = rules::Offered(s, roll);
            std::vector<int> tokens;
            for (int k = 1; k <= 4; ++k)
                if (offered[static_cast<std::size_t>(k - 1)]) tokens.push_back(k);
            if (tokens.empty()) {
                s = rules::Play(s, roll).next;
                continue;
            }
            const int token = tokens[std::uniform_int_distribution<std::size_t>(0, tokens.size() - 1)(random)];
            journal.entries.push_back({Kind::Move, token, 0});
            s = rules::Play(s, roll, token).next;
            ++made;
        }
        if (made == moves) return journal;
    }
}

// Continue's replay of a match of 400 moves through the rules, every roll checked.
void BM_ReplayMoves400(benchmark::State& state) {
    const match::Journal journal = JournalOfMoves(400);
    std::string error;
    for (auto _ : state) {
        const auto replayed = match::ReplayMoves(journal, error);
        if (!replayed) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(replayed);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["entries"] = static_cast<double>(journal.entries.size());
}
BENCHMARK(BM_ReplayMoves400)->Unit(benchmark::kMillisecond);

// The match scene loaded and started: a new match, the anchor of Continue's.
void LoadMatchScene(benchmark::State& state, const std::optional<match::Journal>& resume) {
    match::testing::MatchHarness harness(4);
    auto& engine = harness.engine();
    match::MatchJournal journal(harness.dataDir() / "match-journal.txt", engine.log());
    authoring::SceneServices services;
    services.journal = &journal;
    engine.RegisterScene("Ludo", [&services](engine::Scene& scene) { authoring::AuthorLudoScene(scene, services); });
    std::string error;
    const auto expected = resume ? match::ReplayMoves(*resume, error) : std::nullopt;
    for (auto _ : state) {
        if (resume) journal.RequestResume(*resume);
        engine.LoadSceneNow("Ludo");
        engine.RunFrame(match::testing::kFrame);
    }
    if (expected && harness.gm().matchState() != expected->state) state.SkipWithError("the match was not continued");
    state.SetItemsProcessed(state.iterations());
}
void BM_NewMatchScene(benchmark::State& state) { LoadMatchScene(state, std::nullopt); }
BENCHMARK(BM_NewMatchScene)->Unit(benchmark::kMillisecond);

// Continue of a match of 400 moves: the scene loaded, the moves replayed, the match shown.
void BM_ContinueMatchScene400(benchmark::State& state) { LoadMatchScene(state, JournalOfMoves(400)); }
BENCHMARK(BM_ContinueMatchScene400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
