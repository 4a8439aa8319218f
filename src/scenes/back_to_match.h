#pragma once

#include "platform/engine/engine.h"

namespace online {
class RoomSession;
}

namespace scenes {

// The main menu's way back into the online room kept in the preferences, after a restart or a
// lost connection: joining again answers the player's own seat, and the lobby takes them on
// into the match, which catches up from the room's log. A room that has ended or is gone is
// forgotten and the player is told.
class BackToMatch : public engine::Component {
public:
    void Rejoin();

    // Bound when the scene is authored.
    online::RoomSession* rooms = nullptr;
    engine::Button* button = nullptr;
    engine::GameObject* notice = nullptr;  // the menu's notice, for why the room cannot be had
    engine::Label* noticeText = nullptr;

private:
    void Tell(const std::string& text);
    bool asking_ = false;
};

}  // namespace scenes
