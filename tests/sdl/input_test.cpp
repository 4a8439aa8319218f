/*
 * Feeds hand-made SDL events to the engine and checks what gets tapped, pressed, focused, saved or
 * quit. ApplyEvent takes an event with the window's geometry, which turns window points into
 * points on the 720 by 1280 canvas; most tests then run a frame before looking at the result.
 * Buttons set up through TapTarget report their object's name in the fixture's `tapped` list,
 * which tests that loop over cases clear between them. Where the place or look of an object
 * matters, the tests ask BuildDrawList, as the drawing code does.
 */
#include <gtest/gtest.h>

#include "platform/sdl/draw_list.h"
#include "platform/sdl/input.h"
#include "sdl_fixture.h"

namespace {

using sdl_testing::kBlue;
using sdl_testing::kGreen;
using sdl_testing::kRed;

SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    // Motion and button events use different members of the SDL_Event union, so the coordinates
    // must go into the member that matches the type.
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event Key(SDL_Scancode code) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    // The scancode alone is filled in and the key symbol stays zero, so these tests rely on keys
    // being recognised by their scancode.
    e.key.keysym.scancode = code;
    return e;
}

class InputTest : public sdl_testing::SdlTest {
protected:
    // The default geometry has the canvas's own size, so window and canvas coordinates are the
    // same unless a test passes another.
    void Send(const SDL_Event& e, sdl::WindowGeometry g = {720, 1280, 720, 1280}) {
        sdl::ApplyEvent(engine_, e, g);
        Frames(1);
    }
    // Down and up at one point, as a click or a finger's tap is.
    void Click(int x, int y, sdl::WindowGeometry g = {720, 1280, 720, 1280}, Uint32 which = 0) {
        // No frame runs between press and release, so a quick tap whose two events arrive within
        // one frame must still count.
        sdl::ApplyEvent(engine_, Mouse(SDL_MOUSEBUTTONDOWN, x, y, which), g);
        Send(Mouse(SDL_MOUSEBUTTONUP, x, y, which), g);
    }
};

TEST(LetterboxTest, WindowPointsMapOntoTheCanvasAcrossShapesAndDensities) {
    struct Case {
        sdl::WindowGeometry window;
        int x, y;
        float canvasX, canvasY;
    };
    // The geometry lists the size in points, then in pixels. A window of 1280 by 720 scales the
    // canvas by 720 / 1280 = 0.5625 to a width of 405, leaving bars of 437.5; x 438 is thus 0.5 /
    // 0.5625 = 0.89 on the canvas. At 720 by 2000 the scale is 1 and the bars are 360 high, so y
    // 360 is the canvas's top.
    const Case cases[] = {
        {{720, 1280, 720, 1280}, 100, 200, 100, 200},
        {{360, 640, 360, 640}, 180, 320, 360, 640},       // half size
        {{360, 640, 720, 1280}, 180, 320, 360, 640},      // high density: pixels twice the points
        {{1280, 720, 1280, 720}, 640, 360, 360, 640},     // landscape: bars left and right
        {{1280, 720, 1280, 720}, 438, 0, 0.89f, 0},       // the canvas's left edge
        {{720, 2000, 720, 2000}, 360, 360, 360, 0},       // tall: bars above and below
    };
    for (const auto& c : cases) {
        const auto p = c.window.MouseToCanvas(c.x, c.y);
        EXPECT_NEAR(p.x, c.canvasX, 1) << c.window.width << "x" << c.window.height;
        EXPECT_NEAR(p.y, c.canvasY, 1) << c.window.width << "x" << c.window.height;
    }
    const sdl::WindowGeometry phone{1080, 1920, 1080, 1920};
    // Touches come as fractions of the window: 0.5 of 1080 is 540 and 0.25 of 1920 is 480, which
    // the scale of 1.5 turns into (360, 320).
    const auto touch = phone.TouchToCanvas(0.5f, 0.25f);
    EXPECT_NEAR(touch.x, 360, 1);
    EXPECT_NEAR(touch.y, 320, 1);
}

TEST_F(InputTest, AClickTapsTheButtonUnderItOnlyInsideTheCanvas) {
    TapTarget(Shape("button", 360, 640, 200, 100, kRed, engine::Shape::RoundedRect));
    const sdl::WindowGeometry landscape{1280, 720, 1280, 720};
    // The scale is 0.5625 and the canvas starts at x 437.5, so x 100 falls in the left bar. The
    // last click maps to a canvas y of about 178, well above the button's top at 590.
    Click(640, 360, landscape);  // the canvas centre
    Click(100, 360, landscape);  // in the bar beside the canvas
    Click(640, 100, landscape);  // on the canvas, off the button
    EXPECT_EQ(tapped, std::vector<std::string>{"button"});
}

