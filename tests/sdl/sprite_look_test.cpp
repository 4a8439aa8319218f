#include <gtest/gtest.h>

#include <functional>

#include "platform/sdl/draw_list.h"
#include "platform/sdl/renderer.h"
#include "sdl_fixture.h"

namespace {

using sdl_testing::kBlue;
using sdl_testing::kNight;
using sdl_testing::kRed;

class SpriteLookTest : public sdl_testing::SdlTest {
protected:
    using Target = sdl_testing::SoftwareTarget;

    std::vector<Uint8> DrawnFresh() {
        Target fresh;
        sdl::Renderer(fresh.renderer, &engine_.log()).Draw(sdl::BuildDrawList(scene(), nullptr, 0), 360, 640);
        return fresh.Pixels();
    }
};

// A shape drawn from its sprite, changed in any way that shows, is drawn from a sprite of its
// new look by a renderer that has drawn the old one: it has the pixels of a renderer that never did.
TEST_F(SpriteLookTest, AChangedShapeIsNeverDrawnFromTheSpriteOfItsOldLook) {
    Shape("background", 360, 640, 720, 1280, kNight);
    auto& token = Shape("token", 200, 300, 46, 46, kRed, engine::Shape::Token, 1);
    auto& die = Shape("die", 500, 300, 100, 100, {255, 255, 255, 255}, engine::Shape::DieFace, 1);
    die.appearance.variant = 3;
    die.AddComponent<engine::Button>();
    auto& star = Shape("star", 200, 700, 150, 150, kBlue, engine::Shape::Star, 1);
    auto& ring = Shape("ring", 500, 700, 60, 60, {255, 255, 255, 255}, engine::Shape::Ring, 1);
    ring.appearance.strokeWidth = 5;
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a token's colour", [&] { token.appearance.fill = kBlue; }},
        {"a token's rim", [&] { token.appearance.stroke = {250, 250, 250, 255}; }},
        {"a token's rim's width", [&] { token.appearance.strokeWidth = 6; }},
        {"a token's size", [&] { token.size = {60, 60}; }},
        {"a die's face", [&] { die.appearance.variant = 6; }},
        {"a die's pips' colour", [&] { die.appearance.textColor = kRed; }},
        {"a die's edge", [&] { die.appearance.stroke = kBlue; die.appearance.strokeWidth = 4; }},
        {"a die turned", [&] { die.rotation = 20; }},
        {"a die's corner radius", [&] { die.appearance.cornerRadius = 30; }},
        {"the star turned", [&] { star.rotation = 17; }},
        {"the star's colour", [&] { star.appearance.fill = kRed; }},
        {"the star's outline", [&] { star.appearance.stroke = kNight; star.appearance.strokeWidth = 3; }},
        {"the marker's colour", [&] { ring.appearance.stroke = kRed; }},
        {"the marker's width", [&] { ring.appearance.strokeWidth = 9; }},
    };
    Target kept;
    sdl::Renderer renderer(kept.renderer, &engine_.log(), kept.surface->format->format);
    renderer.Draw(sdl::BuildDrawList(scene(), nullptr, 0), 360, 640);
    for (const auto& c : changes) {
        c.change();
        renderer.Draw(sdl::BuildDrawList(scene(), nullptr, 0), 360, 640);
        ASSERT_TRUE(kept.Pixels() == DrawnFresh()) << c.what;
    }
}

// Sprites are painted once for each look: equal tokens share one, their shadows another, and a
// frame spinning through its poses paints each pose once.
TEST_F(SpriteLookTest, EachLookIsPaintedOnce) {
    Shape("background", 360, 640, 720, 1280, kNight);
    for (int i = 0; i < 4; ++i) {
        auto& token = Shape("token" + std::to_string(i), 100 + 50.f * static_cast<float>(i), 300, 46, 46,
                            i % 2 ? kRed : kBlue, engine::Shape::Token, 1);
        token.AddComponent<engine::Button>();
    }
    auto& star = Shape("star", 200, 700, 150, 150, kBlue, engine::Shape::Star, 1);
    Target kept;
    sdl::Renderer renderer(kept.renderer, &engine_.log(), kept.surface->format->format);
    renderer.Draw(sdl::BuildDrawList(scene(), nullptr, 0), 360, 640);
    // Two colours of token, one shadow for both, one star.
    EXPECT_EQ(renderer.spritesMade(), 4u);
    const float poses[] = {10, 20, 30};
    for (int turn = 0; turn < 3; ++turn)
        for (float pose : poses) {
            star.rotation = pose;
            renderer.Draw(sdl::BuildDrawList(scene(), nullptr, 0), 360, 640);
        }
    EXPECT_EQ(renderer.spritesMade(), 4u + 3u);
}

}  // namespace
