#include <benchmark/benchmark.h>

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
    BusyMatch() : dir_(std::filesystem::temp_directory_path() / "ludo-bench-sdl"), engine_(Settings(dir_)) {
        engine_.log().SetEcho(false);
        engine_.RegisterScene("Match", sdl_bench::AuthorBusyMatch);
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
