// A real window on a small fixture scene, driven over standard input one command a line:
//   tap NAME   a mouse click at the centre of object NAME, sent through SDL's event queue
//   key space  the space bar, the same way
//   frames N   runs N frames
//   load NAME  loads scene NAME
//   full FILE  writes the frame, drawn whole at the window's size and pixel format, as a PNG
//   quit       closes the window as a person would
// After each command it runs a few frames and answers "done X Y W H" (the window's place
// and size on the screen) once the frame is presented.
#include <SDL.h>
#include <SDL_image.h>

#include <iostream>
#include <sstream>
#include <string>

#include "platform/sdl/offscreen.h"
#include "platform/sdl/renderer.h"
#include "platform/sdl/window.h"

namespace {

constexpr engine::Color kNight{24, 32, 56, 255};
constexpr engine::Color kOrange{240, 170, 40, 255};
constexpr engine::Color kCream{245, 240, 228, 255};
constexpr engine::Color kEdge{60, 48, 36, 255};
constexpr engine::Color kYards[] = {{220, 50, 47, 255}, {46, 160, 67, 255}, {240, 190, 30, 255}, {40, 110, 220, 255}};

engine::GameObject& Box(engine::Scene& s, const std::string& name, float x, float y, float w, float h,
                        engine::Color fill, engine::Shape shape = engine::Shape::Rect) {
    auto& o = s.CreateObject(name);
    o.SetPosition({x, y, 0});
    o.size = {w, h};
    o.appearance.shape = shape;
    o.appearance.fill = fill;
    return o;
}

void AuthorStart(engine::Scene& s) {
    Box(s, "background", 360, 640, 720, 1280, kNight);
    auto& start = Box(s, "startButton", 360, 900, 400, 120, kOrange, engine::Shape::RoundedRect);
    start.appearance.cornerRadius = 40;
    start.appearance.text = "PLAY";
    start.appearance.bold = true;
    start.AddComponent<engine::Button>().AddListener([&s] { s.engine().LoadScene("Board"); });
}

// Four yards in the corners of a square board, and a die below it.
void AuthorBoard(engine::Scene& s) {
    Box(s, "background", 360, 640, 720, 1280, kNight);
    Box(s, "board", 360, 640, 700, 700, {250, 248, 240, 255});
    const float corners[][2] = {{200, 480}, {520, 480}, {520, 800}, {200, 800}};
    for (int i = 0; i < 4; ++i) Box(s, "yard" + std::to_string(i), corners[i][0], corners[i][1], 280, 280, kYards[i]);
    auto& die = Box(s, "diceRollButton", 360, 1120, 140, 140, {255, 255, 255, 255}, engine::Shape::DieFace);
    die.appearance.variant = 1;
    die.AddComponent<engine::Button>().AddListener([&die] { die.appearance.variant = 6; });
    s.BindConfirmKey(die);
}

engine::GameObject& Panel(engine::Scene& s, const std::string& name) {
    auto& panel = Box(s, name, 360, 820, 640, 560, kCream, engine::Shape::RoundedRect);
    panel.appearance.cornerRadius = 18;
    panel.appearance.stroke = kEdge;
    panel.appearance.strokeWidth = 3;
    panel.appearance.layer = 1;
    return panel;
}

engine::GameObject& CaptionedButton(engine::Scene& s, const std::string& name, float x, float y, float w, float h,
                                    const std::string& caption, engine::GameObject* parent = nullptr) {
    auto& o = s.CreateObject(name, parent);
    o.SetPosition({x, y, 0});
    o.size = {w, h};
    o.appearance = {.shape = engine::Shape::RoundedRect, .fill = kOrange, .stroke = kEdge, .strokeWidth = 3,
                    .cornerRadius = h / 2.5f, .text = caption, .bold = true, .layer = parent ? 2 : 0};
    return o;
}

// One payout method's panel hidden and another shown in its place, and a label in it that a
// tap fills: the changes of a withdrawal screen.
void AuthorPanels(engine::Scene& s) {
    Box(s, "background", 360, 640, 720, 1280, kNight);
    auto& choose = Panel(s, "WithdrawOption");
    auto& paypal = Panel(s, "PaypalOption");
    paypal.SetActive(false);
    CaptionedButton(s, "selectPaypalButton", 520, 440, 280, 96, "PayPal")
        .AddComponent<engine::Button>()
        .AddListener([&choose, &paypal] {
            choose.SetActive(false);
            paypal.SetActive(true);
        });
    auto& confirm = s.CreateObject("paypalConfirm", &paypal);
    confirm.SetPosition({360, 980, 0});
    confirm.size = {580, 50};
    confirm.appearance.layer = 2;
    auto& label = confirm.AddComponent<engine::Label>("");
    CaptionedButton(s, "PaypalSubmitButton", 360, 880, 420, 100, "Request payout", &paypal)
        .AddComponent<engine::Button>()
        .AddListener([&label] { label.text = "Withdraw Successfull"; });
}

// The frame as a fresh renderer draws it whole: what the window's partial redraws must match.
bool WriteWholeFrame(sdl::Window& window, engine::Engine& engine, const std::string& png) {
    const auto g = window.geometry();
    sdl::UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, g.pixelWidth, g.pixelHeight, 32,
                                                              SDL_GetWindowPixelFormat(window.handle())));
    SDL_Renderer* software = surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr;
    if (!software) return false;
    sdl::Renderer(software, &engine.log())
        .Draw(sdl::BuildDrawList(*engine.activeScene(), engine.focus(), engine.time()), g.pixelWidth, g.pixelHeight);
    SDL_DestroyRenderer(software);
    return IMG_SavePNG(surface.get(), png.c_str()) == 0;
}