TEST_F(InputTest, OnlyTheTopmostButtonIsTappedAndSolidPanelsAboveShieldWhatIsBelow) {
    TapTarget(Shape("below", 200, 300, 200, 200, kRed, engine::Shape::Rect, 1));
    TapTarget(Shape("above", 200, 300, 100, 100, kBlue, engine::Shape::Rect, 2));
    TapTarget(Shape("covered", 500, 300, 100, 100, kGreen, engine::Shape::Rect, 1));
    Shape("dialogShade", 500, 300, 200, 200, {0, 0, 0, 150}, engine::Shape::Rect, 3);
    Shape("frameOutline", 200, 300, 300, 300, {0, 0, 0, 0}, engine::Shape::Rect, 4);  // see-through
    Shape("caption", 230, 300, 40, 40, kRed, engine::Shape::Star, 4);                    // decoration
    // The clicks hit "above", then "below" outside the smaller button, then "above" again through
    // the caption, and finally the shade, which swallows the tap although it has no action of its
    // own. The frame outline covers the first three points, but its fill has alpha 0 and lets them
    // through.
    Click(200, 300);
    Click(130, 230);
    Click(230, 300);
    Click(500, 300);
    EXPECT_EQ(tapped, (std::vector<std::string>{"above", "below", "above"}));
}

TEST_F(InputTest, HiddenOrNonInteractableButtonsTakeNoTap) {
    TapTarget(Shape("hidden", 200, 300, 100, 100, kRed)).gameObject().SetActive(false);
    TapTarget(Shape("disabled", 500, 300, 100, 100, kRed)).interactable = false;
    Click(200, 300);
    Click(500, 300);
    EXPECT_TRUE(tapped.empty());
}

TEST_F(InputTest, AClickAnywhereOnAStacksSquareTapsItsFirstTokenThatTakesTaps) {
    for (int i = 1; i <= 4; ++i) {
        auto& token = Shape("token" + std::to_string(i), 360, 640, 36, 36, kRed, engine::Shape::Token, 3);
        auto& select = scene().CreateObject("select" + std::to_string(i), &token);
        select.SetPosition(token.position());
        select.size = {48, 48};  // the whole square, wider than the token
        select.appearance.layer = 5;
        // The first two buttons refuse taps, so a click on the stack must pass over them and reach
        // the third, not the fourth.
        TapTarget(select).interactable = i >= 3;  // only the last two are offered
    }
    std::vector<std::string> expected;
    // Stacked tokens are drawn fanned out, so the draw list supplies the spots where a person
    // would see them. Whichever token is clicked, the answer must be "select3", as the stack acts
    // as one target.
    for (const auto& item : sdl::BuildDrawList(scene(), nullptr, 0)) {
        if (item.object->name.rfind("token", 0) != 0) continue;
        Click(static_cast<int>(std::lround(item.centre.x)), static_cast<int>(std::lround(item.centre.y)));
        expected.push_back("select3");
    }
    // The square is 48 wide, reaching 24 from its centre, so an offset of 23 is just inside it.
    Click(360 - 23, 640 + 23);  // the square's corner, off every token
    expected.push_back("select3");
    EXPECT_EQ(tapped, expected);
}

// What a pointer does between going down and coming up, and what is tapped and shown pressed.
TEST_F(InputTest, AButtonActsOnReleaseInsideItAndSlidingOffCancels) {
    TapTarget(Shape("ok", 200, 300, 200, 100, kRed, engine::Shape::RoundedRect)).gameObject().appearance.text = "OK";
    TapTarget(Shape("other", 500, 300, 200, 100, kBlue, engine::Shape::RoundedRect));
    struct Step {
        Uint32 type;
        int x, y;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> tapped;
        bool pressedAfter;  // "ok" drawn pressed once the steps are done
    } cases[] = {
        {"held down", {{SDL_MOUSEBUTTONDOWN, 200, 300}}, {}, true},
        {"released inside", {{SDL_MOUSEBUTTONDOWN, 200, 300}, {SDL_MOUSEBUTTONUP, 250, 320}}, {"ok"}, false},
        {"slid off", {{SDL_MOUSEBUTTONDOWN, 200, 300}, {SDL_MOUSEMOTION, 200, 400}}, {}, false},
        {"slid off and released",
         {{SDL_MOUSEBUTTONDOWN, 200, 300}, {SDL_MOUSEMOTION, 200, 400}, {SDL_MOUSEBUTTONUP, 200, 400}}, {}, false},
        {"slid off and back",
         {{SDL_MOUSEBUTTONDOWN, 200, 300}, {SDL_MOUSEMOTION, 200, 400}, {SDL_MOUSEMOTION, 210, 310},
          {SDL_MOUSEBUTTONUP, 210, 310}},
         {"ok"}, false},
        {"released on another button",
         {{SDL_MOUSEBUTTONDOWN, 200, 300}, {SDL_MOUSEMOTION, 500, 300}, {SDL_MOUSEBUTTONUP, 500, 300}}, {}, false},
        {"pressed outside, released inside",
         {{SDL_MOUSEBUTTONDOWN, 200, 600}, {SDL_MOUSEBUTTONUP, 200, 300}},
         {},
         false},
    };
    for (const auto& c : cases) {
        tapped.clear();
        // Sending runs a frame after each step, so press, slide and release are seen in separate
        // frames. The button spans y 250 to 350, which puts y 400 off it.
        for (const auto& step : c.steps) Send(Mouse(step.type, step.x, step.y));
        EXPECT_EQ(tapped, c.tapped) << c.name;
        bool shownPressed = false;
        // The pressed object is handed to BuildDrawList as it would be for drawing, so this checks
        // the look as well as the engine's state.
        for (const auto& item : sdl::BuildDrawList(scene(), nullptr, 0, engine_.pressed()))
            if (item.object->name == "ok") shownPressed = item.pressed;
        EXPECT_EQ(shownPressed, c.pressedAfter) << c.name;
        // Some cases end with the button still down; without this release the hold would leak into
        // the next case.
        Send(Mouse(SDL_MOUSEBUTTONUP, 0, 1279));  // let go of whatever is held, off every button
    }
}

