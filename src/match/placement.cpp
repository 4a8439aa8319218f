/*
 * Shifts an object's children by its own x and y offset, measured before it moves; they keep their
 * z, the object takes the new one.
 */
#include "placement.h"

namespace match {

void MoveWithChildren(engine::GameObject& object, const engine::Vec3& position) {
    const float dx = position.x - object.position().x;
    const float dy = position.y - object.position().y;
    for (engine::GameObject* child : object.children()) {
        const engine::Vec3& at = child->position();
        child->SetPosition({at.x + dx, at.y + dy, at.z});
    }
    object.SetPosition(position);
}

}  // namespace match
