/*
 * Opens a plain SDL window and does nothing but clear and present it at a steady pace, then
 * reports the frames shown. A duration of zero makes the same loop stop after one frame and print
 * its wall-clock time.
 */
#include "clear_window.h"

#include <SDL.h>

#include <chrono>
#include <iostream>

#include "platform/sdl/window_renderer.h"

namespace sdl_bench {

void PrintFirstFrameTime() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::cout << "first_frame_ns " << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << std::endl;
}

int ClearAndPresent(double seconds, int height) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("clear", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, height * 9 / 16, height,
                                          SDL_WINDOW_RESIZABLE);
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
    for (;;) {
        // Events are drained and dropped, so only the elapsed time ends the loop.
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        SDL_SetRenderDrawColor(renderer, 24, 32, 56, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        if (frames++ == 0 && seconds == 0) PrintFirstFrameTime();
        if (SDL_GetTicks64() - start >= static_cast<Uint64>(seconds * 1000)) break;
        // Steps 33 ms (1000 / 30 in whole numbers) from the previous deadline, not from the
        // present time, so after a late frame the delays are skipped until the loop has caught up.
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
}  // namespace sdl_bench
