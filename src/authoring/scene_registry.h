#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/engine.h"
#include "rules/colour.h"

namespace online_client {
class OnlineClient;
}
namespace ads {
class AdService;
}
namespace match {
class MatchJournal;
}
namespace online {
class RoomSession;
}

namespace authoring {

// What the scenes need from outside the engine, handed to every scene's authoring.
struct SceneServices {
    // The signed-in user's id, or nothing when nobody is signed in.
    std::function<std::optional<std::string>()> currentUserId = [] { return std::nullopt; };
    // The account and database client: embedded or over HTTP, as the settings say.
    online_client::OnlineClient* onlineClient = nullptr;
    // The rewarded-video service the match shows its videos through, and its settings.
    ads::AdService* ads = nullptr;
    std::string adGameId;
    std::string adPlacement;
    // The live match's journal, which the main menu offers to continue; null: none is kept.
    match::MatchJournal* journal = nullptr;
    // The room of an online match, which the lobby and the match share.
    online::RoomSession* rooms = nullptr;
};

inline constexpr const char* kStartScene = "StartScene";
// The start screen's button that leads to the main menu without going online.
inline constexpr const char* kOfflineButton = "offlineButton";

// The main menu's button that starts a match of `mode` (2 to 5); empty for another mode.
std::string ModeButtonName(std::int32_t mode);
// The select button of token 1 to 4 of a colour in the match: "redPlayer1Button" ...
std::string SelectButtonName(rules::Colour c, int token);

void AuthorStartScene(engine::Scene& scene, const SceneServices& services);
void AuthorMainScene(engine::Scene& scene, const SceneServices& services);
void AuthorLoginScene(engine::Scene& scene, const SceneServices& services);
void AuthorWithdrawScene(engine::Scene& scene, const SceneServices& services);
// The settings and rules screens, opened from the main menu.
void AuthorSettingsScene(engine::Scene& scene, const SceneServices& services);
void AuthorRulesScene(engine::Scene& scene, const SceneServices& services);
// The lobby of online matches: create or join a room, the seats filling, start.
void AuthorLobbyScene(engine::Scene& scene, const SceneServices& services);

// Registers every scene; `services` must outlive the engine's scenes.
void RegisterScenes(engine::Engine& engine, const SceneServices& services);

}  // namespace authoring
