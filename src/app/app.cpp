#include "app.h"

namespace app {

App::App(engine::Settings settings) : engine_(std::make_unique<engine::Engine>(std::move(settings))) {
    scenes::RegisterScenes(*engine_, services_);
}

void App::Begin() { engine_->LoadSceneNow(scenes::kStartScene); }

}  // namespace app
