/*
 * Renders small scenes and checks the pixels or the draw list that come out. Tests place objects
 * on a 720 by 1280 canvas, then either render to a surface and probe colours, or call
 * BuildDrawList and look at its items. The list is built from the scene, the focused field and a
 * time; Renderer::Draw paints it and HashDrawList reduces it to a value, so changes of look can be
 * tested without drawing. Tests about window sizes make their own surface and software renderer,
 * which must outlive the sdl::Renderer using them.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/sdl/draw_list.h"
#include "platform/sdl/renderer.h"
#include "panel_check.h"
#include "sdl_fixture.h"

namespace {

using sdl_testing::kBlue;
using sdl_testing::kGreen;
using sdl_testing::kNight;
using sdl_testing::kRed;
using sdl_testing::Near;
using sdl_testing::PixelAt;

class DrawTest : public sdl_testing::SdlTest {};

TEST_F(DrawTest, ShapesAreDrawnWhereTheirObjectsStandAndNowhereElse) {
    Shape("background", 360, 640, 720, 1280, kNight);
    Shape("box", 200, 300, 100, 100, kRed);
    Shape("disc", 500, 300, 100, 100, kGreen, engine::Shape::Circle);
    Shape("star", 360, 800, 160, 160, kBlue, engine::Shape::Star);
    const auto s = Render();
    struct Probe {
        int x, y;
        engine::Color expected;
    };
    // Positions are centres, so the box covers x 150 to 250 and (80, 300) misses it. The probe at
    // (545, 345) lies 45 from the disc's centre both ways: within its bounding box, but about 64
    // away, past the radius of 50.
    const Probe probes[] = {
        {200, 300, kRed},  {160, 260, kRed},   {500, 300, kGreen}, {360, 800, kBlue},
        {80, 300, kNight}, {545, 345, kNight},  // a disc's bounding box corner is not the disc
        {360, 1100, kNight},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(Near(PixelAt(s.get(), p.x, p.y), p.expected)) << "at " << p.x << "," << p.y;
}

struct OrderCase {
    int firstLayer;
    int secondLayer;
    bool secondOnTop;
};

class LayerOrderTest : public sdl_testing::SdlTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(LayerOrderTest, HigherLayersCoverLowerOnesAndLaterObjectsCoverEarlierOnes) {
    const auto c = GetParam();
    Shape("first", 300, 300, 200, 200, kRed, engine::Shape::Rect, c.firstLayer);
    Shape("second", 360, 360, 200, 200, kBlue, engine::Shape::Rect, c.secondLayer);
    const auto s = Render();
    // The first square spans 200 to 400 and the second 260 to 460 on both axes, so (330, 330) lies
    // in both and shows whichever was drawn last.
    EXPECT_TRUE(Near(PixelAt(s.get(), 330, 330), c.secondOnTop ? kBlue : kRed));
}

// Equal layers fall back on creation order; in the third case the layer outweighs it, as the first
// object has the higher one. The last case checks that negative layers compare by signed value: -1
// covers -3.
INSTANTIATE_TEST_SUITE_P(Layers, LayerOrderTest,
                         testing::Values(OrderCase{0, 0, true}, OrderCase{0, 1, true}, OrderCase{2, 1, false},
                                         OrderCase{-1, -3, false}));

TEST_F(DrawTest, HiddenObjectsAndTheChildrenOfHiddenParentsAreNotDrawn) {
    Shape("background", 360, 640, 720, 1280, kNight);
    auto& hidden = Shape("hidden", 200, 300, 100, 100, kRed);
    hidden.SetActive(false);
    auto& parent = Shape("parent", 500, 300, 100, 100, kGreen);
    auto& child = scene().CreateObject("child", &parent);
    // A child's position is in canvas coordinates, not relative to its parent. It stands 300 below
    // the parent, so its pixel cannot be mistaken for the parent's.
    child.SetPosition({500, 600, 0});
    child.size = {100, 100};
    child.appearance.shape = engine::Shape::Rect;
    child.appearance.fill = kBlue;
    parent.SetActive(false);
    const auto s = Render();
    EXPECT_TRUE(Near(PixelAt(s.get(), 200, 300), kNight));
    EXPECT_TRUE(Near(PixelAt(s.get(), 500, 300), kNight));
    EXPECT_TRUE(Near(PixelAt(s.get(), 500, 600), kNight));
    // The child was never deactivated itself, so showing the parent again must be enough to bring
    // it back.
    parent.SetActive(true);
    EXPECT_TRUE(Near(PixelAt(Render().get(), 500, 600), kBlue));
}

// The bars beside the canvas take the colour of the scene's backdrop (black without one);
// nothing else is drawn on them, however far it reaches.
TEST_F(DrawTest, NothingIsDrawnOutsideTheCanvasWhenTheOutputIsWiderAndTheBarsTakeTheBackdropsColour) {
    auto& backdrop = Shape("backdrop", 360, 640, 720, 1280, kNight);
    // With a radius of 700 around x 360 the circle reaches from -340 to 1060, far past both canvas
    // edges. Unclipped, it would paint both bars red at the probed row.
    Shape("wide", 360, 640, 1400, 1400, kRed, engine::Shape::Circle, 1);
    const struct {
        const char* what;
        bool backdrop;
        engine::Color bars;
    } cases[] = {{"with a backdrop", true, kNight}, {"without", false, {0, 0, 0, 255}}};
    for (const auto& c : cases) {
        backdrop.SetActive(c.backdrop);
        sdl::UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, 1000, 1280, 32, SDL_PIXELFORMAT_RGBA32));
        SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface.get());
        {
            // The inner scope ends the sdl::Renderer before the SDL renderer it draws with is
            // destroyed.
            sdl::Renderer renderer(software, &engine_.log());
            renderer.Draw(sdl::BuildDrawList(scene(), nullptr, 0), 1000, 1280);
        }
        SDL_DestroyRenderer(software);
        // The canvas sits in the middle, 140 pixels from either side.
        EXPECT_TRUE(Near(PixelAt(surface.get(), 500, 640), kRed)) << c.what;
        // The output is as high as the canvas, so the scale is 1 and the canvas covers x 140 to
        // 860. The probes at 130 and 870 lie 10 pixels outside it.
        EXPECT_TRUE(Near(PixelAt(surface.get(), 130, 640), c.bars)) << c.what;
        EXPECT_TRUE(Near(PixelAt(surface.get(), 870, 640), c.bars)) << c.what;
    }
}

// At whatever size the window has, a stroked rounded panel is its fill inside its edge and
// leaves what lies around it untouched: no row left open where its straight parts meet its
// corners, no pixel beyond its rounded outline.
TEST_F(DrawTest, ARoundedPanelIsFilledUpToItsEdgeAndNotBeyondItAtAnySize) {
    const sdl_testing::PanelShape shape{360, 820, 320, 280, 18, 3, {245, 240, 228, 255}};
    Shape("background", 360, 640, 720, 1280, kNight);
    // The checker works with half sizes while Shape takes whole ones: 320 and 280 make a panel of
    // 640 by 560, from x 40 to 680 and y 540 to 1100. Drawing and checking read the same struct,
    // so they cannot drift apart.
    auto& panel = Shape("panel", shape.x, shape.y, 2 * shape.halfWidth, 2 * shape.halfHeight, shape.fill,
                        engine::Shape::RoundedRect, 1);
    panel.appearance.cornerRadius = shape.corner;
    panel.appearance.stroke = {60, 48, 36, 255};
    panel.appearance.strokeWidth = shape.stroke;
    // The list is in canvas units and knows nothing of the window, so one list serves every size
    // below.
    const auto items = sdl::BuildDrawList(scene(), nullptr, 0);
    // The window as it opens, sizes that once left a row open, and the screenshot's own.
    for (const auto& [width, height] : {std::pair{405, 720}, {951, 1690}, {800, 591}, {360, 640}, {720, 1280}}) {
        // Some of these sizes give fractional scales. At 405 by 720 the scale is 0.5625, so the
        // corner radius of 18 becomes about 10.1 pixels and the stroke of 3 about 1.7; edges then
        // fall between pixels, where rounding can leave gaps or spill over.
        sdl::UniqueSurface surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
        SDL_Renderer* software = SDL_CreateSoftwareRenderer(surface.get());
        // The temporary sdl::Renderer is gone at the end of this statement, before its SDL
        // renderer is destroyed on the next line.
        sdl::Renderer(software, &engine_.log()).Draw(items, width, height);
        SDL_DestroyRenderer(software);
        const auto faults = sdl_testing::CheckPanel(shape, width, height, kNight,
                                                    [&](int x, int y) { return PixelAt(surface.get(), x, y); });
        EXPECT_EQ(faults.open, 0) << width << "x" << height << ": pixels inside the edge that are not the fill";
        EXPECT_EQ(faults.beyond, 0) << width << "x" << height << ": pixels beyond the outline that are not the background";
    }
}

TEST_F(DrawTest, TokensOnOneSquareAreFannedOutSoEachStaysVisible) {
    Shape("background", 360, 640, 720, 1280, kNight);
    const engine::Color colours[] = {kRed, kGreen, kBlue};
    for (int i = 0; i < 3; ++i) {
        auto& token = Shape("token" + std::to_string(i), 360, 640, 60, 60, colours[i], engine::Shape::Token, 5);
        token.appearance.text = std::to_string(i + 1);
    }
    Shape("alone", 100, 100, 60, 60, kRed, engine::Shape::Token, 5);
    const auto items = sdl::BuildDrawList(scene(), nullptr, 0);
    const auto s = Render();
    // A token with a square to itself must keep its exact centre and full scale, while those
    // sharing one must shrink and move more than 8 units from the shared centre.
    for (const auto& item : items) {
        if (item.object->name == "alone") {
            EXPECT_EQ(item.centre.x, 100);
            EXPECT_EQ(item.scale, 1);
            continue;
        }
        // rfind with position 0 matches only at the start of the name, so this skips the
        // background.
        if (item.object->name.rfind("token", 0) != 0) continue;
        EXPECT_LT(item.scale, 1);
        EXPECT_GT(std::hypot(item.centre.x - 360, item.centre.y - 640), 8) << item.object->name;
    }
    // Every token keeps a good patch of its own colour in sight.
    for (int i = 0; i < 3; ++i) {
        // Counts the pixels close to this token's colour in the 80 by 80 area around the shared
        // centre. A token hidden under the others would leave too few, even if its draw item
        // looked right.
        int seen = 0;
        for (int y = 600; y < 680; ++y)
            for (int x = 320; x < 400; ++x) seen += Near(PixelAt(s.get(), x, y), colours[i], 12);
        EXPECT_GT(seen, 150) << "token" << i;
    }
}

TEST_F(DrawTest, APasswordFieldShowsOneDotPerCharacter) {
    auto field = [this](const std::string& name, engine::KeyboardKind kind, const std::string& text) {
        auto& o = Shape(name, 360, 300, 500, 80, {255, 255, 255, 255}, engine::Shape::RoundedRect);
        o.appearance.textAlign = engine::TextAlign::Left;
        o.AddComponent<engine::InputField>(kind, "password").text = text;
        return &o;
    };
    // The fields share one place and size. Activating just the one to be shown makes the pictures
    // comparable byte for byte, and copying the bytes lets them outlive the surface.
    auto pixelsOf = [this](engine::GameObject* shown) {
        for (const auto& o : scene().objects()) o->SetActive(o.get() == shown);
        const auto s = Render();
        return std::vector<Uint8>(static_cast<Uint8*>(s->pixels), static_cast<Uint8*>(s->pixels) + s->h * s->pitch);
    };
    auto* secret = field("secret", engine::KeyboardKind::Password, "abc");
    // Serves as the reference picture: a plain field holding three bullet characters, which the
    // three-letter password must match exactly.
    auto* dots = field("dots", engine::KeyboardKind::Plain, "\u2022\u2022\u2022");
    auto* plain = field("plain", engine::KeyboardKind::Plain, "abc");
    EXPECT_EQ(pixelsOf(secret), pixelsOf(dots));
    // Guards the comparison above: if no text were drawn at all, the fields would look alike and
    // this would fail.
    EXPECT_NE(pixelsOf(secret), pixelsOf(plain));
}

TEST_F(DrawTest, TextIsDrawnInsideItsObject) {
    Shape("background", 360, 640, 720, 1280, {255, 255, 255, 255});
    auto& label = scene().CreateObject("label");
    label.SetPosition({360, 400, 0});
    label.size = {600, 100};
    label.appearance.textColor = {0, 0, 0, 255};
    label.appearance.textSize = 60;
    label.AddComponent<engine::Label>("LUDO");
    const auto s = Render();
    int dark = 0, outside = 0;
    for (int y = 300; y < 500; ++y)
        for (int x = 0; x < 720; ++x) {
            const bool isDark = PixelAt(s.get(), x, y).r < 80;
            // The label is 600 by 100 around (360, 400), hence these limits. The scan covers the
            // canvas's full width and 50 rows above and below the box, so text spilling over would
            // be counted.
            const bool inBox = x >= 60 && x < 660 && y >= 350 && y < 450;
            (inBox ? dark : outside) += isDark;
        }
    // Proves that text was drawn; otherwise finding nothing outside would mean nothing.
    EXPECT_GT(dark, 300);
    EXPECT_EQ(outside, 0);
}

TEST_F(DrawTest, AFocusedFieldShowsABlinkingCaretAndAnEmptyOneItsPlaceholder) {
    auto& o = Shape("field", 360, 300, 500, 80, {255, 255, 255, 255}, engine::Shape::RoundedRect);
    auto& field = o.AddComponent<engine::InputField>(engine::KeyboardKind::Email, "e-mail");
    // Builds a fresh list on each call, with this field as the focused one, so a later change to
    // its text shows up in the next item.
    auto itemAt = [&](double time) { return sdl::BuildDrawList(scene(), &field, time).front(); };
    EXPECT_EQ(itemAt(0).text, "e-mail");
    EXPECT_TRUE(itemAt(0).showsPlaceholder);
    EXPECT_TRUE(itemAt(0.1).caretVisible);
    EXPECT_FALSE(itemAt(0.6).caretVisible);
    // At the same moment, 0.1, the caret showed with focus; without focus it must not.
    EXPECT_FALSE(sdl::BuildDrawList(scene(), nullptr, 0.1).front().caretVisible);
    field.text = "a@b.c";
    EXPECT_EQ(itemAt(0).text, "a@b.c");
    EXPECT_FALSE(itemAt(0).showsPlaceholder);
}

TEST_F(DrawTest, TheLookChangesOnlyWithWhatIsDrawnOrATumblingDie) {
    auto& die = Shape("die", 360, 640, 100, 100, {255, 255, 255, 255}, engine::Shape::DieFace);
    die.appearance.variant = 3;
    auto look = [this](double time) { return sdl::HashDrawList(sdl::BuildDrawList(scene(), nullptr, time)); };
    // With a fixed value on the die and no focused field, time alone must not change the hash.
    EXPECT_EQ(look(0), look(5));
    const auto before = look(0);
    die.SetPosition({die.position().x + 1, die.position().y, die.position().z});
    EXPECT_NE(look(0), before);
    // Variant 0 makes the die tumble, so its look depends on the time even though the scene stays
    // the same.
    die.appearance.variant = 0;
    EXPECT_NE(look(0), look(0.1));
}

TEST_F(DrawTest, TheDieShowsItsPips) {
    Shape("background", 360, 640, 720, 1280, kNight);
    auto& die = Shape("die", 360, 640, 120, 120, {255, 255, 255, 255}, engine::Shape::DieFace);
    struct Pips {
        int value;
        bool centre;
    };
    // The odd values here, 1 and 5, have a pip in the middle; 2 and 6 leave it bare. On a white
    // face a red value under 100 at the centre means a pip.
    for (const Pips p : {Pips{1, true}, Pips{2, false}, Pips{5, true}, Pips{6, false}}) {
        die.appearance.variant = p.value;
        const auto c = PixelAt(Render().get(), 360, 640);
        EXPECT_EQ(c.r < 100, p.centre) << p.value;
    }
}

TEST_F(DrawTest, AScreenshotIsAPngOfTheCanvasWrittenWithoutADisplay) {
    Shape("box", 360, 640, 300, 300, kGreen);
    const auto png = dir_.path() / "shot.png";
    std::string error;
    ASSERT_TRUE(sdl::WriteScreenshot(engine_, png, error)) << error;
    sdl::UniqueSurface loaded(IMG_Load(png.string().c_str()));
    ASSERT_TRUE(loaded) << IMG_GetError();
    EXPECT_EQ(loaded->w, 720);
    EXPECT_EQ(loaded->h, 1280);
    // The loader picks the surface's pixel format from the file, so it is converted to RGBA32, the
    // format of the other surfaces this file creates for PixelAt.
    sdl::UniqueSurface rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    EXPECT_TRUE(Near(PixelAt(rgba.get(), 360, 640), kGreen));
    // The folder "missing" was never created, so writing must fail and say why instead of passing
    // silently.
    EXPECT_FALSE(sdl::WriteScreenshot(engine_, dir_.path() / "missing" / "shot.png", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
