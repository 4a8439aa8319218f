#include "ludo_parts.h"
#include "from_scenes.h"
#include "scenes/back_key_handler.h"
#include "scenes/palette.h"
#include "scenes/rules_page.h"
#include "scenes/sound_manager.h"

namespace authoring::match_scene {

// The rules open over the leave question inside the match scene, so the match stands
// behind them untouched; their Back (button or key) returns to the question.
void AuthorMatchRules(engine::Scene& scene, match::GameManager& gm) {
    const auto rules = MakeRulesPage(scene, "rulesPanel", kDialogLayer + 10);
    engine::GameObject* page = &rules.page;
    auto close = [page] {
        SoundManager::Play(SoundManager::buttonAudioSource);
        page->SetActive(false);
    };
    rules.backButton.AddListener(close);
    page->AddComponent<BackKeyHandler>(close);
    page->SetActive(false);
    auto& open = MakeButton(scene, "ConfirmScreenRulesButton", {360, 900, 300, 96}, "Rules", palette::kPanel,
                            gm.ConfirmScreen, kDialogLayer + 2);
    open.AddListener([page] {
        SoundManager::Play(SoundManager::buttonAudioSource);
        page->SetActive(true);
    });
}

}  // namespace authoring::match_scene
