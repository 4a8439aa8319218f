#include "corner_names.h"
#include "ludo_parts.h"
#include "scenes/authoring.h"
#include "scenes/main_menu_manager.h"
#include "scenes/palette.h"

namespace scenes::ludo {

using match::Colour;

namespace {
constexpr double kBannerSeconds = 1.5;
constexpr double kNoteSeconds = 1.5;

// Watches the match as it is shown: a new colour to play brings the banner up, and a die
// that goes back to rest while the roller's tokens all stayed put says the roll moved nothing.
class TurnBanner : public engine::Component {
public:
    match::GameManager* gm = nullptr;
    engine::Label* banner = nullptr;
    engine::GameObject* note = nullptr;

    void Update() override {
        const engine::Scene& scene = gameObject().scene();
        // The die's faces and the win screens stand as they were while no activity changed.
        if (scene.activityVersion() != seenActivity_ || gm->turn() != shownTurn_) {
            seenActivity_ = scene.activityVersion();
            // A change made before frames were passed over counts from the first of them.
            const double noticed = scene.engine().noticeTime();
            WatchTheDie(noticed);
            WatchTheTurn(noticed);
        }
        // The clock adds up frame lengths: a hair's difference is no frame more.
        constexpr double kSlack = 1e-6;
        const double now = scene.engine().time();
        banner->gameObject().SetActive(now + kSlack < bannerUntil_);
        note->SetActive(now + kSlack < noteUntil_);
    }
    // What it shows nothing else reads, and its times count from when a change was there to
    // notice: the next frame that runs may show it.
    bool IdleWithoutInput() const override { return true; }

private:
    std::int32_t StepsOf(Colour c) const {
        std::int32_t sum = 0;
        for (int k = 1; k <= match::kTokensPerColour; ++k) sum += gm->stepsOf(c, k);
        return sum;
    }
    bool FaceShown() const {
        for (const auto* face : gm->diceFaces)
            if (face->activeInHierarchy()) return true;
        return false;
    }
    bool MatchOver() const {
        int winners = 0;
        for (Colour c : match::kColours) winners += gm->of(c).winScreen->activeInHierarchy() ? 1 : 0;
        const std::int32_t mode = MainMenuManager::howManyPlayers;
        const int needed = mode == 3 ? 2 : mode == 4 ? 3 : 1;
        return winners >= needed;
    }

    void WatchTheDie(double now) {
        const bool face = FaceShown();
        if (face && !faceShown_) {
            roller_ = gm->turn();
            rollerSteps_ = roller_ ? StepsOf(*roller_) : 0;
        }
        if (!face && faceShown_ && roller_ && StepsOf(*roller_) == rollerSteps_ && !MatchOver())
            noteUntil_ = now + kNoteSeconds;
        faceShown_ = face;
    }

    void WatchTheTurn(double now) {
        const auto turn = gm->turn();
        if (turn && turn != shownTurn_ && !MatchOver()) {
            const Colour c = *turn;
            banner->text = TurnText(c, MainMenuManager::howManyPlayers);
            banner->gameObject().appearance.stroke = ColourOf(c);
            bannerUntil_ = now + kBannerSeconds;
        }
        shownTurn_ = turn;
    }

    std::uint64_t seenActivity_ = 0;
    std::optional<Colour> shownTurn_;
    bool faceShown_ = false;
    std::optional<Colour> roller_;
    std::int32_t rollerSteps_ = 0;
    double bannerUntil_ = -1;
    double noteUntil_ = -1;
};
}  // namespace

void AuthorTurnBanner(engine::Scene& scene, match::GameManager& gm) {
    using namespace palette;
    auto& watcher = scene.CreateObject("TurnBanner").AddComponent<TurnBanner>();
    watcher.gm = &gm;
    // Below the board, where nothing takes taps: the banner never covers a token or the die.
    auto& banner = MakePanel(scene, "turnBanner", {360, 1190, 400, 80}, kPanel, nullptr, kBannerLayer);
    banner.appearance.cornerRadius = 40;
    banner.appearance.strokeWidth = 6;
    banner.appearance.textSize = 36;
    banner.appearance.bold = true;
    banner.appearance.textColor = kText;
    watcher.banner = &banner.AddComponent<engine::Label>();
    banner.SetActive(false);
    auto& note = MakeLabel(scene, "noMoveText", {360, 1115, 400, 50}, "No move", 32, kLightText, nullptr, kBannerLayer);
    note.gameObject().appearance.bold = true;
    note.gameObject().SetActive(false);
    watcher.note = &note.gameObject();
}

}  // namespace scenes::ludo
