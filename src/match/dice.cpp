#include "game_manager.h"
#include "scenes/sound_manager.h"

namespace match {

namespace {
constexpr double kRollSeconds = 0.28;
constexpr double kComputerPause = 0.35;
}  // namespace

void GameManager::DiceRolling() {
    StartRoutine("diceRolling", diceRolling());
    StartRoutine("PlayerNotInitialized", PlayerNotInitialized());
}

engine::Routine GameManager::diceRolling() {
    scenes::SoundManager::Play(scenes::SoundManager::diceAudioSource);
    diceRollButton->interactable = false;
    diceAnimation->SetActive(true);
    co_await engine::Wait(kRollSeconds);
    selectDiceNumAnimation = randomNum->Range(1, 7);
    diceAnimation->SetActive(false);
    for (int face = 1; face <= 6; ++face) diceFaces[face - 1]->SetActive(face == selectDiceNumAnimation);
}

engine::Routine GameManager::diceButton() {
    co_await engine::Wait(kComputerPause);
    diceRollButton->Invoke();
}

void GameManager::MoveDieTo(const engine::GameObject& place) {
    // The rolling die, the faces and the button are children of the die and travel with it.
    const engine::Vec3 from = diceRoll->position;
    for (const auto& o : scene().objects())
        if (o->parent() == diceRoll) {
            o->position.x += place.position.x - from.x;
            o->position.y += place.position.y - from.y;
        }
    diceRoll->position = place.position;
}

}  // namespace match
