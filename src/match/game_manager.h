#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour.h"
#include "match_journal.h"
#include "player_contact_script.h"
#include "replay_moves.h"
#include "online/ad_session_report.h"
#include "online/name_greeting.h"
#include "online/room_session.h"
#include "platform/ads/ad_service.h"
#include "platform/engine/engine.h"
#include "platform/online_client/online_client.h"
#include "rules/match_state.h"
#include "rules/mode.h"
#include "rules/offer.h"
#include "rules/strength.h"
#include "rules/wins.h"

namespace match {

// The scene objects of one token, bound when the scene is authored. The marker and the
// select button are children of the token and travel with it.
struct TokenBinding {
    engine::GameObject* object = nullptr;  // redPlayer1 ...
    engine::GameObject* border = nullptr;  // redPlayer1Border ...
    engine::Button* button = nullptr;      // redPlayer1Button, redPLayer3Button, redPlayer4button ...
};

// The scene objects of one colour.
struct ColourBinding {
    std::array<TokenBinding, kTokensPerColour> tokens;
    std::vector<engine::GameObject*> movementBlock;  // redMovementBlock ...: start square to house
    engine::GameObject* winScreen = nullptr;         // redWinScreen ...
    engine::GameObject* frame = nullptr;             // frameRed ...
    engine::GameObject* dicePlace = nullptr;         // redDiceRoll, greenDiceRoll, yellowDiceroll, blueDiceRoll
    engine::GameObject* place = nullptr;             // redPlace ...
};

// The match controller: the whole state of a match and every operation on it.
class GameManager : public engine::Component, public ads::AdListener {
public:
    // Bound when the scene is authored; never rebound.
    std::array<ColourBinding, 4> colours;
    ColourBinding& of(Colour c) { return colours[static_cast<std::size_t>(Index(c))]; }
    const ColourBinding& of(Colour c) const { return colours[static_cast<std::size_t>(Index(c))]; }
    engine::GameObject* diceRoll = nullptr;
    engine::Button* diceRollButton = nullptr;
    engine::GameObject* diceAnimation = nullptr;
    std::array<engine::GameObject*, 6> diceFaces{};  // dice1rollAnimation ... dice6rollAnimation
    engine::GameObject* cRedDicePlace = nullptr;
    engine::GameObject* cYellowDicePlace = nullptr;
    engine::GameObject* credPlace = nullptr;
    engine::GameObject* cyellowPlace = nullptr;
    engine::GameObject* computerplace = nullptr;
    engine::GameObject* ConfirmScreen = nullptr;
    engine::GameObject* MatchCompletedScreen = nullptr;
    // Coins and greeting.
    engine::Label* coinText = nullptr;
    engine::Button* clickAdButton = nullptr;
    engine::GameObject* earnCoinText = nullptr;
    // While the ad button rests after a press: how long until the next video ("Next video in 2:41").
    engine::Label* adCountdownText = nullptr;
    engine::GameObject* withdrawarrow = nullptr;
    engine::GameObject* withdrawbtn = nullptr;
    engine::GameObject* withdrawtext = nullptr;
    engine::GameObject* withdrawDialog = nullptr;
    engine::Label* nameText = nullptr;
    // The account and database client; null in a match that has none.
    online_client::OnlineClient* onlineClient = nullptr;
    // The rewarded-video service; null in a match that has none.
    ads::AdService* ads = nullptr;
    std::string gameId;
    std::string myPlacementId = "rewardedVideo";
    // Where the match's inputs are kept so that it can be continued; null when it keeps none.
    MatchJournal* journal = nullptr;
    // The room of an online match: when it has started, taps become intents sent to its
    // referee and its log drives the match. Null, or no started room: a match on this device.
    online::RoomSession* rooms = nullptr;
    engine::Label* onlineStatusText = nullptr;  // the referee's refusals
    engine::Label* diceCheckText = nullptr;     // on the end screen: whether the dice were fair

    void Start() override;
    void Update() override {
        // The contacts of the frame in which a continued match was shown have been noticed.
        ContactTracker::quiet = false;
        BackMethod();
        if (room_) FollowRoom();
    }
    void OnApplicationQuit() override;
    void OnDestroy() override;
    // Update answers the Back key only, and plays the room's events online.
    bool IdleWithoutInput() const override { return !room_; }
    void WriteState(nlohmann::json& out) const override;
    // The turn clock, the notice of a seat played for, the question and the reactions shown.
    void WriteRoomSignals(nlohmann::json& out) const;

