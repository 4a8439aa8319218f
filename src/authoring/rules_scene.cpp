/*
 * Shows the rules page as a scene of its own, where the Back button and the back key share one way
 * to the main menu.
 */
#include "scene_registry.h"
#include "from_scenes.h"
#include "scenes/back_key_handler.h"
#include "scenes/rules_page.h"
#include "scenes/sound_manager.h"

namespace authoring {

void AuthorRulesScene(engine::Scene& scene, const SceneServices&) {
    auto& engine = scene.engine();
    auto back = [&engine] {
        SoundManager::Play(SoundManager::buttonAudioSource);
        engine.LoadScene("MainScene");
    };
    // Layer 0 will do, as no dialogs lie beneath it here.
    const auto rules = MakeRulesPage(scene, "rulesPage", 0);
    rules.backButton.AddListener(back);
    rules.page.AddComponent<BackKeyHandler>(back);
    MakeSoundHolder(scene);
}

}  // namespace authoring
