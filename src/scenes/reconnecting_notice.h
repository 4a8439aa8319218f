#pragma once

#include "platform/engine/engine.h"

namespace online {
class RoomSession;
}

namespace scenes {

// Shows "Reconnecting…" while the room's log cannot be reached, and asks the session to try
// again when its pause is over.
class ReconnectingNotice : public engine::Component {
public:
    explicit ReconnectingNotice(online::RoomSession& rooms) : rooms_(rooms) {}
    void Start() override { Show(); }
    void Update() override;

    engine::GameObject* shown = nullptr;  // bound when the scene is authored

private:
    void Show();
    online::RoomSession& rooms_;
};

}  // namespace scenes
