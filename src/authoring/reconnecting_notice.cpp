/*
 * Builds the hidden pill with its text as a child, and hands it to a component that is given the
 * room session.
 */
#include "reconnecting_notice.h"

#include "from_scenes.h"
#include "scenes/reconnecting_notice.h"

namespace authoring {

void AddReconnectingNotice(engine::Scene& scene, online::RoomSession& rooms, scenes::Rect where, int layer) {
    using namespace palette;
    auto& pill = MakePanel(scene, "reconnectingNotice", where, kPanel, nullptr, layer);
    MakeLabel(scene, "reconnectingText", {where.x, where.y, where.width - 20, where.height}, "Reconnecting…", 30,
              kText, &pill, layer + 1)
        .gameObject()
        .appearance.bold = true;
    pill.SetActive(false);
    // Stands on an object of its own, so hiding the pill leaves the component's object active.
    auto& notice = scene.CreateObject("ReconnectingNotice").AddComponent<scenes::ReconnectingNotice>(rooms);
    notice.shown = &pill;
}

}  // namespace authoring
