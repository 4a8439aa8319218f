/*
 * Turns menu presses into scene changes. Choose stores the mode in a static before loading "Ludo",
 * so the value outlives the menu object. OnlineMatch opens the lobby or, when something is
 * lacking, fills in and shows a notice that okOnlineMatch hides again.
 */
#include "main_menu_manager.h"

#include <nlohmann/json.hpp>

#include "online/room_session.h"
#include "sound_manager.h"

namespace scenes {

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
    // The order matters: the pointer is tested before it is used, and a missing server is reported
    // before a missing sign-in, since signing in alone would not help.
    if (!rooms || !rooms->available())
        why = "Online matches are played on a server.\nSet databaseUrl = http://host:port in the settings file.";
    else if (!signedIn())
        why = "Sign in to play online:\nchoose Play Online on the start screen.";
    if (why.empty()) {
        engine().LoadScene("LobbyScene");
        return;
    }
    onlineMatchText->text = why;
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
