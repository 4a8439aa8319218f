/*
 * Registers the clips, then gives the engine a callback for each scene name that runs the matching
 * authoring function with the shared services.
 */
#include "scene_registry.h"

#include "ludo_scene.h"
#include "from_scenes.h"

namespace authoring {

void RegisterScenes(engine::Engine& engine, const SceneServices& services) {
    RegisterClips(engine.clips());
    const std::pair<const char*, void (*)(engine::Scene&, const SceneServices&)> scenes[] = {
        {kStartScene, AuthorStartScene},
        {"MainScene", AuthorMainScene},
        {"LoginScene", AuthorLoginScene},
        {"Ludo", [](engine::Scene& scene, const SceneServices& s) { AuthorLudoScene(scene, s); }},
        {"Withdraw", AuthorWithdrawScene},
        {"SettingsScene", AuthorSettingsScene},
        {"RulesScene", AuthorRulesScene},
        {"LobbyScene", AuthorLobbyScene},
    };
    // The function pointer is copied into the callback because the table is local, while the
    // services are held by reference.
    for (const auto& [name, author] : scenes)
        engine.RegisterScene(name, [author = author, &services](engine::Scene& scene) { author(scene, services); });
}

}  // namespace authoring