void PushClick(sdl::Window& window, engine::Engine& engine, const std::string& name) {
    const engine::GameObject* o = engine.Find(name);
    if (!o) return;
    const auto g = window.geometry();
    const auto box = sdl::Letterbox::Fit(g.pixelWidth, g.pixelHeight);
    const auto px = box.ToPixels({o->position().x, o->position().y});
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(px.x * static_cast<float>(g.width) / static_cast<float>(g.pixelWidth));
    e.button.y = static_cast<int>(px.y * static_cast<float>(g.height) / static_cast<float>(g.pixelHeight));
    SDL_PushEvent(&e);
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
}

void PushKey(SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    SDL_PushEvent(&e);
}

}  // namespace

int main() {
    engine::Settings settings;
    settings.dataDir = std::filesystem::temp_directory_path() / ("ludo-window-fixture-" + std::to_string(getpid()));
    int status = 0;
    {
        engine::Engine engine(settings);
        engine.log().SetEcho(false);
        engine.RegisterScene("Start", AuthorStart);
        engine.RegisterScene("Board", AuthorBoard);
        engine.RegisterScene("Panels", AuthorPanels);
        engine.LoadSceneNow("Start");
        std::string error;
        auto window = sdl::Window::Open(engine, error);
        if (!window) {
            std::cerr << "window_fixture: " << error << "\n";
            return 1;
        }
        auto frames = [&](int n) {
            for (int i = 0; i < n && !engine.quitRequested(); ++i) {
                window->PumpEvents();
                engine.RunFrame(1.0 / 30);
                window->Render();
            }
        };
        std::string line;
        while (!engine.quitRequested() && std::getline(std::cin, line)) {
            std::istringstream words(line);
            std::string command, argument;
            words >> command >> argument;
            if (command == "tap") PushClick(*window, engine, argument);
            else if (command == "key" && argument == "space") PushKey(SDL_SCANCODE_SPACE);
            else if (command == "load") engine.LoadScene(argument);
            else if (command == "full" && !WriteWholeFrame(*window, engine, argument))
                std::cerr << "window_fixture: cannot write " << argument << "\n";
            else if (command == "quit") {
                SDL_Event e{};
                e.type = SDL_QUIT;
                SDL_PushEvent(&e);
            }
            frames(command == "frames" ? std::stoi(argument) : 5);
            int x = 0, y = 0, w = 0, h = 0;
            SDL_GetWindowPosition(window->handle(), &x, &y);
            SDL_GetWindowSize(window->handle(), &w, &h);
            std::cout << "done " << x << " " << y << " " << w << " " << h << std::endl;
        }
        status = engine.quitRequested() ? 0 : 3;
    }
    std::error_code ec;
    std::filesystem::remove_all(settings.dataDir, ec);
    return status;
}
