#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "app/app.h"
#include "busy_scene.h"
#include "platform/sdl/draw_list.h"
#include "platform/sdl/frame_diff.h"
#include "platform/sdl/offscreen.h"
#include "platform/sdl/renderer.h"

namespace {

// An engine showing the busy match, its data in a throwaway directory.
class BusyMatch {
public:
    explicit BusyMatch(void (*author)(engine::Scene&) = sdl_bench::AuthorBusyMatch)
        : dir_(std::filesystem::temp_directory_path() / "ludo-bench-sdl"), engine_(Settings(dir_)) {
        engine_.log().SetEcho(false);
        engine_.RegisterScene("Match", author);
        engine_.LoadSceneNow("Match");
    }
    ~BusyMatch() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    engine::Engine& engine() { return engine_; }

private:
    static engine::Settings Settings(const std::filesystem::path& dir) {
        engine::Settings s;
        s.dataDir = dir;
        return s;
    }
    std::filesystem::path dir_;
    engine::Engine engine_;
};

// The floor: clearing the same output with the same renderer.
void ClearFrame(benchmark::State& state) {
    sdl::UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface.get());
    for (auto _ : state) {
        SDL_SetRenderDrawColor(software, 24, 32, 56, 255);
        SDL_RenderClear(software);
        SDL_RenderFlush(software);
        benchmark::DoNotOptimize(surface->pixels);
    }
    SDL_DestroyRenderer(software);
}
BENCHMARK(ClearFrame)->Unit(benchmark::kMillisecond);

// One frame of the busy match drawn at the canvas size with the software renderer, after a
// real engine frame; the text cache is warm, as it is from the second frame of play on.
void DrawBusyMatchFrame(benchmark::State& state) {
    BusyMatch match;
    sdl::UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface.get());
    {
        sdl::Renderer renderer(software, &match.engine().log(), surface->format->format);
        const engine::Scene& scene = *match.engine().activeScene();
        for (auto _ : state) {
            state.PauseTiming();
            match.engine().RunFrame(1.0 / 30);
            state.ResumeTiming();
            renderer.Draw(sdl::BuildDrawList(scene, nullptr, match.engine().time()), 720, 1280);
            benchmark::DoNotOptimize(surface->pixels);
        }
        state.counters["objects"] = static_cast<double>(scene.objects().size());
    }
    SDL_DestroyRenderer(software);
}
BENCHMARK(DrawBusyMatchFrame)->Unit(benchmark::kMillisecond);

// The game's own match scene, four players, as it stands when the match starts.
class GameMatch {
public:
    GameMatch() : settings_(Settings()), game_(settings_) {
        engine::Engine& engine = game_.engine();
        engine.log().SetEcho(false);
        game_.Begin();
        for (const char* button : {"offlineButton", "FourPlayersButton"}) {
            if (engine::GameObject* o = engine.Find(button)) engine.Tap(*o);
            for (int i = 0; i < 3; ++i) engine.RunFrame(1.0 / 30);
        }
    }
    ~GameMatch() {
        std::error_code ec;
        std::filesystem::remove_all(settings_.engine.dataDir, ec);
    }
    engine::Engine& engine() { return game_.engine(); }

private:
    static app::AppSettings Settings() {
        app::AppSettings settings;
        settings.engine.dataDir = std::filesystem::temp_directory_path() / "ludo-bench-sdl-game";
        settings.engine.network = false;
        return settings;
    }
    app::AppSettings settings_;
    app::App game_;
};

// The game's match drawn whole after each real engine frame (the turn frame spins), so that
// nothing is drawn from a stale list.
void DrawGameMatchFrame(benchmark::State& state) {
    GameMatch match;
    engine::Engine& engine = match.engine();
    sdl::UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_RGBA32));
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface.get());
    {
        sdl::Renderer renderer(software, &engine.log(), surface->format->format);
        const engine::Scene& scene = *engine.activeScene();
        for (auto _ : state) {
            state.PauseTiming();
            engine.RunFrame(1.0 / 30);
            state.ResumeTiming();
            renderer.Draw(sdl::BuildDrawList(scene, nullptr, engine.time()), 720, 1280);
            benchmark::DoNotOptimize(surface->pixels);
        }
        state.counters["objects"] = static_cast<double>(scene.objects().size());
    }
    SDL_DestroyRenderer(software);
}
BENCHMARK(DrawGameMatchFrame)->Unit(benchmark::kMillisecond);

