#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "match/game_manager.h"
#include "match/player_contact_script.h"
#include "platform/engine/engine.h"
#include "authoring/ludo_scene.h"
#include "scenes/main_menu_manager.h"

namespace match {

// What tests may read and rig of the controller's private state.
struct GameManagerTestAccess {
    static std::int32_t& Steps(GameManager& gm, Colour c, int k) { return gm.steps(c, k); }
    // Counted from the step counts: a token is home when it has walked the whole track.
    static std::int32_t InHouse(const GameManager& gm, Colour c) { return gm.totalInHouse(c); }
    static std::optional<Colour>& Turn(GameManager& gm) { return gm.playerTurn; }
    static std::optional<rules::TokenRef>& LastMover(GameManager& gm) { return gm.match_.lastMover; }
    static std::string CurrentPlayerName(const GameManager& gm) { return gm.currentPlayerName(); }
    static std::string& CurrentPlayer(GameManager& gm) { return gm.currentPlayer; }
    static std::int32_t& Dice(GameManager& gm) { return gm.selectDiceNumAnimation; }
    static std::int32_t& Coin(GameManager& gm) { return gm.coin; }
    static engine::Vec3 YardPos(const GameManager& gm, Colour c, int k) { return gm.yardPositionOf(c, k); }
    static void Place(GameManager& gm, Colour c, int k, const engine::Vec3& p) { gm.PlaceToken(c, k, p); }
};

}  // namespace match

namespace match::testing {

// Short names for the colours, as the scenarios speak of them.
constexpr Colour kRed = Colour::Red;
constexpr Colour kGreen = Colour::Green;
constexpr Colour kYellow = Colour::Yellow;
constexpr Colour kBlue = Colour::Blue;

inline constexpr double kFrame = 1.0 / 30;

// A headless engine with the match scene loaded in a chosen mode, on the virtual clock.
class MatchHarness {
public:
    using Access = GameManagerTestAccess;

