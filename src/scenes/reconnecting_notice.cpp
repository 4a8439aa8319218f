/*
 * Polls the room session on each update, then shows the notice only while a room is reconnecting.
 */
#include "reconnecting_notice.h"

#include "online/room_session.h"

namespace scenes {

void ReconnectingNotice::Update() {
    rooms_.Poll();
    Show();
}

void ReconnectingNotice::Show() {
    const bool on = rooms_.inRoom() && rooms_.reconnecting();
    if (shown && shown->activeSelf() != on) shown->SetActive(on);
}

}  // namespace scenes
