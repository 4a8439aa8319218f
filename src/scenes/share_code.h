#pragma once

#include "platform/engine/engine.h"

namespace online {
class RoomSession;
}

namespace scenes {

// The lobby's button that copies the room's code to the platform's clipboard or share sheet,
// for the player to hand to friends; shown while the player has a room.
class ShareCode : public engine::Component {
public:
    explicit ShareCode(const online::RoomSession& rooms) : rooms_(rooms) {}
    void Start() override { Show(); }
    void Update() override { Show(); }
    // The room changes only in the work handed to the main thread, and a frame with such work
    // always runs.
    bool IdleWithoutInput() const override { return true; }

    void Copy();

    // Bound when the scene is authored.
    engine::Button* button = nullptr;
    engine::Label* statusText = nullptr;

private:
    void Show();
    const online::RoomSession& rooms_;
};

}  // namespace scenes
