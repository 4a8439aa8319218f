#include "board_layout.h"
#include "corner_names.h"
#include "ludo_parts.h"
#include "online/room_session.h"
#include "from_scenes.h"
#include "scenes/main_menu_manager.h"
#include "rules/mode.h"
#include "scenes/palette.h"

namespace authoring::match_scene {

using match::Colour;

namespace {
// Watches the match as it is shown: the banner names whoever is to play for as long as the
// turn lasts, and a die that goes back to rest while the roller's tokens all stayed put leaves
// its face at the roller's place and a note over the roller's yard, until the next face shows.
class TurnBanner : public engine::Component {
public:
    match::GameManager* gm = nullptr;
    NameTags tags{};
    engine::Label* banner = nullptr;
    engine::Label* note = nullptr;
    engine::GameObject* rolledFace = nullptr;

    void Update() override {
        const engine::Scene& scene = gameObject().scene();
        // The die's faces and the win screens stand as they were while no activity changed.
        if (scene.activityVersion() == seenActivity_ && gm->turn() == shownTurn_) return;
        seenActivity_ = scene.activityVersion();
        WatchTheDie();
        WatchTheTurn();
    }
    // What it shows nothing else reads: the next frame that runs may show it.
    bool IdleWithoutInput() const override { return true; }

private:
    std::int32_t StepsOf(Colour c) const {
        std::int32_t sum = 0;
        for (int k = 1; k <= match::kTokensPerColour; ++k) sum += gm->stepsOf(c, k);
        return sum;
    }
    int FaceShown() const {
        for (std::size_t v = 0; v < gm->diceFaces.size(); ++v)
            if (gm->diceFaces[v]->activeInHierarchy()) return static_cast<int>(v) + 1;
        return 0;
    }
    bool MatchOver() const { return gm->matchEnded() || gm->MatchCompletedScreen->activeInHierarchy(); }
    // The colour played on this device by the one person who holds it.
    std::optional<Colour> YourColour() const {
        if (gm->rooms) {
            const auto seat = gm->rooms->mySeat();
            const auto& seats = gm->rooms->room().seats;
            if (!seat || *seat < 0 || static_cast<std::size_t>(*seat) >= seats.size()) return std::nullopt;
            return match::FromId(seats[static_cast<std::size_t>(*seat)].colour);
        }
        const rules::Mode* mode = rules::ModeOf(MainMenuManager::howManyPlayers);
        return mode ? mode->person() : std::nullopt;
    }

    void WatchTheDie() {
        const int face = FaceShown();
        if (face != 0 && shownFace_ == 0) {
            roller_ = gm->turn();
            rollerSteps_ = roller_ ? StepsOf(*roller_) : 0;
            note->gameObject().SetActive(false);
            rolledFace->SetActive(false);
        }
        if (face == 0 && shownFace_ != 0 && roller_ && StepsOf(*roller_) == rollerSteps_ && !MatchOver())
            ShowNothingMoved(*roller_, shownFace_);
        shownFace_ = face;
    }

    void ShowNothingMoved(Colour c, int value) {
        rolledFace->appearance.variant = value;
        rolledFace->appearance.stroke = ColourOf(c);
        rolledFace->SetPosition(gm->of(c).dicePlace->position());
        rolledFace->SetActive(true);
        note->text = NothingMovedText(value);
        const engine::Vec3 yard = board::CentreOf(board::YardCorner(c));
        note->gameObject().SetPosition({yard.x + 2.5f * board::kSquare, yard.y + 2.5f * board::kSquare, 0});
        note->gameObject().appearance.stroke = ColourOf(c);
        note->gameObject().SetActive(true);
    }

    void WatchTheTurn() {
        const auto turn = gm->turn();
        const bool over = MatchOver();
        if (turn && !over) {
            const Colour c = *turn;
            const std::string& name = tags[static_cast<std::size_t>(match::Index(c))]->text;
            FitBoldLine(*banner, TurnText(name.empty() ? ColourName(c) : name, YourColour() == c));
            banner->gameObject().appearance.stroke = ColourOf(c);
        }
        banner->gameObject().SetActive(turn && !over);
        if (over) {
            note->gameObject().SetActive(false);
            rolledFace->SetActive(false);
        }
        shownTurn_ = turn;
    }

    std::uint64_t seenActivity_ = 0;
    std::optional<Colour> shownTurn_;
    int shownFace_ = 0;
    std::optional<Colour> roller_;
    std::int32_t rollerSteps_ = 0;
};
}  // namespace

void AuthorTurnBanner(engine::Scene& scene, match::GameManager& gm, const NameTags& tags) {
    using namespace palette;
    auto& watcher = scene.CreateObject("TurnBanner").AddComponent<TurnBanner>();
    watcher.gm = &gm;
    watcher.tags = tags;
    // Below the board, where nothing takes taps: the banner never covers a token or the die.
    auto& banner = MakePanel(scene, "turnBanner", {360, 1190, 600, 80}, kPanel, nullptr, kBannerLayer);
    banner.appearance.cornerRadius = 40;
    banner.appearance.strokeWidth = 6;
    banner.appearance.textSize = 36;
    banner.appearance.bold = true;
    banner.appearance.textColor = kText;
    watcher.banner = &banner.AddComponent<engine::Label>();
    banner.SetActive(false);

    // A disc over the inner field of the yard of the colour that rolled. It takes no taps: the
    // tokens beneath are the roller's, and none of them is offered before the next face shows.
    auto& note = MakePanel(scene, "noMoveText", {0, 0, 200, 200}, kPanel, nullptr, kBannerLayer);
    note.appearance.shape = engine::Shape::Circle;
    note.appearance.strokeWidth = 6;
    note.appearance.textSize = 20;
    note.appearance.bold = true;
    note.appearance.textColor = kText;
    watcher.note = &note.AddComponent<engine::Label>();
    note.SetActive(false);

    auto& face = MakeObject(scene, "rolledFace", {0, 0, 72, 72});
    face.appearance.shape = engine::Shape::DieFace;
    face.appearance.strokeWidth = 4;
    face.appearance.layer = kDieLayer + 1;
    face.SetActive(false);
    watcher.rolledFace = &face;
}

}  // namespace authoring::match_scene
