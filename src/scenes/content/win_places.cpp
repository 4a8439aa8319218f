#include "corner_names.h"
#include "ludo_parts.h"
#include "scenes/authoring.h"
#include "scenes/palette.h"

namespace scenes::ludo {

using match::Colour;

namespace {
// Numbers the colours in the order their fourth token came home; each win screen carries
// its colour's place on a badge that shows with it.
class WinPlaces : public engine::Component {
public:
    match::GameManager* gm = nullptr;
    std::array<engine::Label*, 4> badges{};

    void Update() override {
        if (gm->countsVersion() == seenVersion_) return;
        seenVersion_ = gm->countsVersion();
        for (Colour c : match::kColours) {
            auto& order = finishOrder_[static_cast<std::size_t>(match::Index(c))];
            if (order != 0 || !gm->hasFinished(c)) continue;
            order = ++finished_;
            badges[static_cast<std::size_t>(match::Index(c))]->text = PlaceText(order);
        }
    }

    // A badge is read by nothing but the eye: the next frame that runs may number it.
    bool IdleWithoutInput() const override { return true; }

private:
    std::array<int, 4> finishOrder_{};
    int finished_ = 0;
    std::uint64_t seenVersion_ = 0;
};
}  // namespace

void AuthorWinPlaces(engine::Scene& scene, match::GameManager& gm) {
    auto& places = scene.CreateObject("WinPlaces").AddComponent<WinPlaces>();
    places.gm = &gm;
    for (Colour c : match::kColours) {
        auto* screen = gm.of(c).winScreen;
        const engine::Vec3 p = screen->position();
        // Astride the screen's top edge, so the "WINNER!" text stays clear.
        auto& badge = MakePanel(scene, std::string(match::LowerName(c)) + "WinPlace", {p.x, p.y - 60, 110, 52},
                                palette::kPanelEdge, screen, kWinLayer + 1);
        badge.appearance.cornerRadius = 26;
        badge.appearance.stroke = ColourOf(c);
        badge.appearance.strokeWidth = 4;
        badge.appearance.textSize = 32;
        badge.appearance.bold = true;
        badge.appearance.textColor = palette::kLightText;
        places.badges[static_cast<std::size_t>(match::Index(c))] = &badge.AddComponent<engine::Label>();
    }
}

}  // namespace scenes::ludo