// What the window does each frame of an idle match, the engine frame included, at the size
// the window opens with, short of handing the pixels to the display.
void IdleGameWindowFrame(benchmark::State& state) {
    GameMatch match;
    engine::Engine& engine = match.engine();
    sdl::UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, 405, 720, 32, SDL_PIXELFORMAT_RGB888));
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface.get());
    {
        sdl::Renderer renderer(software, &engine.log(), surface->format->format);
        const engine::Scene& scene = *engine.activeScene();
        std::vector<sdl::Footprint> shown;
        double reused = 0;
        for (auto _ : state) {
            engine.RunFrame(1.0 / 30);
            const auto items = sdl::BuildDrawList(scene, nullptr, engine.time());
            auto now = renderer.Footprints(items, 405, 720);
            if (shown.empty()) renderer.Draw(items, 405, 720);
            else renderer.Redraw(items, 405, 720, sdl::ChangedRegions(shown, now), &now);
            shown = std::move(now);
            reused += static_cast<double>(renderer.partsReused());
            benchmark::DoNotOptimize(surface->pixels);
        }
        state.counters["parts reused"] = benchmark::Counter(reused, benchmark::Counter::kAvgIterations);
    }
    SDL_DestroyRenderer(software);
}
BENCHMARK(IdleGameWindowFrame)->Unit(benchmark::kMicrosecond);

// What an idle frame costs the window: building the draw list and comparing its hash.
void IdleFrameCheck(benchmark::State& state) {
    BusyMatch match;
    const engine::Scene& scene = *match.engine().activeScene();
    for (auto _ : state) benchmark::DoNotOptimize(sdl::HashDrawList(sdl::BuildDrawList(scene, nullptr, 0)));
}
BENCHMARK(IdleFrameCheck)->Unit(benchmark::kMicrosecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A window's frame in the middle of a turn (the die tumbling, a token walking, the frame
// spinning, the marker breathing), drawn as the software window draws it: only the parts that
// changed, over what the window's surface already shows. Each iteration also clears the same
// surface once, the floor, so that the two alternate; counters give their medians in ms and
// the ratio. The argument is the window's width, its height 16:9 of it. This is the path of a
// machine without a GPU; a phone's GPU takes the accelerated one, where the window draws each
// changed frame whole straight onto the screen from the same sprites (motion_cpu.sh measures
// it through GL in a real window).
void BusyFrameVsClear(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = width * 16 / 9;
    BusyMatch match(sdl_bench::AuthorBusyMatchInMotion);
    engine::Engine& engine = match.engine();
    sdl::UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface.get());
    // The floor, on a surface of its own so that the busy frame keeps its picture.
    sdl::UniqueSurface bare(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    SDL_Renderer* clearing = SDL_CreateSoftwareRenderer(bare.get());
    std::vector<double> busy, clear;
    double reused = 0;
    std::size_t made = 0;
    {
        sdl::Renderer renderer(software, &engine.log(), surface->format->format);
        renderer.SetSurface(surface.get());
        const engine::Scene& scene = *engine.activeScene();
        std::vector<sdl::Footprint> shown;
        using Clock = std::chrono::steady_clock;
        auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        for (auto _ : state) {
            engine.RunFrame(1.0 / 30);
            const auto start = Clock::now();
            const auto items = sdl::BuildDrawList(scene, nullptr, engine.time());
            auto now = renderer.Footprints(items, width, height);
            if (shown.empty()) renderer.Draw(items, width, height);
            else renderer.Redraw(items, width, height, sdl::ChangedRegions(shown, now), &now);
            SDL_RenderFlush(software);
            shown = std::move(now);
            const auto drawn = Clock::now();
            reused += static_cast<double>(renderer.partsReused());
            made = renderer.spritesMade();
            busy.push_back(ms(drawn - start));
            SDL_SetRenderDrawColor(clearing, 24, 32, 56, 255);
            SDL_RenderClear(clearing);
            SDL_RenderFlush(clearing);
            clear.push_back(ms(Clock::now() - drawn));
            benchmark::DoNotOptimize(surface->pixels);
            benchmark::DoNotOptimize(bare->pixels);
        }
    }
    SDL_DestroyRenderer(software);
    SDL_DestroyRenderer(clearing);
    // The first frames are drawn whole; the turn is what follows.
    busy.erase(busy.begin(), busy.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(busy.size())));
    clear.erase(clear.begin(), clear.begin() + std::min<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(clear.size())));
    state.counters["busy_ms"] = Median(busy);
    state.counters["clear_ms"] = Median(clear);
    state.counters["ratio"] = Median(clear) > 0 ? Median(busy) / Median(clear) : 0;
    state.counters["parts reused"] = benchmark::Counter(reused, benchmark::Counter::kAvgIterations);
    state.counters["sprites made"] = benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BusyFrameVsClear)->Arg(720)->Arg(1080)->Unit(benchmark::kMillisecond);

// A screenshot: a fresh software renderer and text cache, drawing, and the PNG.
void Screenshot(benchmark::State& state) {
    BusyMatch match;
    const auto png = std::filesystem::temp_directory_path() / "ludo-bench-shot.png";
    std::string error;
    for (auto _ : state) benchmark::DoNotOptimize(sdl::WriteScreenshot(match.engine(), png, error));
    std::filesystem::remove(png);
}
BENCHMARK(Screenshot)->Unit(benchmark::kMillisecond);

}  // namespace