    // The die's button.
    void DiceRolling();

    // The select buttons.
    void RedPlayer1Movement() { Movement(Colour::Red, 1); }
    void RedPlayer2Movement() { Movement(Colour::Red, 2); }
    void RedPlayer3Movement() { Movement(Colour::Red, 3); }
    void RedPlayer4Movement() { Movement(Colour::Red, 4); }
    void GreenPlayer1Movement() { Movement(Colour::Green, 1); }
    void GreenPlayer2Movement() { Movement(Colour::Green, 2); }
    void GreenPlayer3Movement() { Movement(Colour::Green, 3); }
    void GreenPlayer4Movement() { Movement(Colour::Green, 4); }
    void YellowPlayer1Movement() { Movement(Colour::Yellow, 1); }
    void YellowPlayer2Movement() { Movement(Colour::Yellow, 2); }
    void YellowPlayer3Movement() { Movement(Colour::Yellow, 3); }
    void YellowPlayer4Movement() { Movement(Colour::Yellow, 4); }
    void BluePlayer1Movement() { Movement(Colour::Blue, 1); }
    void BluePlayer2Movement() { Movement(Colour::Blue, 2); }
    void BluePlayer3Movement() { Movement(Colour::Blue, 3); }
    void BluePlayer4Movement() { Movement(Colour::Blue, 4); }
    // The handler of token 1 to 4 of a colour, for binding by table.
    void Movement(Colour c, int token);

    // End of every turn and start of the next.
    void InitializeDice();

    // Leaving the match.
    void BackMethod();
    void yesMethod();
    void noMethod();
    void yesGameCompleted();
    void noGameCompleted();

    // Coins: the ad button, the video after a win (only for a signed-in player) and the
    // withdrawal entry with its dialog.
    void ShowRewardedVideo();
    void ShowRewardedVideoWin();
    void WithdrawMethod();
    void okWithdrawMethod();

    // The ad service's notifications; only a finished video changes anything.
    void OnAdStarted(const std::string& placementId) override;
    void OnAdFinished(const std::string& placementId, ads::ShowResult result) override;

    // Read-only views of the match, for what is drawn around it.
    std::optional<Colour> turn() const { return playerTurn; }
    std::int32_t stepsOf(Colour c, int k) const { return steps(c, k); }
    const engine::Vec3& yardPositionOf(Colour c, int k) const {
        return yardPos_[static_cast<std::size_t>(Index(c))][static_cast<std::size_t>(k - 1)];
    }
    bool hasFinished(Colour c) const { return finished(c); }
    bool matchEnded() const { return match_.ended; }
    // The match as the rules see it: the one state the scene shows.
    const rules::MatchState& matchState() const { return match_; }
    // Changes whenever a token's step count or a colour's count of tokens home may have
    // changed: what watches them looks again only then.
    std::uint64_t countsVersion() const { return countsVersion_; }

private:
    friend struct GameManagerTestAccess;

    // Every write goes through this, so each counts as a change.
    std::int32_t& steps(Colour c, int k) {
        ++countsVersion_;
        return match_.steps[static_cast<std::size_t>(Index(c))][static_cast<std::size_t>(k - 1)];
    }
    std::int32_t steps(Colour c, int k) const { return match_.StepsOf({c, k}); }
    std::int32_t totalInHouse(Colour c) const { return match_.InHouse(c); }
    std::int32_t mode() const { return match_.mode; }
    rules::ColourSteps StepsOf(Colour c) const;
    std::int32_t TrackLength(Colour c) const;

    // Scene start: the coin label, the ad service, who is signed in, the withdrawal entry
    // and the greeting by the stored name.
    void StartCoinsAndAccount();
    void SetUpMode();

    // Coins.
    engine::Routine clickAdButtonWait();
    engine::Routine adCountdown(double endsAt);
    void PauseAdButton();
    // Writes the live count to the store and flushes it.
    void WriteCoins();

    // The die.
    engine::Routine diceRolling();
    engine::Routine diceButton();
    void MoveDieTo(const engine::GameObject& place);

