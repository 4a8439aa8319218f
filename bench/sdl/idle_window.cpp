// Runs a real window for some seconds so that idle_cpu.sh can measure its CPU use:
//   bench_sdl_idle_window match SECONDS   the busy match in the game's window loop, untouched
//   bench_sdl_idle_window clear SECONDS   a bare window that clears and presents at 30 fps
#include <SDL.h>

#include <iostream>
#include <string>

#include "busy_scene.h"
#include "platform/sdl/window.h"

namespace {

int IdleMatch(double seconds) {
    engine::Settings settings;
    settings.dataDir = std::filesystem::temp_directory_path() / "ludo-bench-idle";
    engine::Engine engine(settings);
    engine.log().SetEcho(false);
    engine.RegisterScene("Match", sdl_bench::AuthorBusyMatch);
    engine.LoadSceneNow("Match");
    std::string error;
    auto window = sdl::Window::Open(engine, error);
    if (!window) {
        std::cerr << error << "\n";
        return 1;
    }
    const double until = seconds;
    engine.onFrameEnd = [&engine, until] {
        if (engine.time() >= until) engine.Quit();
    };
    const int status = sdl::RunWindowLoop(engine, *window);
    std::cout << "frames run " << engine.frameCount() << ", drawn " << window->framesDrawn() << "\n";
    return status;
}

int ClearAndPresent(double seconds) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("clear", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 506, 900, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
                                    : nullptr;
    if (!renderer) return 1;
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
    if (mode == "clear") return ClearAndPresent(seconds);
    std::cerr << "usage: bench_sdl_idle_window match|clear SECONDS\n";
    return 2;
}
