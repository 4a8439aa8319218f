#pragma once

#include "scene_registry.h"

namespace scenes {
class MainMenuManager;
}

namespace authoring {

// "Back to the match" in the caption's place while the preferences keep an online room; it
// stands before Continue, whose local match waits until the room is over.
void AddBackToMatch(engine::Scene& scene, const SceneServices& services, scenes::MainMenuManager& menu,
                    engine::Label& caption);

}  // namespace authoring
