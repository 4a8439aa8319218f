#pragma once

#include "platform/engine/engine.h"

namespace match {

// Puts an object at a position with its children (a token's marker and select button, the
// die's faces and button), which keep their places relative to it.
void MoveWithChildren(engine::GameObject& object, const engine::Vec3& position);

}  // namespace match
