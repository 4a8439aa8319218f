#pragma once

#include "platform/engine/scene.h"

namespace ludo::online {
class OnlineClient;
}
namespace ads {
class AdService;
}
namespace match {
class MatchJournal;
}

namespace scenes {

// Authors the match scene "Ludo": the board, the tokens, the die, the screens and the
// match controller that drives them.
// `online` may be null: the match then knows nobody signed in; `ads` may be null: no videos;
// `journal` may be null: the match keeps no journal and cannot be continued.
void AuthorLudoScene(engine::Scene& scene, ::ludo::online::OnlineClient* online = nullptr,
                     ::ads::AdService* ads = nullptr, ::match::MatchJournal* journal = nullptr);

}  // namespace scenes
