#pragma once

#include "platform/engine/scene.h"

namespace scenes {

// Authors the match scene "Ludo": the board, the tokens, the die, the screens and the
// match controller that drives them.
void AuthorLudoScene(engine::Scene& scene);

}  // namespace scenes
