/*
 * Moves a token along its colour's track, one square at a time. Movement either passes the tap on
 * as an intent or journals it and starts MoveSteps as a routine. MoveSteps has the whole walk
 * decided before the token moves, places it square by square, then stores the new step count and
 * turn. The walking_ flag it sets blocks a second walk of the same colour until EndWalk clears it
 * and readies the dice.
 */
#include "game_manager.h"
#include "placement.h"
#include "rules/walk.h"
#include "scenes/sound_manager.h"

namespace match {

namespace {
constexpr double kSecondsPerSquare = 0.25;
}  // namespace

void GameManager::Movement(Colour c, int k) {
    // With a room, a tap moves nothing here; only while the room is playing an event does the call
    // go on to walk the token.
    if (room_ && !room_->playingEvent) {
        SendIntent(k);
        return;
    }
    // One walk per colour at a time, and none while the computer is about to pick its own.
    if (walking_[static_cast<std::size_t>(Index(c))] || (c == Colour::Red && computerPause_)) return;
    JournalMove(k);
    for (auto& t : of(c).tokens) t.border->SetActive(false);
    for (auto& t : of(c).tokens) t.button->interactable = false;
    StartRoutine(RoutineName(c, k), MoveSteps(c, k));
}

void GameManager::PlaceToken(Colour c, int k, const engine::Vec3& position) {
    // k counts from 1 and the token array from 0.
    MoveWithChildren(*of(c).tokens[static_cast<std::size_t>(k - 1)].object, position);
}

engine::Routine GameManager::MoveSteps(Colour c, int k) {
    using Kind = rules::Walk::Kind;
    const auto& track = of(c).movementBlock;
    const rules::Walk walk = rules::DecideWalk(mode(), playerTurn, c, k, StepsOf(c), selectDiceNumAnimation,
                                               TrackLength(c));
    walking_[static_cast<std::size_t>(Index(c))] = true;

    // A yard exit stores its steps, turn and last mover before the first pause; the other kinds
    // store their steps once the path is walked.
    if (walk.kind == Kind::YardExit) {
        steps(c, k) = walk.stepsAfter;
        playerTurn = walk.nextTurn;
        match_.lastMover = rules::TokenRef{c, k};
    }
    // Each placement shows at once; the square's contact is noticed within the pause after it.
    for (const std::int32_t steps : walk.Path()) {
        // Step counts start at 1, so a token with 1 step stands on track[0].
        PlaceToken(c, k, track[static_cast<std::size_t>(steps - 1)]->position());
        scenes::SoundManager::Play(scenes::SoundManager::pieceAudioSource);
        co_await engine::Wait(kSecondsPerSquare);
        if (walk.kind == Kind::Track) match_.lastMover = rules::TokenRef{c, k};
    }
    if (walk.kind == Kind::Track || walk.kind == Kind::House) steps(c, k) = walk.stepsAfter;
    if (walk.kind == Kind::House) {
        of(c).tokens[static_cast<std::size_t>(k - 1)].button->SetEnabled(false);
    }
    // Here a nextTurn that tests false leaves playerTurn alone, while a yard exit assigns it
    // unconditionally. An empty path also ends up here, so EndWalk still runs.
    if (walk.kind != Kind::YardExit && walk.nextTurn) playerTurn = walk.nextTurn;
    EndWalk(c);
}

void GameManager::EndWalk(Colour c) {
    walking_[static_cast<std::size_t>(Index(c))] = false;
    InitializeDice();
}

}  // namespace match
