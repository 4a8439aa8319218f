/*
 * Answers the menu's buttons: each plays the click sound, then loads a scene, quits, or shows or
 * hides the online notice. The chosen mode travels to the match in a static field.
 */
#include "main_menu_manager.h"

#include <nlohmann/json.hpp>

#include "online/room_session.h"
#include "sound_manager.h"
#include "words/language.h"

namespace scenes {

// Static so that it survives the change of scene; 0 until a mode or room is chosen.
std::int32_t MainMenuManager::howManyPlayers = 0;

void MainMenuManager::Choose(std::int32_t mode) {
    SoundManager::Play(SoundManager::buttonAudioSource);
    howManyPlayers = mode;
    engine().LoadScene("Ludo");
}

void MainMenuManager::Quit() {
    SoundManager::Play(SoundManager::buttonAudioSource);
    engine().Quit();
}

void MainMenuManager::OnlineMatch() {
    SoundManager::Play(SoundManager::buttonAudioSource);
    std::string why;
    // The server is checked first, so nobody is told to sign in where online play is impossible.
    // An empty reason means the lobby may open.
    if (!rooms || !rooms->available())
        why = "Online matches need a game server,\nand this copy of the game has none.\nPlay here instead: 2, 3 or 4 Players\nor vs Computer.";
    else if (!signedIn())
        why = "Sign in to play online:\ntap Sign in below.";
    if (why.empty()) {
        engine().LoadScene("LobbyScene");
        return;
    }
    onlineMatchText->text = words::Say(why);
    onlineMatchNotice->SetActive(true);
}

void MainMenuManager::okOnlineMatch() {
    SoundManager::Play(SoundManager::buttonAudioSource);
    onlineMatchNotice->SetActive(false);
}

void MainMenuManager::Open(const std::string& scene) {
    SoundManager::Play(SoundManager::buttonAudioSource);
    engine().LoadScene(scene);
}

void MainMenuManager::WriteState(nlohmann::json& out) const { out["howManyPlayers"] = howManyPlayers; }

}  // namespace scenes
