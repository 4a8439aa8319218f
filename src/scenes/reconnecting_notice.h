#pragma once

#include "platform/engine/engine.h"

namespace online {
class RoomSession;
}

namespace scenes {

// Shows "Reconnecting…" while the room's log cannot be reached and the session asks again.
class ReconnectingNotice : public engine::Component {
public:
    explicit ReconnectingNotice(const online::RoomSession& rooms) : rooms_(rooms) {}
    void Start() override { Show(); }
    void Update() override { Show(); }
    // The session changes only in the work handed to the main thread, and a frame with such
    // work always runs.
    bool IdleWithoutInput() const override { return true; }

    engine::GameObject* shown = nullptr;  // bound when the scene is authored

private:
    void Show();
    const online::RoomSession& rooms_;
};

}  // namespace scenes
