#include "main_menu_manager.h"

#include <nlohmann/json.hpp>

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

void MainMenuManager::Open(const std::string& scene) {
    SoundManager::Play(SoundManager::buttonAudioSource);
    engine().LoadScene(scene);
}

void MainMenuManager::WriteState(nlohmann::json& out) const { out["howManyPlayers"] = howManyPlayers; }

}  // namespace scenes
