/*
 * Offers a way back into a remembered online room from the main menu, taking the place of the
 * caption and the Continue button.
 */
#include "back_to_match_button.h"

#include "from_scenes.h"
#include "online/room_session.h"
#include "scenes/back_to_match.h"

namespace authoring {

void AddBackToMatch(engine::Scene& scene, const SceneServices& services, MainMenuManager& menu,
                    engine::Label& caption) {
    if (!services.rooms) return;
    if (!PlayerPreferences::Load(scene.engine()).room) return;
    auto& back = scene.CreateObject("BackToMatch").AddComponent<scenes::BackToMatch>();
    back.rooms = services.rooms;
    back.notice = menu.onlineMatchNotice;
    back.noticeText = menu.onlineMatchText;
    back.button = &MakeButton(scene, "backToMatchButton", {360, 310, 460, 96}, "Back to the match", palette::kConfirm);
    back.button->AddListener([&back] { back.Rejoin(); });
    caption.gameObject().SetActive(false);
    // Continue is hidden only if it already stands in the scene, so this has to run after that
    // button is made.
    if (auto* resume = scene.Find("continueButton")) resume->SetActive(false);
}

}  // namespace authoring
