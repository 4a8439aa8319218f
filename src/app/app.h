#pragma once

#include <memory>

#include "app_settings.h"
#include "platform/engine/engine.h"
#include "platform/online/fault_injecting_client.hpp"
#include "scenes/content/scene_registry.h"

namespace app {

// The assembled game: the engine with every scene registered, and what the scenes need.
class App {
public:
    // Throws std::invalid_argument when the settings name no usable database.
    explicit App(const AppSettings& settings);
    ~App();

    engine::Engine& engine() { return *engine_; }
    // The online client as the scripted mode sees it: real, with failures it may stand in for.
    ludo::online::FaultInjectingClient& online() { return *online_; }
    // Loads the start screen; the loop (window or script) runs from there.
    void Begin();

private:
    scenes::SceneServices services_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<ludo::online::FaultInjectingClient> online_;
};

}  // namespace app
