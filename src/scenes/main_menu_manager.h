#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/engine.h"

namespace online {
class RoomSession;
}

namespace scenes {

// The main menu: picks the kind of match and loads it.
class MainMenuManager : public engine::Component {
public:
    void TwoPlayers() { Choose(2); }
    void ThreePlayers() { Choose(3); }
    void FourPlayers() { Choose(4); }
    void ComputerPlayer() { Choose(5); }
    void Quit();
    // Online match: the lobby for a signed-in player of a server; otherwise the notice says why.
    void OnlineMatch();
    void okOnlineMatch();
    // The settings, rules and sign-in screens, with the button sound.
    void Open(const std::string& scene);
    // Continue: the match of the kept journal, in its mode.
    void ContinueMatch(std::int32_t mode) { Choose(mode); }

    void WriteState(nlohmann::json& out) const override;

    // Bound when the scene is authored.
    online::RoomSession* rooms = nullptr;
    std::function<bool()> signedIn = [] { return false; };
    engine::GameObject* onlineMatchNotice = nullptr;
    engine::Label* onlineMatchText = nullptr;

    // 2, 3 or 4 people sharing the device, 5 for one person against the computer;
    // 0 until the menu sets it. Lives for the whole run.
    static std::int32_t howManyPlayers;

private:
    void Choose(std::int32_t mode);
};

}  // namespace scenes
