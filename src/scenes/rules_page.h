#pragma once

#include <string>

#include "platform/engine/engine.h"

namespace scenes {

struct RulesPage {
    engine::GameObject& page;
    engine::Button& backButton;
};

// The rules of the game on one full page that covers whatever lies beneath it: how to move,
// sixes, safe stars, capture and winning, with a "Back" button. Object names begin with
// `prefix`; the page's root object is named `prefix` itself.
RulesPage MakeRulesPage(engine::Scene& scene, const std::string& prefix, int layer);

}  // namespace scenes
