#pragma once

#include <memory>

#include "platform/engine/engine.h"
#include "scenes/content/scene_registry.h"

namespace app {

// The assembled game: the engine with every scene registered, and what the scenes need.
class App {
public:
    explicit App(engine::Settings settings);
    engine::Engine& engine() { return *engine_; }
    // Loads the start screen; the loop (window or script) runs from there.
    void Begin();

private:
    scenes::SceneServices services_;
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace app
