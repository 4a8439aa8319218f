// Runs a real window for some seconds so that idle_cpu.sh can measure its CPU use:
//   bench_sdl_idle_window match SECONDS   the busy match in the game's window loop, untouched
//   bench_sdl_idle_window game SECONDS    the game itself, led into a four-player match, untouched
//   bench_sdl_idle_window clear SECONDS   a bare window that clears and presents at 30 fps
#include <SDL.h>

#include <iostream>
#include <string>

#include "app/app.h"
#include "busy_scene.h"
#include "platform/sdl/window.h"
#include "platform/sdl/window_renderer.h"

namespace {

// Runs the window loop until `seconds` of the engine's time have passed.
int RunFor(engine::Engine& engine, double seconds) {
    std::string error;
    auto window = sdl::Window::Open(engine, error);
    if (!window) {
        std::cerr << error << "\n";
        return 1;
    }
    const double until = engine.time() + seconds;
    engine.onFrameEnd = [&engine, until] {
        if (engine.time() >= until) engine.Quit();
    };
    const int status = sdl::RunWindowLoop(engine, *window);
    engine.onFrameEnd = nullptr;
    std::cout << "frames run " << engine.frameCount() << ", drawn " << window->framesDrawn() << ", pixels drawn "
              << window->pixelsDrawn() << "\n";
    return status;
}

engine::Settings BenchSettings(const char* name) {
    engine::Settings settings;
    settings.dataDir = std::filesystem::temp_directory_path() / name;
    settings.network = false;
    return settings;
}

int IdleMatch(double seconds) {
    engine::Engine engine(BenchSettings("ludo-bench-idle"));
    engine.log().SetEcho(false);
    engine.RegisterScene("Match", sdl_bench::AuthorBusyMatch);
    engine.LoadSceneNow("Match");
    return RunFor(engine, seconds);
}

int IdleGame(double seconds) {
    app::AppSettings settings;
    settings.engine = BenchSettings("ludo-bench-idle-game");
    app::App game(settings);
    engine::Engine& engine = game.engine();
    engine.log().SetEcho(false);
    game.Begin();
    for (const char* button : {"offlineButton", "FourPlayersButton"}) {
        engine::GameObject* o = engine.Find(button);
        if (!o) {
            std::cerr << "no " << button << " in the scene\n";
            return 1;
        }
        engine.Tap(*o);
        for (int i = 0; i < 3; ++i) engine.RunFrame(1.0 / 30);
    }
    return RunFor(engine, seconds);
}

int ClearAndPresent(double seconds) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("clear", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 405, 720, SDL_WINDOW_RESIZABLE);
    // The renderer the game's window would take, so that only the drawing differs.
    engine::Log log;
    log.SetEcho(false);
    SDL_Renderer* renderer = window ? sdl::CreateWindowRenderer(window, true, log) : nullptr;
    if (!renderer) return 1;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::cout << "renderer " << info.name << "\n";
    const Uint64 start = SDL_GetTicks64();
    Uint64 next = start;
    long frames = 0;
    while (SDL_GetTicks64() - start < static_cast<Uint64>(seconds * 1000)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        SDL_SetRenderDrawColor(renderer, 24, 32, 56, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        ++frames;
        next += 1000 / 30;
        const Uint64 now = SDL_GetTicks64();
        if (next > now) SDL_Delay(static_cast<Uint32>(next - now));
    }
    std::cout << "frames presented " << frames << "\n";
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const double seconds = argc > 2 ? std::stod(argv[2]) : 60;
    if (mode == "match") return IdleMatch(seconds);
    if (mode == "game") return IdleGame(seconds);
    if (mode == "clear") return ClearAndPresent(seconds);
    std::cerr << "usage: bench_sdl_idle_window match|game|clear SECONDS\n";
    return 2;
}
