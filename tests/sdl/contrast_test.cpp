#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>

#include "platform/engine/layout.h"
#include "platform/sdl/draw_list.h"
#include "authoring/scene_registry.h"
#include "sdl_fixture.h"
#include "support/app_fixture.h"

namespace {

using sdl_testing::PixelAt;
using testing_support::AppTest;

// Contrast as the accessibility guidelines define it, from relative luminance.
double Luminance(engine::Color c) {
    // Undoes the sRGB curve: 0 stays 0 and 255 becomes 1, while values up to 10 (10/255 is about
    // 0.039) take the straight part.
    auto linear = [](std::uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}
// Gives the same ratio whichever colour comes first, from 1 for equal luminance to 21 for black on
// white: (1 + 0.05) / (0 + 0.05).
double Contrast(engine::Color a, engine::Color b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
bool Differs(engine::Color a, engine::Color b) {
    // Sums the channel differences and ignores small ones: a grey shifted by 8 in each channel
    // makes 24 and counts as unchanged, one shifted by 9 makes 27 and counts.
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
}

// Every text drawn over the real screens, measured by drawing each screen with and without
// the text: the pixels that change are the glyphs, what they cover is what lies behind.
class ContrastTest : public AppTest {
protected:
    sdl::UniqueSurface Render() { return sdl_testing::Render(engine()); }

    // Blanks every text the object shows, to a space so that it still counts as captioned;
    // puts them back when the guard goes.
    struct Blanked {
        // Held by reference, so the object must outlive the guard.
        engine::GameObject& o;
        std::string text, label, field, placeholder;
        explicit Blanked(engine::GameObject& object) : o(object) {
            // A text that was empty stays empty; a space there would turn an object without a
            // caption into one with a caption.
            text = std::exchange(o.appearance.text, o.appearance.text.empty() ? "" : " ");
            if (auto* l = o.GetComponent<engine::Label>()) label = std::exchange(l->text, " ");
            if (auto* f = o.GetComponent<engine::InputField>()) {
                // The field's own text becomes empty while its placeholder becomes a space, so
                // neither of them leaves glyphs in the second picture.
                field = std::exchange(f->text, "");
                placeholder = std::exchange(f->placeholder, " ");
            }
        }
        ~Blanked() {
            o.appearance.text = text;
            if (auto* l = o.GetComponent<engine::Label>()) l->text = label;
            if (auto* f = o.GetComponent<engine::InputField>()) {
                f->text = field;
                f->placeholder = placeholder;
            }
        }
    };

    // A dialog's translucent shade sets what lies beneath it back on purpose.
    static bool BehindAShade(const std::vector<engine::Placement>& layout, const engine::GameObject& o) {
        const auto at = std::find_if(layout.begin(), layout.end(), [&](const auto& p) { return p.object == &o; });
        // Starts at the object's own placement and looks only at it and those after it in the
        // layout. A placement counts if it is a flat shape, neither opaque nor fully clear, that
        // contains the object's centre point. An object that is not in the layout gives false.
        return std::any_of(at, layout.end(), [&](const engine::Placement& p) {
            const auto& a = p.object->appearance;
            const bool flat = a.shape == engine::Shape::Rect || a.shape == engine::Shape::RoundedRect;
            return flat && a.fill.a > 0 && a.fill.a < 255 &&
                   engine::Contains(p, {o.position().x, o.position().y});
        });
    }

    // The lowest contrast of a text's ink against any pixel beneath its glyphs.
    double TextContrast(SDL_Surface* with, SDL_Surface* without) {
        // The ink is taken to be the changed pixel that contrasts most with what it covers. Glyph
        // edges are blended with the background, so an average or an arbitrary pixel would make
        // the text look fainter than it is.
        engine::Color ink{};
        double inkContrast = 0;
        std::vector<engine::Color> behind;
        for (int y = 0; y < with->h; ++y)
            for (int x = 0; x < with->w; ++x) {
                const auto b = PixelAt(with, x, y), a = PixelAt(without, x, y);
                if (!Differs(a, b)) continue;
                // Keeps the covered colour for blended edge pixels too, as the background beneath
                // them matters just as much.
                behind.push_back(a);
                if (const double c = Contrast(a, b); c > inkContrast) inkContrast = c, ink = b;
            }
        // Zero means that no pixel changed. A real ratio is at least 1, so the caller can tell the
        // two apart.
        if (behind.empty()) return 0;
        double lowest = 1e9;
        // The worst background decides: ink at 9:1 over one part and 3:1 over another gives 3.
        for (const auto& a : behind) lowest = std::min(lowest, Contrast(ink, a));
        return lowest;
    }

    void ExpectReadableText(const std::string& where) {
        engine().RunFrame(0);
        // One picture with all texts serves the whole loop. No frame is run between it and the
        // pictures without a text, so the blanked text is the only difference.
        const auto with = Render();
        int texts = 0;
        const auto layout = engine::LayOut(*engine().activeScene());
        for (const auto& item : sdl::BuildDrawList(*engine().activeScene(), engine().focus(), engine().time())) {
            if (item.text.empty() || BehindAShade(layout, *item.object)) continue;
            // Uses the object's id as its index in the scene's list, so the two must agree;
            // otherwise another object would be blanked.
            auto& o = *engine().activeScene()->objects()[static_cast<std::size_t>(item.object->id())];
            double contrast = 0;
            {
                // The inner block ends the guard before the next text. A text left blank would
                // show up as changed pixels in the next comparison and be measured as part of it.
                Blanked blank(o);
                const auto without = Render();
                contrast = TextContrast(with.get(), without.get());
            }
            if (contrast == 0) continue;  // drawn outside the canvas or fully covered
            ++texts;
            // 4.5:1 is the WCAG AA minimum for text of normal size.
            EXPECT_GE(contrast, 4.5) << where << ": " << o.name << " \"" << item.text << "\"";
        }
        // Keeps a screen from passing just because no text on it was measured.
        EXPECT_GT(texts, 0) << where;
    }
};

TEST_F(ContrastTest, EveryTextOnEveryScreenStandsOutFromWhatIsBehindIt) {
    Begin();
    Script("wait 0.2\n");
    ExpectReadableText("start screen");
    Script("network off\ntap onlineButton\nwait 0.2\n");
    ExpectReadableText("no internet");
    Script("tap noInternetOkButton\nnetwork on\ntap onlineButton\nwait 0.2\n");
    ExpectReadableText("sign-in");
    Script("tap RegisterOptionButton\ntype usernameRegisterField Rahim\n");
    ExpectReadableText("registration");
    Script("tap LoginOptionButton\ntap PlayOfflineButton\nwait 0.2\n");
    ExpectReadableText("main menu");
    Script("tap SettingsButton\n");
    ExpectReadableText("settings");
    Script("back\ntap RulesButton\n");
    ExpectReadableText("rules");
    Script("back\ntap " + authoring::ModeButtonName(4) + "\nwait 0.5\n");
    ExpectReadableText("match");
    Script("dice 6\ntap diceRollButton\nwait 1\n");
    ExpectReadableText("match with an offer");
    for (const char* colour : {"red", "green", "yellow", "blue"}) {
        engine().Find(std::string(colour) + "WinScreen")->SetActive(true);
        engine().Find(std::string(colour) + "WinPlace")->GetComponent<engine::Label>()->text = "2nd";
    }
    ExpectReadableText("won screens");
    for (const char* colour : {"red", "green", "yellow", "blue"})
        engine().Find(std::string(colour) + "WinScreen")->SetActive(false);
    Script("back\nwait 0.2\n");
    ExpectReadableText("leave question");
    engine().LoadSceneNow("Withdraw");
    Script("wait 0.2\n");
    ExpectReadableText("withdraw");
}

// A marker is a band of pixels around its token. Along every ray out of the token's centre,
// the band must hold a pixel that stands out 3:1 from the token's body, from what lies just
// inside it and from what lies just outside it: drawn with the marker shown and hidden.
class MarkerContrastTest : public ContrastTest {
protected:
    // Puts the token and its direct children on one spot, so that parts such as the border stay
    // with the body.
    static void Move(engine::GameObject& token, engine::Vec3 to) {
        for (const auto& o : token.scene().objects())
            if (o.get() == &token || o->parent() == &token) o->SetPosition(to);
    }
    // Reads the pixel at a distance and an angle from the centre, rounded to the nearest one.
    // Points beyond the canvas are clamped to its edge, so a token near the border can still be
    // measured.
    engine::Color At(SDL_Surface* s, engine::Vec3 c, double angle, double r) {
        const int x = static_cast<int>(std::lround(c.x + r * std::cos(angle)));
        const int y = static_cast<int>(std::lround(c.y + r * std::sin(angle)));
        return PixelAt(s, std::clamp(x, 0, s->w - 1), std::clamp(y, 0, s->h - 1));
    }
    // The lowest, over the rays, of the best contrast the band reaches against each neighbour.
    double MarkerContrast(SDL_Surface* shown, SDL_Surface* hidden, engine::Vec3 c) {
        // Samples the hidden picture on a circle of radius 12, at 72 points 5 degrees apart, and
        // takes the commonest colour as the body. Single pixels could fall on a highlight or an
        // outline.
        std::map<std::tuple<int, int, int>, int> bodyCounts;
        for (int i = 0; i < 72; ++i) {
            const auto b = At(hidden, c, i * std::numbers::pi / 36, 12);
            ++bodyCounts[{b.r, b.g, b.b}];
        }
        const auto common = std::max_element(bodyCounts.begin(), bodyCounts.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
        const engine::Color body{static_cast<std::uint8_t>(std::get<0>(common->first)),
                                 static_cast<std::uint8_t>(std::get<1>(common->first)),
                                 static_cast<std::uint8_t>(std::get<2>(common->first)), 255};
        double lowest = 1e9;
        for (int i = 0; i < 72; ++i) {
            const double angle = i * std::numbers::pi / 36;
            // The band runs from the first to the last radius at which the two pictures differ,
            // searched from 0 to 44 in half steps; -1 stands for not found.
            double first = -1, last = -1;
            for (double r = 0; r <= 44; r += 0.5)
                if (Differs(At(shown, c, angle, r), At(hidden, c, angle, r))) {
                    if (first < 0) first = r;
                    last = r;
                }
            if (first < 0) return 0;  // no band on this ray: the marker is not there
            // Both neighbours come from the picture without the marker, 1.5 beyond the band's
            // ends, clear of its blended edges. A band from 20 to 26 is compared with what lies at
            // 18.5 and 27.5.
            const engine::Color inside = At(hidden, c, angle, first - 1.5), outside = At(hidden, c, angle, last + 1.5);
            for (const auto& neighbour : {body, inside, outside}) {
                // The best pixel of the band counts for each neighbour separately, so a marker
                // with a light and a dark line can meet one neighbour with each.
                double best = 0;
                for (double r = first; r <= last; r += 0.5)
                    best = std::max(best, Contrast(At(shown, c, angle, r), neighbour));
                // The weakest pairing on any ray decides: 6 against the body, 4 inside and 2
                // outside gives 2, and the test fails.
                lowest = std::min(lowest, best);
            }
        }
        return lowest;
    }
};

TEST_F(MarkerContrastTest, EveryOfferMarkerStandsOutFromEveryTokenAndSquare) {
    Begin();
    Script("tap offlineButton\ntap " + authoring::ModeButtonName(4) + "\nwait 0.5\n");
    auto& scene = *engine().activeScene();
    // The squares by their look: plain, each colour's, the safe stars.
    std::map<std::tuple<int, int, int, bool>, std::vector<engine::GameObject*>> kinds;
    for (const auto& o : scene.objects())
        if (o->tag == "Blocks")
            kinds[{o->appearance.fill.r, o->appearance.fill.g, o->appearance.fill.b, o->name == "Star"}].push_back(
                o.get());
    ASSERT_GE(kinds.size(), 5u);
    std::vector<std::vector<engine::GameObject*>> rounds{{}};  // the first round: every token in its yard
    for (const auto& [kind, squares] : kinds) rounds.push_back(squares);

    const char* colours[] = {"red", "green", "yellow", "blue"};
    for (const auto& squares : rounds) {
        std::vector<engine::GameObject*> tokens;
        std::map<const engine::GameObject*, std::string> standsOn;
        for (int c = 0; c < 4; ++c) {
            auto* token = engine().Find(std::string(colours[c]) + "Player1");
            standsOn[token] = "its yard";
            if (!squares.empty()) {
                const auto* square = squares[static_cast<std::size_t>(c) % squares.size()];
                Move(*token, square->position());
                standsOn[token] = "square " + square->name;
            }
            tokens.push_back(token);
        }
        if (!squares.empty() && squares.size() < 4) tokens.resize(squares.size());  // one token to a square
        engine().RunFrame(0);
        for (auto* t : tokens) engine().Find(t->name + "Border")->SetActive(true);
        const auto shown = Render();
        for (auto* t : tokens) engine().Find(t->name + "Border")->SetActive(false);
        const auto hidden = Render();
        for (auto* t : tokens)
            EXPECT_GE(MarkerContrast(shown.get(), hidden.get(), t->position()), 3.0)
                << t->name << " on " << standsOn[t];
    }
}

}  // namespace
