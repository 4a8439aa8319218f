/*
 * Plays the app up to a four-player match with long names and measures in rendered pixels where
 * each name lands. A label's ink is found by drawing the screen twice, with its text and with a
 * space in its place, and taking the box around the pixels that differ. That box is then held
 * against the label object's own size and text size.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/sdl/offscreen.h"
#include "sdl_fixture.h"
#include "support/app_fixture.h"

// Names of the longest kept length, drawn as the window draws them: each stands on one line
// inside its tag, and the banner's line inside the banner.
namespace {

using sdl_testing::PixelAt;
using testing_support::AppTest;

class OneLineNamesTest : public AppTest {
protected:
    sdl::UniqueSurface Render() { return sdl_testing::Render(engine()); }
    struct Ink {
        // Starts inside out, so that the first differing pixel sets all four edges. With no such
        // pixel, bottom stays -1.
        int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
    };
    // Where the label's text is drawn: the pixels that change when it is blanked.
    Ink InkOf(const std::string& name) {
        auto* label = engine().Find(name)->GetComponent<engine::Label>();
        const auto shown = Render();
        const std::string text = std::exchange(label->text, " ");
        const auto blank = Render();
        label->text = text;
        Ink ink;
        for (int y = 0; y < shown->h; ++y)
            for (int x = 0; x < shown->w; ++x) {
                const auto a = PixelAt(shown.get(), x, y), b = PixelAt(blank.get(), x, y);
                // The three channel differences are summed: 8, 8 and 8 make 24 and are passed
                // over, 9, 8 and 8 count as ink.
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 24) continue;
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        return ink;
    }
    void ExpectOneLineInside(const std::string& name) {
        const auto& o = *engine().Find(name);
        const Ink ink = InkOf(name);
        // Must come first: the untouched box would pass the height check below, its bottom minus
        // its top being far below zero.
        ASSERT_GE(ink.bottom, 0) << name << " draws nothing";
        const float size = o.appearance.textSize;
        EXPECT_LE(ink.bottom - ink.top, 1.3f * size) << name << ": more than one line";
        // The position is the object's centre. Pixels are compared with canvas points directly,
        // which needs a render at one pixel to a point.
        EXPECT_GE(ink.top, o.position().y - o.size.height / 2) << name;
        EXPECT_LE(ink.bottom, o.position().y + o.size.height / 2) << name;
        EXPECT_GE(ink.left, o.position().x - o.size.width / 2) << name;
        EXPECT_LE(ink.right, o.position().x + o.size.width / 2) << name;
    }
};

TEST_F(OneLineNamesTest, SixteenCharacterNamesStayOnOneLineInTheirTagsAndTheBanner) {
    Begin();
    Script("tap offlineButton\ntap SettingsButton\n"
           "type playerName1Field MMMMMMMMMMMMMMMM\n"
           "type playerName2Field Muhammad Abdulla\n"
           "type playerName3Field WWWWWWWWWWWWWWWW\n"
           "type playerName4Field Shahnaz Begum Ru\n"
           "back\ntap FourPlayersButton\nwait 0.5\n");
    for (const char* tag : {"redNameTag", "greenNameTag", "yellowNameTag", "blueNameTag"}) ExpectOneLineInside(tag);
    ExpectOneLineInside("turnBanner");
}

}  // namespace
