/*
 * Checks that a frame redrawn only where it changed has the same pixels as that frame drawn whole.
 * A scene becomes draw items, each item a footprint of object id, look and bounds, and comparing
 * the footprints of two frames gives the regions to redraw. The old footprints must describe the
 * frame now on the target, so each test replaces them after a redraw. The reference picture comes
 * from a second renderer that draws everything.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/sdl/frame_diff.h"
#include "platform/sdl/renderer.h"
#include "sdl_fixture.h"

namespace {

using sdl_testing::kBlue;
using sdl_testing::kGreen;
using sdl_testing::kNight;
using sdl_testing::kRed;

// A look told apart from others by its number.
sdl::ItemLook Look(int n) {
    // Only the variant is set, so two looks with the same number are alike in every field.
    sdl::ItemLook look;
    look.variant = n;
    return look;
}

TEST(ChangedRegionsTest, OnlyWhatChangedIsDrawnAgain) {
    // a and near overlap: a move from one to the other is expected as a single region from 0 to 15
    // both ways. b lies clear of a, so changes in both stay two rectangles.
    const SDL_Rect a{0, 0, 10, 10}, b{100, 100, 10, 10}, near{5, 5, 10, 10};
    struct Case {
        const char* what;
        std::vector<sdl::Footprint> before, after;
        std::vector<SDL_Rect> expected;
    };
    const Case cases[] = {
        {"still", {{1, Look(7), a}, {2, Look(8), b}}, {{1, Look(7), a}, {2, Look(8), b}}, {}},
        {"changed look", {{1, Look(7), a}, {2, Look(8), b}}, {{1, Look(7), a}, {2, Look(9), b}}, {b}},
        {"moved", {{1, Look(7), a}}, {{1, Look(7), near}}, {{0, 0, 15, 15}}},
        {"added", {{1, Look(7), a}}, {{1, Look(7), a}, {2, Look(8), b}}, {b}},
        {"removed", {{1, Look(7), a}, {2, Look(8), b}}, {{2, Look(8), b}}, {a}},
        {"two apart", {{1, Look(7), a}, {2, Look(8), b}}, {{1, Look(6), a}, {2, Look(9), b}}, {a, b}},
    };
    for (const auto& c : cases) {
        auto regions = sdl::ChangedRegions(c.before, c.after);
        // Stops here on a wrong count, since the loop indexes the expected list by position. The
        // order of the regions is checked with it.
        ASSERT_EQ(regions.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < regions.size(); ++i)
            EXPECT_TRUE(SDL_RectEquals(&regions[i], &c.expected[i])) << c.what;
    }
}

class RedrawTest : public sdl_testing::SdlTest {
protected:
    using Target = sdl_testing::SoftwareTarget;

    // The bounds depend on the letterbox, so this fits the same 360 x 640 that the tests using it
    // draw at: half the canvas each way.
    std::vector<sdl::Footprint> Footprints(sdl::Renderer& renderer, const std::vector<sdl::DrawItem>& items) {
        std::vector<sdl::Footprint> out;
        const auto box = sdl::Letterbox::Fit(360, 640);
        for (const auto& item : items) out.push_back({item.object->id(), sdl::LookOf(item), renderer.Bounds(item, box)});
        return out;
    }
};

// The parameter says whether the incremental renderer may keep a backdrop.
class RedrawOverBackdropTest : public RedrawTest, public ::testing::WithParamInterface<bool> {};

// With and without the kept backdrop of the leading items that did not change.
TEST_P(RedrawOverBackdropTest, DrawingOnlyTheChangedRegionsGivesTheSamePictureAsDrawingEverything) {
    // Background and board are not touched again, which leaves still items at the front of the
    // list for a backdrop to hold.
    Shape("background", 360, 640, 720, 1280, kNight);
    Shape("board", 360, 640, 600, 600, {250, 248, 240, 255}, engine::Shape::RoundedRect).appearance.cornerRadius = 20;
    auto& frame = Shape("frame", 150, 200, 150, 150, kRed, engine::Shape::Star, 1);
    auto& token = Shape("token", 300, 600, 40, 40, kBlue, engine::Shape::Token, 2);
    token.appearance.text = std::to_string(1);
    auto& label = Shape("label", 360, 1100, 500, 80, {0, 0, 0, 0}, engine::Shape::None, 2);
    auto& text = label.AddComponent<engine::Label>("RED PLAYER 1");
    Shape("die", 500, 1000, 100, 100, {255, 255, 255, 255}, engine::Shape::DieFace, 3).appearance.variant = 0;

    Target partial, full;
    // The third argument is the pixel format for the backdrop. With 0 none is kept, as the check
    // on itemsFromBackdrop below expects.
    sdl::Renderer incremental(partial.renderer, &engine_.log(), GetParam() ? partial.surface->format->format : 0);
    sdl::Renderer whole(full.renderer, &engine_.log());
    auto before = sdl::BuildDrawList(scene(), nullptr, 0);
    incremental.Draw(before, 360, 640);
    incremental.Draw(before, 360, 640);  // the second frame is drawn over the backdrop
    // Holds both ways: the backdrop is used when asked for and not otherwise, so the two runs
    // really take different paths.
    EXPECT_EQ(incremental.itemsFromBackdrop() > 0, GetParam());
    auto shown = Footprints(incremental, before);

    // Several kinds of change in one frame: a shape turned, one moved, a text replaced and an
    // object added.
    frame.rotation = 37;
    token.SetPosition({300, 648, 0});
    text.text = "GREEN PLAYER 3";
    Shape("appeared", 600, 300, 80, 80, kGreen, engine::Shape::Circle, 4);
    const auto after = sdl::BuildDrawList(scene(), nullptr, 0.4);
    const auto now = Footprints(incremental, after);
    const auto regions = sdl::ChangedRegions(shown, now);
    EXPECT_FALSE(regions.empty());
    incremental.Redraw(after, 360, 640, regions);
    whole.Draw(after, 360, 640);
    // Compares the whole picture, so a stale pixel outside the redrawn regions fails as surely as
    // a wrong one inside them.
    EXPECT_EQ(partial.Pixels(), full.Pixels());

    // Again, now that the backdrop holds what stood still.
    shown = now;
    frame.rotation = 80;
    token.SetPosition({310, 560, 0});
    const auto later = sdl::BuildDrawList(scene(), nullptr, 0.8);
    const auto latest = Footprints(incremental, later);
    // The comparison starts from the frame last drawn. Against the first frame, the token would
    // seem to move from y = 600 to 560, and its picture at 648 could be left standing.
    incremental.Redraw(later, 360, 640, sdl::ChangedRegions(shown, latest));
    EXPECT_EQ(incremental.itemsFromBackdrop() > 0, GetParam());
    whole.Draw(later, 360, 640);
    EXPECT_EQ(partial.Pixels(), full.Pixels());
}

// Runs each TEST_P of the suite with false and with true. The one below is included, because gtest
// expands parameters when the program starts, not where this line stands.
INSTANTIATE_TEST_SUITE_P(Backdrop, RedrawOverBackdropTest, ::testing::Bool());

// One rounded, stroked panel hidden and another shown in its place, then a label inside it
// changed, at the scale of the window as it opens (405 x 720): each frame drawn in its
// changed regions has the pixels of the same frame drawn whole.
TEST_P(RedrawOverBackdropTest, APanelShownInPlaceOfAnotherAndALabelInItRedrawLikeAWholeFrame) {
    // The scale is 405 / 720 = 0.5625, so edges fall between pixels: the panel's left side at 360
    // - 320 = 40 points lands at 22.5.
    constexpr int kWidth = 405, kHeight = 720;
    const engine::Color cream{245, 240, 228, 255}, edge{60, 48, 36, 255};
    Shape("background", 360, 640, 720, 1280, kNight);
    auto& button = Shape("button", 520, 440, 280, 96, kRed, engine::Shape::RoundedRect);
    button.appearance.cornerRadius = 38;
    button.AddComponent<engine::Button>();  // a captioned button casts a shadow
    button.appearance.text = "PayPal";
    auto panel = [&](const std::string& name) -> engine::GameObject& {
        // Both panels share place, size and look, so swapping them shows the same shape through an
        // object with another id.
        auto& o = Shape(name, 360, 820, 640, 560, cream, engine::Shape::RoundedRect, 1);
        o.appearance.cornerRadius = 18;
        o.appearance.stroke = edge;
        o.appearance.strokeWidth = 3;
        return o;
    };
    auto& first = panel("first");
    auto& second = panel("second");
    second.SetActive(false);
    auto& label = scene().CreateObject("label", &second);
    label.SetPosition({360, 980, 0});
    label.size = {580, 50};
    label.appearance.layer = 2;
    auto& text = label.AddComponent<engine::Label>("");

    sdl::UniqueSurface partial(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888));
    SDL_Renderer* target = SDL_CreateSoftwareRenderer(partial.get());
    sdl::Renderer incremental(target, &engine_.log(), GetParam() ? partial->format->format : 0);
    const auto box = sdl::Letterbox::Fit(kWidth, kHeight);
    // The fixture's helper is fixed to 360 x 640; these bounds need the box of this window size.
    auto footprints = [&](const std::vector<sdl::DrawItem>& items) {
        std::vector<sdl::Footprint> out;
        for (const auto& item : items) out.push_back({item.object->id(), sdl::LookOf(item), incremental.Bounds(item, box)});
        return out;
    };
    auto whole = [&](const std::vector<sdl::DrawItem>& items) {
        sdl::UniqueSurface s(SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888));
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(s.get());
        // A new surface and renderer for each reference frame carry nothing over from earlier
        // ones. The temporary is gone at the end of this statement, before the SDL renderer it
        // uses is destroyed.
        sdl::Renderer(r, &engine_.log()).Draw(items, kWidth, kHeight);
        SDL_DestroyRenderer(r);
        return s;
    };
    auto pixels = [](SDL_Surface* s) {
        auto* p = static_cast<Uint8*>(s->pixels);
        // Takes whole rows by the pitch. The surfaces compared share size and format, so their
        // buffers line up.
        return std::vector<Uint8>(p, p + s->h * s->pitch);
    };
    auto items = sdl::BuildDrawList(scene(), nullptr, 0);
    incremental.Draw(items, kWidth, kHeight);
    incremental.Draw(items, kWidth, kHeight);
    auto shown = footprints(items);
    // The steps build on one another: the label changed in the second sits in the panel that the
    // first one shows.
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"the other panel shown in its place", [&] { first.SetActive(false); second.SetActive(true); }},
        {"a label in it changed", [&] { text.text = "Withdraw Successfull"; }},
        {"the button veiled", [&] { button.GetComponent<engine::Button>()->interactable = false; }},
    };
    for (const auto& step : steps) {
        step.change();
        items = sdl::BuildDrawList(scene(), nullptr, 0);
        const auto now = footprints(items);
        incremental.Redraw(items, kWidth, kHeight, sdl::ChangedRegions(shown, now));
        shown = now;
        EXPECT_EQ(pixels(partial.get()), pixels(whole(items).get())) << step.what;
    }
    SDL_DestroyRenderer(target);
}

// A captioned button held down shows its shade, and lets it go when released, in frames drawn
// only where they changed as the window draws them: each has the pixels of the frame drawn
// whole, and the held frame is not the released one.
TEST_F(RedrawTest, AButtonHeldDownShowsItsShadeInARedrawnFrameAndLosesItWhenReleased) {
    Shape("background", 360, 640, 720, 1280, kNight);
    auto& ok = Shape("ok", 360, 640, 300, 110, kGreen, engine::Shape::RoundedRect, 1);
    ok.appearance.cornerRadius = 30;
    ok.appearance.text = "OK";
    ok.AddComponent<engine::Button>();
    Target partial;
    sdl::Renderer incremental(partial.renderer, &engine_.log(), partial.surface->format->format);
    // Being held is an argument to the draw list and not a state of the button, so the reference
    // frame needs the same pressed object as the redrawn one.
    auto whole = [&](const engine::GameObject* pressed) {
        Target full;
        sdl::Renderer(full.renderer, &engine_.log()).Draw(sdl::BuildDrawList(scene(), nullptr, 0, pressed), 360, 640);
        return full.Pixels();
    };
    auto items = sdl::BuildDrawList(scene(), nullptr, 0);
    incremental.Draw(items, 360, 640);
    incremental.Draw(items, 360, 640);  // and the next frames over the backdrop
    auto shown = incremental.Footprints(items, 360, 640);
    // Kept as the picture that a held frame must differ from and a released one must return to.
    const auto released = partial.Pixels();
    const struct {
        const char* what;
        const engine::GameObject* pressed;
    } steps[] = {{"held down", &ok}, {"released", nullptr}, {"held again", &ok}};
    // Holding again after the release shows that the shade comes back over a frame that had lost
    // it.
    for (const auto& step : steps) {
        items = sdl::BuildDrawList(scene(), nullptr, 0, step.pressed);
        auto now = incremental.Footprints(items, 360, 640);
        // Both the regions and this call read the new footprints, so they are moved into shown
        // only afterwards.
        incremental.Redraw(items, 360, 640, sdl::ChangedRegions(shown, now), &now);
        shown = std::move(now);
        EXPECT_EQ(partial.Pixels(), whole(step.pressed)) << step.what;
        // Two truths compared: while held, equality with the released picture must be false; once
        // released it must be true.
        EXPECT_EQ(partial.Pixels() == released, step.pressed == nullptr) << step.what;
    }
}

}  // namespace