TEST_F(InputTest, AFingerActsOnReleaseInsideTooAndItsMouseEchoIsIgnored) {
    TapTarget(Shape("button", 360, 640, 200, 100, kRed));
    // Finger positions are fractions of the window: a y of 0.9 is 1152 on the canvas, below the
    // button's bottom edge at 690, while 0.51 is about 653 and still inside.
    auto finger = [](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    };
    Send(finger(SDL_FINGERDOWN, 0.5f, 0.5f));
    Send(finger(SDL_FINGERMOTION, 0.5f, 0.9f));
    Send(finger(SDL_FINGERUP, 0.5f, 0.9f));
    EXPECT_TRUE(tapped.empty()) << "slid off";
    Send(finger(SDL_FINGERDOWN, 0.5f, 0.5f));
    // SDL can also report touches as mouse events, marked with SDL_TOUCH_MOUSEID. Taking this echo
    // for a real click would tap while the finger is still down, and once more when it lifts.
    Click(360, 640, {720, 1280, 720, 1280}, SDL_TOUCH_MOUSEID);
    EXPECT_TRUE(tapped.empty()) << "a finger still down";
    Send(finger(SDL_FINGERUP, 0.5f, 0.51f));
    EXPECT_EQ(tapped, std::vector<std::string>{"button"});
}

TEST_F(InputTest, TouchesTapOnceAndTheirMouseEchoIsIgnored) {
    TapTarget(Shape("button", 360, 640, 200, 100, kRed));
    SDL_Event touch{};
    touch.type = SDL_FINGERDOWN;
    touch.tfinger.x = 0.5f;
    touch.tfinger.y = 0.5f;
    Send(touch);
    touch.type = SDL_FINGERUP;
    Send(touch);
    // Here the echo arrives after the finger has lifted, when no touch is in progress, and must
    // still not add a second tap.
    Click(360, 640, {720, 1280, 720, 1280}, SDL_TOUCH_MOUSEID);
    EXPECT_EQ(tapped, std::vector<std::string>{"button"});
}

TEST_F(InputTest, TappingAFieldFocusesItForTypingAndBackspace) {
    auto& o = Shape("email", 360, 300, 500, 80, {255, 255, 255, 255}, engine::Shape::RoundedRect);
    auto& field = o.AddComponent<engine::InputField>(engine::KeyboardKind::Email, "e-mail");
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The event holds its text in a fixed array; SDL_strlcpy keeps within its size and ends it
    // with a null.
    SDL_strlcpy(text.text.text, "ab", sizeof text.text.text);
    Send(text);  // nothing focused yet
    EXPECT_EQ(field.text, "");
    Click(360, 300);
    EXPECT_EQ(engine_.focus(), &field);
    Send(text);
    Send(text);
    // Two inputs of "ab" make "abab", from which one backspace leaves "aba".
    Send(Key(SDL_SCANCODE_BACKSPACE));
    EXPECT_EQ(field.text, "aba");
    Click(360, 900);  // elsewhere: the field lets go
    EXPECT_EQ(engine_.focus(), nullptr);
    Send(text);
    EXPECT_EQ(field.text, "aba");
}

