#pragma once

#include "platform/engine/engine.h"
#include "scenes/builders.h"

namespace online {
class RoomSession;
}

namespace authoring {

// "Reconnecting…" on a pill at `where`, above the scene's other parts, while the room's log
// cannot be reached.
void AddReconnectingNotice(engine::Scene& scene, online::RoomSession& rooms, scenes::Rect where, int layer);

}  // namespace authoring
