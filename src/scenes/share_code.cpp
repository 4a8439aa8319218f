/*
 * Shows the copy button only while the player is in a room, and on a press copies that room's code
 * and says whether it worked.
 */
#include "share_code.h"

#include "online/room_session.h"
#include "sound_manager.h"
#include "words/language.h"

namespace scenes {

void ShareCode::Show() {
    const bool on = rooms_.inRoom();
    if (button && button->gameObject().activeSelf() != on) button->gameObject().SetActive(on);
}

void ShareCode::Copy() {
    // Outside a room there is no code to copy.
    if (!rooms_.inRoom()) return;
    SoundManager::Play(SoundManager::buttonAudioSource);
    const bool copied = engine().CopyText(rooms_.room().code);
    statusText->text = copied ? words::Say("The code is copied: paste it to your friends.")
                              : words::Say("This device cannot copy: tell your friends the code.");
}

}  // namespace scenes