TEST_F(InputTest, SpaceAndEnterTapWhatTheGameBoundToThemOnlyWhenAPersonCouldTapIt) {
    auto& die = TapTarget(Shape("diceRollButton", 360, 640, 100, 100, {255, 255, 255, 255}, engine::Shape::DieFace));
    scene().BindConfirmKey(die.gameObject());
    struct Case {
        SDL_Scancode key;
        bool interactable;
        bool visible;
        bool rolls;
    };
    // The keys share a button that can be tapped, then Space meets it disabled and hidden, and
    // finally an unbound key is tried on a working one.
    const Case cases[] = {
        {SDL_SCANCODE_SPACE, true, true, true},    {SDL_SCANCODE_RETURN, true, true, true},
        {SDL_SCANCODE_KP_ENTER, true, true, true}, {SDL_SCANCODE_SPACE, false, true, false},
        {SDL_SCANCODE_SPACE, true, false, false},  {SDL_SCANCODE_A, true, true, false},
    };
    for (const auto& c : cases) {
        tapped.clear();
        die.interactable = c.interactable;
        die.gameObject().SetActive(c.visible);
        Send(Key(c.key));
        EXPECT_EQ(tapped.size(), c.rolls ? 1u : 0u) << SDL_GetScancodeName(c.key) << c.interactable << c.visible;
    }
    SDL_Event repeat = Key(SDL_SCANCODE_SPACE);
    // A held key makes SDL send further key-down events marked as repeats. The button is enabled
    // and shown again below, so the repeat mark alone can be what stops the tap.
    repeat.key.repeat = 1;
    tapped.clear();
    die.interactable = true;
    die.gameObject().SetActive(true);
    Send(repeat);
    EXPECT_TRUE(tapped.empty());
}

TEST_F(InputTest, SpaceReachesADieButtonThatTheDieCarries) {
    auto& die = Shape("diceRoll", 360, 640, 100, 100, {255, 255, 255, 255}, engine::Shape::RoundedRect);
    auto& press = scene().CreateObject("diceRollButton", &die);
    press.SetPosition(die.position());
    press.size = die.size;
    auto& button = TapTarget(press);
    // The bound button is a child lying exactly over the die. The die's own filled shape must not
    // count as something covering it.
    scene().BindConfirmKey(press);
    Send(Key(SDL_SCANCODE_SPACE));
    // The second press must add nothing, which is why a single entry is expected below.
    button.interactable = false;
    Send(Key(SDL_SCANCODE_SPACE));
    EXPECT_EQ(tapped, std::vector<std::string>{"diceRollButton"});
}

TEST_F(InputTest, SpaceDoesNotRollADieThatADialogCovers) {
    scene().BindConfirmKey(
        TapTarget(Shape("diceRollButton", 360, 640, 100, 100, {255, 255, 255, 255}, engine::Shape::DieFace)).gameObject());
    auto& shade = Shape("ConfirmScreen", 360, 640, 720, 1280, {0, 0, 0, 150}, engine::Shape::Rect);
    // The shade fills the canvas from a higher layer with a partly opaque colour, so it blocks the
    // key as it would a click. Once it is hidden the same key works, which shows that nothing else
    // was in the way.
    shade.appearance.layer = 50;
    Send(Key(SDL_SCANCODE_SPACE));
    EXPECT_TRUE(tapped.empty()) << "a person could not tap the die through the dialog";
    shade.SetActive(false);
    Send(Key(SDL_SCANCODE_SPACE));
    EXPECT_EQ(tapped, std::vector<std::string>{"diceRollButton"});
}

TEST_F(InputTest, BackKeysGoBackGoingToTheBackgroundSavesAndClosingQuits) {
    for (SDL_Scancode key : {SDL_SCANCODE_ESCAPE, SDL_SCANCODE_AC_BACK}) {
        // Keys carry no position, so an empty window geometry will do.
        sdl::ApplyEvent(engine_, Key(key), {});
        engine_.RunFrame(kFrame);
        EXPECT_TRUE(engine_.BackPressed()) << SDL_GetScancodeName(key);
        // A back press lasts for one frame: the next frame, without a new event, must clear it.
        engine_.RunFrame(kFrame);
        EXPECT_FALSE(engine_.BackPressed());
    }
    engine_.store().SetInt("coin", 40);
    SDL_Event background{};
    background.type = SDL_APP_WILLENTERBACKGROUND;
    // No frame runs before the file is looked for, so saving has to happen while the event is
    // handled; the app may get no further frame once it is in the background.
    sdl::ApplyEvent(engine_, background, {});
    EXPECT_TRUE(std::filesystem::exists(engine_.store().file()));
    EXPECT_FALSE(engine_.quitRequested());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Likewise, the request to quit must be visible at once, without a frame in between.
    sdl::ApplyEvent(engine_, quit, {});
    EXPECT_TRUE(engine_.quitRequested());
}

}  // namespace
