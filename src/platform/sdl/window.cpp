#include "window.h"

#include <algorithm>

#include "icon.h"

namespace sdl {
namespace {

constexpr int kStartHeight = 900;
constexpr double kLongestFrame = 0.25;  // after a stall the game resumes instead of leaping ahead

std::uint64_t Now() { return SDL_GetPerformanceCounter(); }
double Seconds(std::uint64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}

}  // namespace

std::unique_ptr<Window> Window::Open(engine::Engine& engine, std::string& error) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    const int height = kStartHeight;
    const int width = static_cast<int>(static_cast<float>(height) * kCanvasWidth / kCanvasHeight);
    SDL_Window* window = SDL_CreateWindow("Ludo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    const Uint32 vsync = engine.vSyncCount() > 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        error = std::string("cannot draw into the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return nullptr;
    }
    if (UniqueSurface icon = MakeIcon(64)) SDL_SetWindowIcon(window, icon.get());
    SDL_SetWindowMinimumSize(window, 180, 320);
    // Text input (and a phone's keyboard) starts when a field is tapped.
    SDL_StopTextInput();
    return std::unique_ptr<Window>(new Window(engine, window, renderer));
}

Window::Window(engine::Engine& engine, SDL_Window* window, SDL_Renderer* renderer)
    : engine_(engine),
      window_(window),
      sdlRenderer_(renderer),
      renderer_(std::make_unique<Renderer>(renderer, &engine.log())) {
    vSync_ = engine.vSyncCount();
}

Window::~Window() {
    renderer_.reset();
    SDL_DestroyRenderer(sdlRenderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

WindowGeometry Window::geometry() const {
    WindowGeometry g;
    SDL_GetWindowSize(window_, &g.width, &g.height);
    SDL_GetRendererOutputSize(sdlRenderer_, &g.pixelWidth, &g.pixelHeight);
    return g;
}

void Window::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_WINDOWEVENT) {
            stale_ = true;  // resized, exposed or restored: what was on screen is gone
            continue;
        }
        if (event.type == SDL_RENDER_TARGETS_RESET || event.type == SDL_RENDER_DEVICE_RESET) {
            renderer_->ForgetTextures();
            stale_ = true;
            continue;
        }
        ApplyEvent(engine_, event, geometry());
    }
}

void Window::ApplyVSync() {
    if (engine_.vSyncCount() == vSync_) return;
    vSync_ = engine_.vSyncCount();
    SDL_RenderSetVSync(sdlRenderer_, vSync_ > 0 ? 1 : 0);
}

void Window::Render() {
    ApplyVSync();
    const WindowGeometry g = geometry();
    const engine::Scene* scene = engine_.activeScene();
    std::vector<DrawItem> items;
    if (scene) items = BuildDrawList(*scene, engine_.focus(), engine_.time());
    const std::uint64_t look = HashDrawList(items) ^ (static_cast<std::uint64_t>(g.pixelWidth) << 32) ^
                               static_cast<std::uint64_t>(g.pixelHeight);
    if (!stale_ && look == shown_) return;
    renderer_->Draw(items, g.pixelWidth, g.pixelHeight);
    SDL_RenderPresent(sdlRenderer_);
    shown_ = look;
    stale_ = false;
    ++framesDrawn_;
}

void Window::Pace() {
    const int fps = std::max(engine_.targetFrameRate(), 1);
    const auto period = static_cast<std::uint64_t>(SDL_GetPerformanceFrequency() / static_cast<std::uint64_t>(fps));
    const std::uint64_t now = Now();
    if (nextFrameAt_ == 0 || now > nextFrameAt_ + period) nextFrameAt_ = now;  // fell behind: start afresh
    nextFrameAt_ += period;
    if (nextFrameAt_ > now) {
        const double wait = Seconds(nextFrameAt_ - now);
        SDL_Delay(static_cast<Uint32>(wait * 1000));
    }
}

int RunWindowLoop(engine::Engine& engine, Window& window) {
    std::uint64_t last = Now();
    while (!engine.quitRequested()) {
        window.PumpEvents();
        if (engine.quitRequested()) break;
        const std::uint64_t now = Now();
        engine.RunFrame(std::min(Seconds(now - last), kLongestFrame));
        last = now;
        window.Render();
        window.Pace();
    }
    return 0;
}

}  // namespace sdl
