#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl/offscreen.h"
#include "support/engine_fixture.h"

namespace sdl_testing {

// The engine's current frame drawn offscreen, as the window draws it; a failure fails the test.
inline sdl::UniqueSurface Render(engine::Engine& engine) {
    std::string error;
    auto surface = sdl::RenderOffscreen(engine, error);
    EXPECT_TRUE(surface) << error;
    return surface;
}

// Compares each channel on its own and leaves alpha out. At the default tolerance 220 matches 230
// but not 231.
inline bool Near(engine::Color a, engine::Color b, int tolerance = 10) {
    auto close = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b);
}

inline engine::Color PixelAt(SDL_Surface* surface, int x, int y) {
    Uint32 value = 0;
    // Four bytes are copied, so the surface must have 32 bits a pixel and the point must lie
    // inside it.
    std::memcpy(&value, static_cast<Uint8*>(surface->pixels) + y * surface->pitch + x * 4, 4);
    engine::Color c;
    SDL_GetRGBA(value, surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// A software renderer drawing into a surface of its own, whose bytes a test compares.
struct SoftwareTarget {
    explicit SoftwareTarget(int width = 360, int height = 640)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)),
          renderer(SDL_CreateSoftwareRenderer(surface.get())) {}
    // The renderer goes first: this body runs before the surface member is released.
    ~SoftwareTarget() { SDL_DestroyRenderer(renderer); }
    SoftwareTarget(const SoftwareTarget&) = delete;
    SoftwareTarget& operator=(const SoftwareTarget&) = delete;
    std::vector<Uint8> Pixels() const {
        auto* p = static_cast<Uint8*>(surface->pixels);
        return {p, p + surface->h * surface->pitch};
    }

    // Declared before the renderer because members are initialised in this order, and the renderer
    // is made from the surface.
    sdl::UniqueSurface surface;
    SDL_Renderer* renderer;
};

inline constexpr engine::Color kRed{220, 50, 47, 255};
inline constexpr engine::Color kGreen{46, 160, 67, 255};
inline constexpr engine::Color kBlue{40, 110, 220, 255};
inline constexpr engine::Color kNight{24, 32, 56, 255};

// An engine with one empty scene that each test fills with the objects it needs.
class SdlTest : public testing_support::EngineTest {
protected:
    SdlTest() {
        engine_.RegisterScene("Fixture", [](engine::Scene&) {});
        engine_.LoadSceneNow("Fixture");
    }

    engine::Scene& scene() { return *engine_.activeScene(); }

    engine::GameObject& Shape(const std::string& name, float x, float y, float w, float h, engine::Color fill,
                              engine::Shape shape = engine::Shape::Rect, int layer = 0) {
        auto& o = scene().CreateObject(name);
        o.SetPosition({x, y, 0});
        o.size = {w, h};
        o.appearance.shape = shape;
        o.appearance.fill = fill;
        o.appearance.layer = layer;
        return o;
    }

    // A button that notes its name in `tapped` when its click reaches it.
    engine::Button& TapTarget(engine::GameObject& o) {
        auto& button = o.AddComponent<engine::Button>();
        // The name is copied into the listener, so noting a click does not read the object again.
        button.AddListener([this, name = o.name] { tapped.push_back(name); });
        return button;
    }

    sdl::UniqueSurface Render() {
        std::string error;
        auto surface = sdl::RenderOffscreen(engine_, error);
        // A failed render is reported without ending the test, so the caller can still receive an
        // empty surface.
        EXPECT_TRUE(surface) << error;
        return surface;
    }

    std::vector<std::string> tapped;
};

}  // namespace sdl_testing
