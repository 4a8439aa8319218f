/*
 * Rolls the die. In a room, a press made while no event is being played just sends an intent;
 * otherwise two routines start, one of which spins the die, draws a number and shows its face. The
 * computer presses the same button after a short pause.
 */
#include "game_manager.h"
#include "placement.h"
#include "scenes/sound_manager.h"

namespace match {

namespace {
constexpr double kRollSeconds = 0.28;
constexpr double kComputerPause = 0.35;
}  // namespace

void GameManager::DiceRolling() {
    if (room_ && !room_->playingEvent) {
        SendIntent(0);
        return;
    }
    StartRoutine("diceRolling", diceRolling());
    StartRoutine("PlayerNotInitialized", PlayerNotInitialized());
}

engine::Routine GameManager::diceRolling() {
    scenes::SoundManager::Play(scenes::SoundManager::diceAudioSource);
    diceRollButton->interactable = false;
    diceAnimation->SetActive(true);
    co_await engine::Wait(kRollSeconds);
    // The upper bound is left out, so this draws 1 to 6; a 4 then shows diceFaces[3] below.
    selectDiceNumAnimation = randomNum->Range(1, 7);
    JournalRoll();
    diceAnimation->SetActive(false);
    for (int face = 1; face <= 6; ++face) diceFaces[face - 1]->SetActive(face == selectDiceNumAnimation);
}

engine::Routine GameManager::diceButton() {
    co_await engine::Wait(kComputerPause);
    diceRollButton->Invoke();
}

void GameManager::MoveDieTo(const engine::GameObject& place) { MoveWithChildren(*diceRoll, place.position()); }

}  // namespace match
