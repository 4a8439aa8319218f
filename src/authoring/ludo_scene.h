#pragma once

#include "platform/engine/scene.h"
#include "scene_registry.h"

namespace authoring {

// Authors the match scene "Ludo": the board, the tokens, the die, the screens and the
// match controller that drives them.
// Any service may be left out: without an online client nobody is signed in, without ads
// there are no videos, without a journal the match cannot be continued.
void AuthorLudoScene(engine::Scene& scene, const SceneServices& services = {});

}  // namespace authoring
