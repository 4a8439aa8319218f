#include "placement.h"

namespace match {

void MoveWithChildren(engine::GameObject& object, const engine::Vec3& position) {
    const float dx = position.x - object.position().x;
    const float dy = position.y - object.position().y;
    for (const auto& o : object.scene().objects())
        if (o->parent() == &object) {
            const engine::Vec3& at = o->position();
            o->SetPosition({at.x + dx, at.y + dy, at.z});
        }
    object.SetPosition(position);
}

}  // namespace match
