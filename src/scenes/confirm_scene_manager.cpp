/*
 * Runs the start screen, where the player goes online or offline. Start stores the signed-in user,
 * and onlineMode later uses it to choose between the menu and the login scene. The Back key quits.
 */
#include "confirm_scene_manager.h"

#include <nlohmann/json.hpp>

#include "sound_manager.h"

namespace scenes {

void ConfirmSceneManager::Start() {
    // Taken once: a sign-in remembered from an earlier run leads straight to the menu.
    User = currentUser_ ? currentUser_() : std::nullopt;
}

void ConfirmSceneManager::Update() {
    if (engine().BackPressed()) engine().Quit();
}

void ConfirmSceneManager::offlineMode() {
    engine().LoadScene("MainScene");
    SoundManager::Play(SoundManager::buttonAudioSource);
}

void ConfirmSceneManager::onlineMode() {
    // Without a connection the scene stays and only the notice appears, until okButton hides it.
    if (!engine().network().Reachable()) {
        noInternet->SetActive(true);
        return;
    }
    engine().LoadScene(User ? "MainScene" : "LoginScene");
    SoundManager::Play(SoundManager::buttonAudioSource);
}

void ConfirmSceneManager::okButton() {
    noInternet->SetActive(false);
    SoundManager::Play(SoundManager::buttonAudioSource);
}

void ConfirmSceneManager::WriteState(nlohmann::json& out) const {
    out["User"] = User ? nlohmann::json(*User) : nlohmann::json(nullptr);
}

}  // namespace scenes