    explicit MatchHarness(std::int32_t mode, std::optional<unsigned> seed = std::nullopt,
                          const std::filesystem::path& dataDir = {})
        : dataDir_(dataDir.empty() ? FreshDir() : dataDir), ownsDir_(dataDir.empty()), engine_(Settings(dataDir_)) {
        engine_.log().SetEcho(false);
        if (seed) engine_.SeedRandom(*seed);
        engine_.RegisterScene("Ludo", [](engine::Scene& scene) { authoring::AuthorLudoScene(scene); });
        engine_.RegisterScene("MainScene", [](engine::Scene& s) { s.CreateObject("MainMenu"); });
        scenes::MainMenuManager::howManyPlayers = mode;
        engine_.LoadSceneNow("Ludo");
        Frames(1);
        engine_.TakePlays();
    }
    ~MatchHarness() {
        if (!ownsDir_) return;
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
    MatchHarness(const MatchHarness&) = delete;
    MatchHarness& operator=(const MatchHarness&) = delete;

    engine::Engine& engine() { return engine_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Looked up once a scene: drivers ask for it every frame.
    GameManager& gm() {
        if (gmLoads_ != engine_.sceneLoads()) {
            gm_ = dynamic_cast<GameManager*>(engine_.activeScene()->controller());
            gmLoads_ = engine_.sceneLoads();
        }
        return *gm_;
    }
    bool InMatch() const { return engine_.activeScene() && engine_.activeScene()->name() == "Ludo"; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine_.RunFrame(kFrame);
    }
    // Runs the frames that make up at least `seconds` of virtual time.
    void RunFor(double seconds) { Frames(static_cast<int>(std::ceil(seconds / kFrame - 1e-6))); }

    engine::GameObject& Find(const std::string& name) {
        auto* o = engine_.Find(name);
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    bool Visible(const std::string& name) { return Find(name).activeInHierarchy(); }
    engine::Button& ButtonOf(const std::string& name) { return *Find(name).GetComponent<engine::Button>(); }
    // A person's tap, applied in the next frame.
    void Tap(const std::string& name) {
        engine_.Tap(Find(name));
        Frames(1);
    }

    // Scenario set-up: a token at a step count, standing where that count puts it, with its
    // contact name following in the frame after.
    void SetSteps(Colour c, int k, std::int32_t steps) {
        auto& g = gm();
        Access::Steps(g, c, k) = steps;
        const auto& track = g.of(c).movementBlock;
        const engine::Vec3 p = steps == 0 ? Access::YardPos(g, c, k)
                                          : track[static_cast<std::size_t>(std::min<std::size_t>(
                                                static_cast<std::size_t>(steps), track.size()) - 1)]
                                                ->position();
        Access::Place(g, c, k, p);
        if (steps == 0) ContactName(c, k) = "none";
        if (steps >= static_cast<std::int32_t>(track.size())) {
            g.of(c).tokens[static_cast<std::size_t>(k - 1)].button->SetEnabled(false);
        }
        Frames(1);
        Forget();
    }
    void SetTurn(Colour c) { Access::Turn(gm()) = c; }
    std::int32_t Steps(Colour c, int k) { return Access::Steps(gm(), c, k); }
    std::string Turn() {
        auto t = Access::Turn(gm());
        return t ? std::string(Id(*t)) : "none";
    }

    // Rigs the next roll and taps the die.
    void Roll(int value) {
        engine_.rigged().Push(value);
        Tap("diceRollButton");
    }
    // Rolls and waits for the offer (0.8 s after the roll).
    void RollAndOffer(int value) {
        Roll(value);
        RunFor(0.8);
    }
    std::string TokenButton(Colour c, int k) const {
        const std::string colour(LowerName(c));
        if (k == 3) return colour + "PLayer3Button";
        if (k == 4) return colour + "Player4button";
        return colour + "Player" + std::to_string(k) + "Button";
    }
    std::string TokenName(Colour c, int k) const { return std::string(LowerName(c)) + "Player" + std::to_string(k); }
    bool Offered(Colour c, int k) {
        const auto& t = gm().of(c).tokens[static_cast<std::size_t>(k - 1)];
        return t.border->activeInHierarchy() && t.button->AcceptsTap();
    }
    // Lets a walk of `squares` squares finish: each 0.25 s wait ends on the first frame at
    // or after it, the eighth at 30 frames a second.
    void Walk(int squares) { Frames(8 * squares); }
    // Taps a token and lets its walk of `squares` squares finish.
    void Move(Colour c, int k, int squares) {
        Tap(TokenButton(c, k));
        Walk(squares);
    }

    std::vector<std::string> Plays() { return engine_.TakePlays(); }
    std::size_t Count(const std::vector<std::string>& plays, const std::string& source) {
        return static_cast<std::size_t>(std::count(plays.begin(), plays.end(), source));
    }
    // The turn has started: the die is ready for a person, or the computer's roll is coming.
    bool DieReady() { return gm().diceRollButton->interactable || engine_.activeScene()->IsRoutineRunning("diceButton"); }
    void Forget() {
        engine_.DropPlays();
        engine_.log().DropNew();
    }
    engine::Vec3 SquareOf(Colour c, std::int32_t steps) {
        return gm().of(c).movementBlock[static_cast<std::size_t>(steps - 1)]->position();
    }

private:
    static engine::Settings Settings(const std::filesystem::path& dir) {
        engine::Settings s;
        s.dataDir = dir;
        s.network = false;
        s.flushLogEachLine = false;  // thousands of matches write many lines a second
        return s;
    }
    static std::filesystem::path FreshDir() {
        static std::mt19937_64 names{std::random_device{}()};
        auto dir = std::filesystem::temp_directory_path() / ("ludo-match-" + std::to_string(names()));
        std::filesystem::create_directories(dir);
        return dir;
    }

    std::filesystem::path dataDir_;
    bool ownsDir_;
    engine::Engine engine_;
    GameManager* gm_ = nullptr;
    long gmLoads_ = -1;
};

}  // namespace match::testing
