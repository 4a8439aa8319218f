// A real window on a small fixture scene, driven over standard input one command a line:
//   tap NAME   a mouse click at the centre of object NAME, sent through SDL's event queue
//   key space  the space bar, the same way
//   frames N   runs N frames
//   quit       closes the window as a person would
// After each command it runs a few frames and answers "done X Y W H" (the window's place
// and size on the screen) once the frame is presented.
#include <SDL.h>

#include <iostream>
#include <sstream>
#include <string>

#include "platform/sdl/window.h"

namespace {

constexpr engine::Color kNight{24, 32, 56, 255};
constexpr engine::Color kOrange{240, 170, 40, 255};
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
