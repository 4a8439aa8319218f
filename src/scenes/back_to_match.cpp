#include "back_to_match.h"

#include "online/room_session.h"
#include "player_preferences.h"
#include "sound_manager.h"
#include "words/language.h"

namespace scenes {

namespace {
// Answers after which the kept room cannot be had again: no such room, or its match is over.
bool Gone(int code) { return code == 115 || code == 116 || code == 121 || code == 124; }
}  // namespace

void BackToMatch::Rejoin() {
    if (asking_ || !rooms) return;
    SoundManager::Play(SoundManager::buttonAudioSource);
    const auto prefs = PlayerPreferences::Load(engine());
    if (!prefs.room) {
        button->gameObject().SetActive(false);
        return;
    }
    if (!rooms->available()) {
        // The room stays kept for a copy of the game that has its server again.
        Tell(words::Say("Online matches need a game server,\nand this copy of the game has none.\nPlay here instead: 2, "
                        "3 or 4 Players\nor vs Computer."));
        return;
    }
    asking_ = true;
    button->interactable = false;
    scene().Await(rooms->Join(prefs.room->code), [this](const auto& joined) {
        asking_ = false;
        button->interactable = true;
        // A seat's holder may join again after the end: the room answers, ended.
        if (!joined.failed() && !joined.result().ended) {
            engine().LoadScene("LobbyScene");
            return;
        }
        if (joined.failed()) {
            engine().log().Warning("The kept room cannot be joined again (" + std::to_string(joined.errorCode()) +
                                   "): " + joined.errorMessage());
            if (!Gone(joined.errorCode())) {
                Tell(words::Say("The room cannot be joined: {}", {joined.errorMessage()}));
                return;
            }
        } else {
            rooms->Leave();
        }
        auto kept = PlayerPreferences::Load(engine());
        kept.room.reset();
        kept.Save(engine());
        button->gameObject().SetActive(false);
        Tell(words::Say("That match is over."));
    });
}

void BackToMatch::Tell(const std::string& text) {
    if (!notice || !noticeText) return;
    noticeText->text = text;
    notice->SetActive(true);
}

}  // namespace scenes
