#include "ludo_parts.h"
#include "reconnecting_notice.h"
#include "from_scenes.h"
#include "scenes/palette.h"

namespace authoring::match_scene {

void AuthorRoomParts(engine::Scene& scene, match::GameManager& gm) {
    using namespace palette;
    // Under the turn banner, where nothing takes taps; tall enough for a refusal's two lines.
    gm.onlineStatusText = &MakeLabel(scene, "onlineStatusText", {360, 1250, 680, 60}, "", 24, kLightText, nullptr,
                                     kBannerLayer);
    // Under the question of the end screen, so that it shows with it.
    gm.diceCheckText = &MakeLabel(scene, "diceCheckText", {360, 860, 680, 60}, "", 32, kLightText,
                                  gm.MatchCompletedScreen, kDialogLayer + 2);
    gm.diceCheckText->gameObject().appearance.bold = true;
    // Over the board's middle, where it cannot be missed, under the dialogs.
    if (gm.rooms) AddReconnectingNotice(scene, *gm.rooms, {360, 580, 340, 64}, kDialogLayer - 2);
    AuthorRoomSignals(scene, gm);
}

}  // namespace authoring::match_scene
