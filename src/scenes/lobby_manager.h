#pragma once

#include <array>
#include <string>

#include "platform/engine/engine.h"

namespace online {
class RoomSession;
}

namespace scenes {

// The lobby of online matches: creates a room for 2 to 4 players or joins one by its code,
// shows the seats filling with the players' names, and lets the host start the match. The
// match scene loads on every seat once the room's log says it has started.
class LobbyManager : public engine::Component {
public:
    explicit LobbyManager(online::RoomSession& rooms) : rooms_(rooms) {}

    void Start() override { ShowRoom(); }
    void Update() override;
    void WriteState(nlohmann::json& out) const override;

    void CreateRoom(int players);
    // "Play with anyone": the server's queue of rooms of `players` seats the player.
    void PlayWithAnyone(int players);
    void JoinRoom();
    void StartMatch();

    // Bound when the scene is authored.
    engine::Label* statusText = nullptr;
    engine::InputField* codeField = nullptr;
    engine::Label* roomCodeText = nullptr;
    std::array<engine::Label*, 4> seatTexts{};
    engine::Button* startButton = nullptr;
    engine::GameObject* choosePanel = nullptr;  // create and join, until a room is taken up

private:
    void Ask(const char* what);
    void ShowRoom();
    void LookForSeat();
    // Waits for a quick-match answer (used in lobby_manager.cpp only).
    template <class Answer>
    void AwaitQuick(const Answer& answer);
    // A quick-match answer: an error, a seat (the session has taken up its room), or still waiting.
    void TakeQuickAnswer(const std::string* error, bool seated);

    online::RoomSession& rooms_;
    bool asking_ = false;
    // In the quick-match queue: looks again every kQuickLookSeconds of game time.
    bool queued_ = false;
    double lastLook_ = 0;
};

}  // namespace scenes
