#include "game_manager.h"
#include "scenes/sound_manager.h"

namespace match {

namespace {
constexpr double kEndScreenDelay = 1.0;
}  // namespace

void GameManager::BackMethod() {
    if (engine().BackPressed()) ConfirmScreen->SetActive(true);
}

void GameManager::yesMethod() { LeaveFor("MainScene"); }

void GameManager::noMethod() {
    scenes::SoundManager::Play(scenes::SoundManager::buttonAudioSource);
    ConfirmScreen->SetActive(false);
}

engine::Routine GameManager::GameCompletedRoutine() {
    co_await engine::Wait(kEndScreenDelay);
    MatchCompletedScreen->SetActive(true);
}

// Playing again writes the count too: the next match reads it from the store, and coins
// credited during this one would otherwise be lost.
// Online, playing again means a new room.
void GameManager::yesGameCompleted() { LeaveFor(room_ ? "LobbyScene" : "Ludo"); }

void GameManager::noGameCompleted() { LeaveFor("MainScene"); }

void GameManager::LeaveFor(const std::string& sceneName) {
    scenes::SoundManager::Play(scenes::SoundManager::buttonAudioSource);
    // The room goes on without this device; joining it again by its code comes back to it.
    if (room_) rooms->Leave();
    engine().LoadScene(sceneName);
    WriteCoins();
}

}  // namespace match
