#include <algorithm>
#include <limits>

#include "corner_names.h"
#include "ludo_parts.h"
#include "from_scenes.h"
#include "scenes/main_menu_manager.h"
#include "scenes/palette.h"

namespace authoring::match_scene {

using match::Colour;

namespace {
constexpr float kCentreX = palette::kCanvasWidth / 2;
// Below the end-of-match question, which stands over the middle of the board.
constexpr float kPlacesTop = 830;
constexpr float kRowHeight = 60;
constexpr float kRowGap = 10;
constexpr float kPlacesPadding = 16;
constexpr float kCoverSize = 150;  // the turn frame's square, inside the gap above the board

// Numbers the colours in the order their fourth token came home; each win screen carries
// its colour's place on a badge that shows with it. When the match ends, every colour in play
// is listed with its place and its player's name clear of the question, and the die's spinning
// corner is covered by its plain place: nothing is left to roll.
class WinPlaces : public engine::Component {
public:
    match::GameManager* gm = nullptr;
    NameTags tags{};
    std::array<engine::Label*, 4> badges{};
    engine::GameObject* places = nullptr;
    std::array<engine::Label*, 4> rows{};
    engine::GameObject* cover = nullptr;
    engine::GameObject* coverPlate = nullptr;

    void Update() override {
        if (gm->countsVersion() != seenVersion_) {
            seenVersion_ = gm->countsVersion();
            NumberTheFinished();
        }
        const bool over = gm->MatchCompletedScreen->activeInHierarchy();
        if (over && !places->activeSelf()) ShowTheEnd();
        if (!over) {
            places->SetActive(false);
            cover->SetActive(false);
        }
    }

    // Read by nothing but the eye: the next frame that runs may show them.
    bool IdleWithoutInput() const override { return true; }

private:
    void NumberTheFinished() {
        // Several at once only in a continued match: they came home in the order of their places.
        std::vector<Colour> newly;
        for (Colour c : match::kColours)
            if (finishOrder_[static_cast<std::size_t>(match::Index(c))] == 0 && gm->hasFinished(c)) newly.push_back(c);
        const auto& places = gm->matchState().places;
        std::stable_sort(newly.begin(), newly.end(), [&places](Colour a, Colour b) {
            const auto rank = [&places](Colour c) {
                const int place = places[static_cast<std::size_t>(match::Index(c))];
                return place == 0 ? std::numeric_limits<int>::max() : place;
            };
            return rank(a) < rank(b);
        });
        for (Colour c : newly) {
            finishOrder_[static_cast<std::size_t>(match::Index(c))] = ++finished_;
            badges[static_cast<std::size_t>(match::Index(c))]->text = PlaceText(finished_);
        }
    }

    // The finished in the order they came home, then the others in turn order.
    std::vector<Colour> Standings() const {
        std::vector<Colour> inPlay;
        for (Colour c : match::kColours)
            if (match::HasTurns(c, MainMenuManager::howManyPlayers)) inPlay.push_back(c);
        std::stable_sort(inPlay.begin(), inPlay.end(), [this](Colour a, Colour b) {
            const auto rank = [this](Colour c) {
                const int order = finishOrder_[static_cast<std::size_t>(match::Index(c))];
                return order == 0 ? std::numeric_limits<int>::max() : order;
            };
            return rank(a) < rank(b);
        });
        return inPlay;
    }

    void ShowTheEnd() {
        const auto standings = Standings();
        const float height = 2 * kPlacesPadding + static_cast<float>(standings.size()) * (kRowHeight + kRowGap) - kRowGap;
        places->size.height = height;
        places->SetPosition({kCentreX, kPlacesTop + height / 2, 0});
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto& row = rows[i]->gameObject();
            row.SetActive(i < standings.size());
            if (i >= standings.size()) continue;
            const Colour c = standings[i];
            const std::string& name = tags[static_cast<std::size_t>(match::Index(c))]->text;
            FitBoldLine(*rows[i], PlaceText(static_cast<int>(i) + 1) + "   " +
                                          (name.empty() ? ColourName(c) : name));
            row.appearance.stroke = ColourOf(c);
            row.SetPosition({kCentreX, kPlacesTop + kPlacesPadding + kRowHeight / 2 +
                                           static_cast<float>(i) * (kRowHeight + kRowGap), 0});
        }
        places->SetActive(true);

        const engine::Vec3 die = gm->diceRoll->position();
        cover->SetPosition(die);
        coverPlate->SetPosition(die);
        const auto turn = gm->turn();
        coverPlate->SetActive(turn.has_value());
        if (turn) coverPlate->appearance.fill = ColourOf(*turn);
        cover->SetActive(true);
    }

    std::array<int, 4> finishOrder_{};
    int finished_ = 0;
    std::uint64_t seenVersion_ = 0;
};
}  // namespace

void AuthorWinPlaces(engine::Scene& scene, match::GameManager& gm, const NameTags& tags) {
    auto& places = scene.CreateObject("WinPlaces").AddComponent<WinPlaces>();
    places.gm = &gm;
    places.tags = tags;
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

    // Above the question's shade, so nothing covers the standings.
    auto& board = MakePanel(scene, "matchPlaces", {kCentreX, kPlacesTop, 560, kRowHeight}, palette::kPanel, nullptr,
                            kDialogLayer + 3);
    for (std::size_t i = 0; i < places.rows.size(); ++i) {
        auto& row = MakePanel(scene, "matchPlace" + std::to_string(i + 1), {kCentreX, kPlacesTop, 520, kRowHeight},
                              palette::kPanel, &board, kDialogLayer + 4);
        row.appearance.cornerRadius = 16;
        row.appearance.strokeWidth = 5;
        row.appearance.textSize = 32;
        row.appearance.bold = true;
        row.appearance.textColor = palette::kText;
        places.rows[i] = &row.AddComponent<engine::Label>();
    }
    board.SetActive(false);
    places.places = &board;

    // Below the shade, over the die and its spinning frame.
    auto& cover = MakePanel(scene, "dieAtRest", {0, 0, kCoverSize, kCoverSize}, palette::kBackground, nullptr,
                            kDialogLayer - 2);
    cover.appearance.cornerRadius = 0;
    cover.SetActive(false);
    places.cover = &cover;
    auto& plate = MakePanel(scene, "dieAtRestPlace", {0, 0, 96, 96}, palette::kPanel, &cover, kDialogLayer - 1);
    plate.appearance.stroke = palette::kPanelEdge;
    plate.appearance.strokeWidth = 3;
    places.coverPlate = &plate;
}

}  // namespace authoring::match_scene
