#include "window.h"

#include <algorithm>
#include <utility>

#include "frame_clock.h"
#include "icon.h"
#include "stderr_capture.h"
#include "window_renderer.h"

namespace sdl {
namespace {

// Phone-shaped and small enough for a laptop screen; the player resizes it at will.
constexpr int kStartHeight = 720;

std::uint64_t Now() { return SDL_GetPerformanceCounter(); }
double Seconds(std::uint64_t ticks) {
    return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// Without a display SDL falls back to drawing into memory, a game that nobody can see; unless
// someone asked for such a driver by name, that is no window.
bool ShowsOnADisplay() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && *asked) return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    return name != "offscreen" && name != "dummy";
}

}  // namespace

std::unique_ptr<Window> Window::Open(engine::Engine& engine, std::string& error) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    bool started = false;
    {
        StderrCapture toLog(engine.log(), "display library");
        started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    }
    if (!started) {
        error = std::string("cannot start SDL video: ") + SDL_GetError();
        return nullptr;
    }
    if (!ShowsOnADisplay()) {
        error = "there is no display to show it on (set DISPLAY or WAYLAND_DISPLAY); to run a script "
                "without a window, use --headless --script FILE";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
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
    SDL_Renderer* renderer = CreateWindowRenderer(window, engine.vSyncCount() > 0, engine.log());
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
      // The software renderer draws straight into the window's surface, of the window's format.
      renderer_(std::make_unique<Renderer>(renderer, &engine.log(), SDL_GetWindowPixelFormat(window))),
      keepsPicture_(KeepsItsPicture(renderer)) {
    // The renderer was created with this setting, so ApplyVSync has nothing to do until the
    // engine's count changes.
    vSync_ = engine.vSyncCount();
}

Window::~Window() {
    renderer_.reset();
    SDL_DestroyRenderer(sdlRenderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Window size is in screen units and output size in pixels; the two differ on a high-density
// display. Both are read afresh, so a resize needs no bookkeeping.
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
    std::vector<DrawItem> items;
    if (const engine::Scene* scene = engine_.activeScene())
        items = BuildDrawList(*scene, engine_.focus(), engine_.time(), engine_.pressed());
    std::vector<Footprint> look = renderer_->Footprints(items, g.pixelWidth, g.pixelHeight);
    std::vector<SDL_Rect> regions = ChangedRegions(shown_, look);
    if (!stale_ && regions.empty()) {
        shown_ = std::move(look);
        return;
    }
    // What a GPU's screen held before a present is gone after it: a changed frame is drawn
    // whole, straight onto the screen, as a copy of the backdrop (the board, drawn once into a
    // texture) and the few moving shapes over it, from their sprites. No canvas is drawn into
    // and then copied, which a phone's tiled GPU pays for with a switch of target as well.
    if (stale_ || !keepsPicture_) regions = {{0, 0, g.pixelWidth, g.pixelHeight}};
    // The software renderer draws into the window's surface, which a resize replaces.
    renderer_->SetSurface(keepsPicture_ ? SDL_GetWindowSurface(window_) : nullptr);
    renderer_->Redraw(items, g.pixelWidth, g.pixelHeight, regions, &look);
    shown_ = std::move(look);
    Present(regions, g);
    stale_ = false;
    ++framesDrawn_;
    for (const auto& r : regions) pixelsDrawn_ += static_cast<long long>(r.w) * r.h;
}

void Window::Present(const std::vector<SDL_Rect>& regions, const WindowGeometry& g) {
    // The software renderer draws into the window's own surface: only what changed goes out.
    if (!keepsPicture_) {
        SDL_RenderPresent(sdlRenderer_);
        return;
    }
    std::vector<SDL_Rect> shown;
    const SDL_Rect window{0, 0, g.pixelWidth, g.pixelHeight};
    for (const auto& r : regions) {
        // Regions are clipped to the output: one starting at x -5 with width 20 goes out as x 0,
        // width 15.
        SDL_Rect inside;
        if (SDL_IntersectRect(&r, &window, &inside)) shown.push_back(inside);
    }
    // SDL queues drawing commands; without the flush the surface could go out before they are
    // carried out.
    SDL_RenderFlush(sdlRenderer_);
    if (shown.empty() || SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size())) != 0)
        SDL_RenderPresent(sdlRenderer_);
}

void Window::Pace() {
    const int fps = std::max(engine_.targetFrameRate(), 1);
    const auto period = static_cast<std::uint64_t>(SDL_GetPerformanceFrequency() / static_cast<std::uint64_t>(fps));
    const std::uint64_t now = Now();
    if (nextFrameAt_ == 0 || now > nextFrameAt_ + period) nextFrameAt_ = now;  // fell behind: start afresh
    // Counting from the due time rather than from now keeps the average rate steady: a frame late
    // by less than one period shortens the next wait.
    nextFrameAt_ += period;
    if (nextFrameAt_ > now) {
        const double wait = Seconds(nextFrameAt_ - now);
        // The wait is cut to whole milliseconds, so 16.7 becomes 16 and the loop may wake slightly
        // early.
        SDL_Delay(static_cast<Uint32>(wait * 1000));
    }
}

int RunWindowLoop(engine::Engine& engine, Window& window, const std::function<void()>& afterFirstFrame) {
    FrameClock frames(engine);
    std::uint64_t last = Now();
    bool first = true;
    while (!engine.quitRequested()) {
        window.PumpEvents();
        if (engine.quitRequested()) break;
        const std::uint64_t now = Now();
        const bool ran = frames.Run(engine, Seconds(now - last));
        last = now;
        if (ran) {
            window.Render();
            if (afterFirstFrame && std::exchange(first, false)) afterFirstFrame();
        }
        if (!engine.quitRequested()) window.Pace();  // a game that quits waits for no frame
    }
    return 0;
}

}  // namespace sdl
