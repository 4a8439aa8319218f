#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/engine.h"

namespace ludo::online {
class OnlineClient;
}

namespace scenes {

// What the scenes need from outside the engine, handed to every scene's authoring.
struct SceneServices {
    // The signed-in user's id, or nothing when nobody is signed in.
    std::function<std::optional<std::string>()> currentUserId = [] { return std::nullopt; };
    // The account and database client: embedded or over HTTP, as the settings say.
    ludo::online::OnlineClient* onlineClient = nullptr;
    // The rewarded-video ad service's settings.
    std::string adGameId;
    std::string adPlacement;
};

inline constexpr const char* kStartScene = "StartScene";

void AuthorStartScene(engine::Scene& scene, const SceneServices& services);
void AuthorMainScene(engine::Scene& scene, const SceneServices& services);
void AuthorLoginScene(engine::Scene& scene, const SceneServices& services);
void AuthorWithdrawScene(engine::Scene& scene, const SceneServices& services);

// Registers the five scenes; `services` must outlive the engine's scenes.
void RegisterScenes(engine::Engine& engine, const SceneServices& services);

}  // namespace scenes
