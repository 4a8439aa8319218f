#include <gtest/gtest.h>

#include "platform/sdl/draw_list.h"
#include "platform/sdl/frame_diff.h"
#include "platform/sdl/renderer.h"
#include "authoring/ludo_scene.h"
#include "scenes/main_menu_manager.h"
#include "sdl_fixture.h"

// A frame drawn over the kept backdrop, whole or in changed regions, has the pixels of the
// same frame drawn from nothing, through every kind of change a match makes.
namespace {

using Target = sdl_testing::SoftwareTarget;

class BackdropTest : public testing_support::EngineTest {
protected:
    BackdropTest() {
        scenes::MainMenuManager::howManyPlayers = 4;
        engine_.RegisterScene("Ludo", [](engine::Scene& s) { authoring::AuthorLudoScene(s); });
        engine_.LoadSceneNow("Ludo");
        Frames(2);
    }
    std::vector<sdl::DrawItem> Items() { return sdl::BuildDrawList(*engine_.activeScene(), nullptr, engine_.time()); }
    std::vector<Uint8> DrawnFromNothing() {
        Target fresh;
        sdl::Renderer plain(fresh.renderer, &engine_.log());
        plain.Draw(Items(), 360, 640);
        return fresh.Pixels();
    }
};

TEST_F(BackdropTest, WholeFramesOverTheBackdropHaveThePixelsOfFramesDrawnFromNothing) {
    Target kept;
    sdl::Renderer renderer(kept.renderer, &engine_.log(), kept.surface->format->format);
    std::size_t fromBackdrop = 0;
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"first frame", [] {}},
        {"the turn frame spins", [this] { Frames(1); }},
        {"and spins on", [this] { Frames(3); }},
        {"a token moves onto the board",
         [this] { engine_.Find("redPlayer1")->SetPosition(engine_.Find("Block2")->position()); }},
        {"a square of the board changes", [this] { engine_.Find("Block5")->appearance.fill = {10, 200, 10, 255}; }},
        {"after that change", [this] { Frames(1); }},
        {"a square goes", [this] { engine_.Find("Block7")->SetActive(false); }},
        {"and spins again", [this] { Frames(2); }},
    };
    for (const auto& step : steps) {
        step.change();
        renderer.Draw(Items(), 360, 640);
        fromBackdrop += renderer.itemsFromBackdrop();
        ASSERT_EQ(kept.Pixels(), DrawnFromNothing()) << step.what;
    }
    EXPECT_GT(fromBackdrop, 0u);  // the backdrop was used, not only kept
}

TEST_F(BackdropTest, ChangedRegionsOverTheBackdropHaveThePixelsOfAWholeFrame) {
    Target kept;
    sdl::Renderer renderer(kept.renderer, &engine_.log(), kept.surface->format->format);
    const auto box = sdl::Letterbox::Fit(360, 640);
    auto footprints = [&](const std::vector<sdl::DrawItem>& items) {
        std::vector<sdl::Footprint> out;
        for (const auto& item : items) out.push_back({item.object->id(), sdl::LookOf(item), renderer.Bounds(item, box)});
        return out;
    };
    auto items = Items();
    renderer.Draw(items, 360, 640);
    auto shown = footprints(items);
    for (int frame = 0; frame < 6; ++frame) {
        Frames(1);
        // A token moves, and then the turn frame of the top-left corner spins by the edge.
        if (frame == 2) engine_.Find("greenPlayer2")->SetPosition(engine_.Find("Block30")->position());
        if (frame == 3) engine_.Find("frameRed")->SetPosition({30, 170, 0});
        items = Items();
        const auto now = footprints(items);
        renderer.Redraw(items, 360, 640, sdl::ChangedRegions(shown, now));
        shown = now;
        ASSERT_EQ(kept.Pixels(), DrawnFromNothing()) << "frame " << frame;
    }
}

