#include "game_manager.h"
#include "scenes/sound_manager.h"

namespace match {

namespace {
constexpr double kEndScreenDelay = 1.0;
}  // namespace

void GameManager::BackMethod() {
    if (engine().BackPressed()) ConfirmScreen->SetActive(true);
}

void GameManager::yesMethod() { LeaveForMainMenu(); }

void GameManager::noMethod() {
    scenes::SoundManager::Play(scenes::SoundManager::buttonAudioSource);
    ConfirmScreen->SetActive(false);
}

engine::Routine GameManager::GameCompletedRoutine() {
    co_await engine::Wait(kEndScreenDelay);
    MatchCompletedScreen->SetActive(true);
}

void GameManager::yesGameCompleted() {
    scenes::SoundManager::Play(scenes::SoundManager::buttonAudioSource);
    engine().LoadScene("Ludo");
}

void GameManager::noGameCompleted() { LeaveForMainMenu(); }

void GameManager::LeaveForMainMenu() {
    scenes::SoundManager::Play(scenes::SoundManager::buttonAudioSource);
    engine().LoadScene("MainScene");
    engine().store().SetInt("coin", coin);
    engine().store().Save();
}

}  // namespace match
