#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/ui.h"
#include "sdl_fixture.h"

// Bangla as the window draws it: Bengali shaped by HarfBuzz (vowel signs that stand before
// their consonant drawn there, conjuncts joined), and Latin runs beside it in the Latin face.
namespace {

using sdl_testing::PixelAt;

struct Ink {
    std::vector<std::pair<int, int>> points;  // x, y
    std::vector<bool> grid;
    int width = 0, height = 0;
    int left = 1 << 30, right = -1;
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && grid[y * width + x]; }
};

class BengaliTextTest : public sdl_testing::SdlTest {
protected:
    BengaliTextTest() {
        auto& o = scene().CreateObject("sample");
        o.SetPosition({360, 300, 0});
        o.size = {640, 200};
        o.appearance.textSize = 64;
        o.appearance.textColor = {255, 255, 255, 255};
        o.appearance.textAlign = engine::TextAlign::Left;
        label_ = &o.AddComponent<engine::Label>();
    }

    // The pixels that the text inks, left-aligned at the same place every time.
    Ink InkOf(const std::string& text) {
        label_->text = text;
        const auto shown = Render();
        label_->text = " ";
        const auto blank = Render();
        Ink ink;
        ink.width = shown->w;
        ink.height = shown->h;
        ink.grid.assign(static_cast<std::size_t>(ink.width * ink.height), false);
        for (int y = 0; y < shown->h; ++y)
            for (int x = 0; x < shown->w; ++x) {
                const auto a = PixelAt(shown.get(), x, y), b = PixelAt(blank.get(), x, y);
                if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 96) continue;
                ink.points.emplace_back(x, y);
                ink.grid[static_cast<std::size_t>(y * ink.width + x)] = true;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        EXPECT_FALSE(ink.points.empty()) << text << " draws nothing";
        return ink;
    }
    static int Width(const Ink& ink) { return ink.right - ink.left + 1; }

    struct Fit {
        int dx = 0;
        double share = 0;  // of `part`'s ink found in `whole` at the best shift
    };
    // Where `part` stands inside `whole`: the horizontal shift that lays most of its ink on
    // `whole`'s (a few pixels up or down allowed, where faces of other heights share a line).
    static Fit Find(const Ink& part, const Ink& whole, int fromDx, int toDx) {
        Fit best;
        for (int dx = fromDx; dx <= toDx; ++dx)
            for (int dy = -12; dy <= 12; ++dy) {
                std::size_t hits = 0;
                for (const auto& [x, y] : part.points) hits += whole.At(x + dx, y + dy);
                const double share = static_cast<double>(hits) / static_cast<double>(part.points.size());
                if (share > best.share) best = {dx, share};
            }
        return best;
    }

    engine::Label* label_ = nullptr;
};

TEST_F(BengaliTextTest, AVowelSignThatComesAfterItsConsonantInTheTextIsDrawnBeforeIt) {
    // i, e and ai signs are typed after the consonant and written to its left.
    const std::pair<const char*, const char*> cases[] = {{"ক", "কি"}, {"ম", "মে"}, {"ল", "লৈ"}, {"প", "পি"}};
    for (const auto& [consonant, syllable] : cases) {
        const Ink alone = InkOf(consonant);
        const Ink signed_ = InkOf(syllable);
        const Fit fit = Find(alone, signed_, -20, 80);
        EXPECT_GT(fit.share, 0.9) << syllable << ": the consonant is drawn whole";
        // Unshaped, the sign would follow: the consonant would stay where it stands alone.
        EXPECT_GT(fit.dx, 12) << syllable << ": the consonant is pushed right by the sign before it";
        EXPECT_LE(signed_.left, alone.left + 3) << syllable << ": the sign starts the word";
    }
}

TEST_F(BengaliTextTest, ConjunctsAreJoinedNarrowerThanTheirLettersSideBySide) {
    struct Conjunct {
        const char* joined;  // consonant, virama, consonant
        const char* first;
        const char* second;
    };
    const Conjunct cases[] = {{"ক্ষ", "ক", "ষ"}, {"ন্দ", "ন", "দ"}, {"স্ত", "স", "ত"}, {"ক্র", "ক", "র"},
                              {"ম্প", "ম", "প"}};
    for (const auto& c : cases) {
        const int joined = Width(InkOf(c.joined));
        const int apart = Width(InkOf(c.first)) + Width(InkOf(c.second));
        // A zero-width non-joiner after the virama asks for the letters unjoined, the first
        // with its virama showing: what the pair looks like when nothing joins it.
        const int unjoined = Width(InkOf(std::string(c.first) + "্\u200C" + c.second));
        EXPECT_LT(joined, 0.9 * apart) << c.joined << ": " << joined << " pixels against " << apart;
        EXPECT_LT(joined, 0.9 * unjoined) << c.joined << ": " << joined << " pixels against " << unjoined;
    }
}

TEST_F(BengaliTextTest, LatinAndBengaliShareALineEachInItsOwnFace) {
    const Ink latin = InkOf("Rahim");
    const Ink bangla = InkOf("পালা");
    const Ink mixed = InkOf("Rahim পালা");
    const Fit latinFit = Find(latin, mixed, -4, 4);
    EXPECT_GT(latinFit.share, 0.9) << "the Latin letters are the Latin face's, not boxes for missing glyphs";
    const Fit banglaFit = Find(bangla, mixed, 0, 400);
    EXPECT_GT(banglaFit.share, 0.85) << "the Bengali word is the Bengali face's";
    EXPECT_GT(banglaFit.dx, Width(latin)) << "and stands after the Latin one";
    EXPECT_LT(Width(mixed), Width(latin) + Width(bangla) + 64) << "one line, one space between";
}

TEST_F(BengaliTextTest, BanglaWrapsAtSpacesInsideItsBox) {
    label_->gameObject().size = {300, 400};
    const Ink one = InkOf("আপনার");
    const Ink wrapped = InkOf("আপনার পালা আপনার পালা");
    EXPECT_LE(Width(wrapped), 300);
    int top = wrapped.height, bottom = -1;
    for (const auto& [x, y] : wrapped.points) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    int oneTop = one.height, oneBottom = -1;
    for (const auto& [x, y] : one.points) {
        oneTop = std::min(oneTop, y);
        oneBottom = std::max(oneBottom, y);
    }
    EXPECT_GT(bottom - top, 2 * (oneBottom - oneTop)) << "more than one line";
}

}  // namespace
