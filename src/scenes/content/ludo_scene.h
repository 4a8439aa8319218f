#pragma once

#include <string>

#include "platform/engine/scene.h"

namespace ludo::online {
class OnlineClient;
}

namespace scenes {

// Authors the match scene "Ludo": the board, the tokens, the die, the screens and the
// match controller that drives them.
// `online` may be null: the match then knows nobody signed in.
void AuthorLudoScene(engine::Scene& scene, ::ludo::online::OnlineClient* online = nullptr, std::string adGameId = {});

}  // namespace scenes
