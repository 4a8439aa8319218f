#include "ludo_parts.h"
#include "from_scenes.h"
#include "scenes/main_menu_manager.h"

namespace authoring::match_scene {

using match::Colour;

namespace {
// A walk covers at most six squares: the square it left and the five it passed.
constexpr std::size_t kDots = 6;
constexpr float kDotSize = 18;

// Leaves faint dots where the last token that moved started and on the squares it passed,
// noticed as its step count grows; a capture (a count going back) leaves the trail alone.
class MoveTrail : public engine::Component {
public:
    match::GameManager* gm = nullptr;
    std::array<engine::GameObject*, kDots> dots{};

    void Start() override { Remember(); }

    void Update() override {
        if (gm->countsVersion() == seenVersion_) return;
        seenVersion_ = gm->countsVersion();
        for (Colour c : match::kColours)
            for (int k = 1; k <= match::kTokensPerColour; ++k) {
                const std::int32_t now = gm->stepsOf(c, k);
                std::int32_t& before = Seen(c, k);
                if (now > before && match::HasTurns(c, MainMenuManager::howManyPlayers)) Draw(c, k, before, now);
                before = now;
            }
    }
    // The dots take no taps and touch nothing: the next frame that runs may draw them.
    bool IdleWithoutInput() const override { return true; }

private:
    std::int32_t& Seen(Colour c, int k) {
        return steps_[static_cast<std::size_t>(match::Index(c))][static_cast<std::size_t>(k - 1)];
    }

    void Remember() {
        for (Colour c : match::kColours)
            for (int k = 1; k <= match::kTokensPerColour; ++k) Seen(c, k) = gm->stepsOf(c, k);
    }

    void Draw(Colour c, int k, std::int32_t from, std::int32_t to) {
        const auto& track = gm->of(c).movementBlock;
        auto& points = points_;  // kept between walks: a walk allocates nothing
        points.clear();
        points.push_back(from == 0 ? gm->yardPositionOf(c, k) : track[static_cast<std::size_t>(from - 1)]->position());
        for (std::int32_t s = from + 1; s < to && s <= static_cast<std::int32_t>(track.size()); ++s)
            points.push_back(track[static_cast<std::size_t>(s - 1)]->position());
        // Nearest the token when a count jumped further than one walk goes.
        const std::size_t skip = points.size() > kDots ? points.size() - kDots : 0;
        // Light on the colour's own squares, its rim in the colour on every other square.
        engine::Color fill = Lighter(ColourOf(c));
        fill.a = 200;
        engine::Color rim = ColourOf(c);
        rim.a = 220;
        for (std::size_t i = 0; i < kDots; ++i) {
            const bool used = skip + i < points.size();
            dots[i]->SetActive(used);
            if (!used) continue;
            dots[i]->SetPosition(points[skip + i]);
            dots[i]->appearance.fill = fill;
            dots[i]->appearance.stroke = rim;
        }
    }

    std::array<std::array<std::int32_t, match::kTokensPerColour>, 4> steps_{};
    std::uint64_t seenVersion_ = 0;
    std::vector<engine::Vec3> points_;
};
}  // namespace

void AuthorMoveTrail(engine::Scene& scene, match::GameManager& gm) {
    auto& trail = scene.CreateObject("MoveTrail").AddComponent<MoveTrail>();
    trail.gm = &gm;
    for (std::size_t i = 0; i < kDots; ++i) {
        auto& dot = MakeObject(scene, "trailDot" + std::to_string(i + 1), {0, 0, kDotSize, kDotSize});
        dot.appearance.shape = engine::Shape::Circle;
        dot.appearance.strokeWidth = 3;
        dot.appearance.layer = kMarkLayer + 1;  // over the safe squares' stars
        dot.SetActive(false);
        trail.dots[i] = &dot;
    }
}

}  // namespace authoring::match_scene