    // Offer and computer play.
    engine::Routine PlayerNotInitialized();
    // Offers what the roll lets move, or passes the turn; on the computer's turn, its pick.
    void OfferRoll();
    void Offer(Colour c, int k, bool offered);
    void ComputerPlay(Colour c, std::int32_t d);
    engine::Routine ComputerPicks(Colour c, int k);
    void PassTurn(Colour c);
    // From the player preferences when the match starts: how the computer picks, and whether
    // a person's only movable token moves by itself.
    rules::Strength computerStrength_ = rules::Strength::Easy;
    bool moveOnlyToken_ = false;

    // Walks.
    // "MoveStepsRed1" ... "MoveStepsBlue4": the name a token's walk is started by.
    static std::string_view RoutineName(Colour c, int token);
    engine::Routine MoveSteps(Colour c, int k);
    void PlaceToken(Colour c, int k, const engine::Vec3& position);
    void EndWalk(Colour c);

    // End of turn.
    bool finished(Colour c) const { return rules::Finished(totalInHouse(c)); }
    bool shown(Colour c) const;
    std::optional<Colour> next(Colour c) const { return Successor(c, mode()); }
    void EndMatch();
    bool DetectWinners();  // true when the match has ended
    // The colour takes the next place among the winners.
    void Place(Colour c);
    void LookUpLastMover();
    void Capture();
    void StartTurn(bool matchEnded);
    void ShowFrameOf(Colour c);

    engine::Routine GameCompletedRoutine();

    // The journal: a new match starts one; a continued one replays its moves through the
    // rules and shows where they lead.
    void StartJournal();
    void JournalRoll();
    void JournalMove(int token);
    void ShowMatch(const ReplayedMatch& replayed);
    // No routine of the match's turns is under way.
    bool Settled() const;
    // Loads the scene and writes the live coin count back to the store.
    void LeaveFor(const std::string& sceneName);

    // The online match.
    void StartRoom();
    // Once a frame: plays what the match is ready for, at once when it lags far behind.
    void FollowRoom();
    // A person's tap on the die (token 0) or a token, as an intent to the referee.
    void SendIntent(int token);
    // Plays the room's events as far as the match is ready for them: a roll once the die is
    // ready, a move once its roll has offered the token; each checked against the log. True
    // while there is more to play.
    bool PlayRoomEvents();
    bool PlayReadyRoomEvents();
    enum class Step { Wait, Played, Diverged };
    Step PlayRoomEvent(const online_client::RoomEvent& e);
    Step CheckLastStep();
    // What the match must show once the last played event has run its course.
    std::string CheckAfter(const online_client::RoomEvent& e) const;
    void EndRoomMatch(const online_client::RoomEvent& ended);
    void Rebuild(const std::string& why);
    std::vector<int> OfferedTokens(Colour c) const;
    struct RoomPlay {
        std::uint64_t generation = 0;
        std::size_t played = 0;
        bool playingEvent = false;  // the die or a token is raised for an event, not a person
        std::optional<online_client::RoomEvent> check;  // the last played event, checked once settled
        bool stopped = false;
        std::string diceCheck;
    };
    std::optional<RoomPlay> room_;

    // The match: steps, whose turn, the last mover, the winners' places and the end.
    rules::MatchState match_;
    std::array<std::array<engine::Vec3, kTokensPerColour>, 4> yardPos_{};
    std::uint64_t countsVersion_ = 0;
    // A walk of the colour is under way, or the computer is about to pick: selections wait.
    std::array<bool, 4> walking_{};
    bool computerPause_ = false;

    std::optional<Colour>& playerTurn = match_.turn;  // "none" while empty
    // "RED PLAYER 1" ...: the label of the match's last mover, "none" before the first.
    std::string currentPlayerName() const;
    std::string currentPlayer = "none";
    std::int32_t selectDiceNumAnimation = 0;
    std::int32_t coin = 0;
    std::string coinstring;
    std::optional<engine::Random> randomNum;
    online_client::OnlineClient* auth = nullptr;
    std::optional<online_client::UserProfile> User;
    online::NameGreeting greeting_;
    online::AdSessionReport adSession_;
    // The match goes on after the withdrawal screen: its journal is kept when the scene ends.
    bool keepJournal_ = false;
};

}  // namespace match
