#pragma once

#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"

namespace app {

// What `show` prints of an object: name, active, visible, position, rotation, and its
// text, interactable and enabled where it has them.
nlohmann::json ObjectJson(const engine::GameObject& object);

// What `state` prints: the scene's name and its controller's fields.
nlohmann::json StateJson(const engine::Engine& engine);

}  // namespace app
