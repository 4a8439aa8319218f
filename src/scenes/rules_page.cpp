/*
 * Builds the rules page from a table of sections, placing them from top to bottom. Each section's
 * height comes from its line count in the chosen language, so a changed text needs its counts
 * changed too. The page lies on `layer` and its contents on the layer above.
 */
#include "rules_page.h"

#include "builders.h"
#include "palette.h"
#include "words/language.h"

namespace scenes {

namespace {
struct Section {
    const char* heading;
    const char* text;
    int lines;  // as the page's font wraps it, so the sections stand evenly apart
    int banglaLines;  // as the Bengali face wraps its Bangla
};

constexpr Section kSections[] = {
    {"Moving",
     "Tap the die, then one of your tokens that pulse. It walks as many squares as the die shows, "
     "once round the board and up your own coloured column.",
     4, 3},
    {"Sixes",
     "A token leaves its yard only on a six. A six also gives you another roll. When no token can "
     "move with your roll, the turn passes.",
     3, 2},
    {"Safe stars", "The star squares are safe: no token standing on a star can be sent home.", 2, 2},
    {"Capture",
     "End your walk on a square where an opponent's tokens stand and they go back to their yard. "
     "You roll again.",
     3, 2},
    {"Winning",
     "A token must reach the centre by the exact count, and earns another roll. Bring all four home "
     "to finish. Two players or against the computer: the first to finish wins. Three players: the "
     "match ends when two have finished; four players: when three have.",
     6, 4},
};
}  // namespace

RulesPage MakeRulesPage(engine::Scene& scene, const std::string& prefix, int layer) {
    using namespace palette;
    // Rectangles give the centre and then the size, so this one covers the whole 720 by 1280
    // canvas.
    auto& page = MakePanel(scene, prefix, {360, 640, kCanvasWidth, kCanvasHeight}, kBackground, nullptr, layer);
    page.appearance.cornerRadius = 0;
    MakeLabel(scene, prefix + "Title", {360, 70, 640, 70}, "How to play", 48, kYellow, &page, layer + 1)
        .gameObject()
        .appearance.bold = true;
    float y = 130;
    int n = 1;
    for (const auto& section : kSections) {
        auto& heading = MakeLabel(scene, prefix + "Heading" + std::to_string(n), {360, y + 20, 640, 40},
                                  section.heading, 30, kYellow, &page, layer + 1);
        heading.gameObject().appearance.bold = true;
        heading.gameObject().appearance.textAlign = engine::TextAlign::Left;
        const bool bangla = words::ChosenLanguage() == words::Language::Bangla;
        // The Bengali face's lines stand further apart.
        const float height = bangla ? 35.0f * static_cast<float>(section.banglaLines)
                                    : 31.0f * static_cast<float>(section.lines);
        // In English the first section has 4 lines, so its height is 124: the heading spans 130 to
        // 170, the text is centred at 240 and spans 178 to 302, and the next section starts at
        // 334.
        MakeLabel(scene, prefix + "Text" + std::to_string(n), {360, y + 48 + height / 2, 640, height}, section.text, 25,
                  kLightText, &page, layer + 1)
            .gameObject()
            .appearance.textAlign = engine::TextAlign::Left;
        y += 80 + height;
        ++n;
    }
    // The English sections end with `y` at 1088 and the button's top edge is at 1142, which is the
    // room left for longer rules.
    return {page, MakeButton(scene, prefix + "BackButton", {360, 1190, 300, 96}, "Back", kButton, &page, layer + 1)};
}

}  // namespace scenes