// Frame after frame of a match whose turn frame spins through its poses more than once while
// tokens move and the die tumbles, each drawn as the renderer draws it (from the last frame
// and the kept parts, or in changed regions over what the target shows), has the pixels of
// the same frame drawn from nothing; and kept parts were drawn again from what was kept.
class FrameAfterFrameTest : public BackdropTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FrameAfterFrameTest, EveryFrameHasThePixelsOfTheSameFrameDrawnFromNothing) {
    const bool inRegions = GetParam();
    Target kept;
    sdl::Renderer renderer(kept.renderer, &engine_.log(), kept.surface->format->format);
    std::vector<sdl::Footprint> shown;
    std::size_t reused = 0;
    // The frame's 54 poses a turn (200 degrees a second at 30 frames a second), and some more.
    for (int frame = 0; frame < 80; ++frame) {
        Frames(1);
        if (frame == 5) engine_.Find("redPlayer1")->SetPosition(engine_.Find("Block2")->position());
        if (frame == 8) engine_.Find("diceAnimation")->SetActive(true);
        if (frame == 14) engine_.Find("diceAnimation")->SetActive(false);
        if (frame == 75) engine_.Find("frameRed")->SetPosition({30, 170, 0});
        const auto items = Items();
        const auto now = renderer.Footprints(items, 360, 640);
        if (inRegions && frame > 0) renderer.Redraw(items, 360, 640, sdl::ChangedRegions(shown, now));
        else renderer.Draw(items, 360, 640);
        shown = now;
        reused += renderer.partsReused();
        ASSERT_EQ(kept.Pixels(), DrawnFromNothing()) << "frame " << frame;
    }
    EXPECT_GT(reused, 0u);
}

INSTANTIATE_TEST_SUITE_P(WholeOrInRegions, FrameAfterFrameTest, ::testing::Bool());

// As a GPU keeps it, the backdrop drawn into a texture of its own: every frame of a match whose
// turn frame spins while tokens move and the die tumbles, drawn whole over a copy of it as the
// window draws a GPU's frames, has the pixels of the same frame drawn from nothing. The output
// has the texture's pixel format, as a GPU's screen blends as its textures do.
TEST_F(BackdropTest, FramesOverABackdropDrawnIntoItsOwnTextureHaveThePixelsOfFramesDrawnFromNothing) {
    auto target = [] { return sdl::UniqueSurface(SDL_CreateRGBSurfaceWithFormat(0, 360, 640, 32, SDL_PIXELFORMAT_ARGB8888)); };
    auto pixels = [](SDL_Surface* s) {
        auto* p = static_cast<Uint8*>(s->pixels);
        return std::vector<Uint8>(p, p + s->h * s->pitch);
    };
    auto fromNothing = [&] {
        auto s = target();
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(s.get());
        sdl::Renderer(r, &engine_.log()).Draw(Items(), 360, 640);
        SDL_DestroyRenderer(r);
        return pixels(s.get());
    };
    auto kept = target();
    SDL_Renderer* output = SDL_CreateSoftwareRenderer(kept.get());
    {
        sdl::Renderer renderer(output, &engine_.log());
        renderer.DrawBackdropIntoTexture();
        std::size_t fromBackdrop = 0;
        for (int frame = 0; frame < 30; ++frame) {
            Frames(1);
            if (frame == 5) engine_.Find("redPlayer1")->SetPosition(engine_.Find("Block2")->position());
            if (frame == 8) engine_.Find("diceAnimation")->SetActive(true);
            if (frame == 12) engine_.Find("Block5")->appearance.fill = {10, 200, 10, 255};
            if (frame == 14) engine_.Find("diceAnimation")->SetActive(false);
            const auto items = Items();
            const auto now = renderer.Footprints(items, 360, 640);
            renderer.Redraw(items, 360, 640, {{0, 0, 360, 640}}, &now);
            fromBackdrop += renderer.itemsFromBackdrop();
            ASSERT_TRUE(pixels(kept.get()) == fromNothing()) << "frame " << frame;
        }
        EXPECT_GT(fromBackdrop, 0u);
    }
    SDL_DestroyRenderer(output);
}

}  // namespace
