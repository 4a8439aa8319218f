#include "placement.h"

namespace match {

void MoveWithChildren(engine::GameObject& object, const engine::Vec3& position) {
    const float dx = position.x - object.position.x;
    const float dy = position.y - object.position.y;
    for (const auto& o : object.scene().objects())
        if (o->parent() == &object) {
            o->position.x += dx;
            o->position.y += dy;
        }
    object.position = position;
}

}  // namespace match
