#include "game_manager.h"
#include "placement.h"
#include "scenes/sound_manager.h"

namespace match {

namespace {
constexpr double kSecondsPerSquare = 0.25;
}  // namespace

void GameManager::Movement(Colour c, int k) {
    if (room_ && !room_->playingEvent) {
        SendIntent(k);
        return;
    }
    JournalTap();
    // One walk per colour at a time, and none while the computer is about to pick its own.
    if (walking_[static_cast<std::size_t>(Index(c))] || (c == Colour::Red && computerPause_)) return;
    for (auto& t : of(c).tokens) t.border->SetActive(false);
    for (auto& t : of(c).tokens) t.button->interactable = false;
    StartRoutine(RoutineName(c, k), MoveSteps(c, k));
}

void GameManager::PlaceToken(Colour c, int k, const engine::Vec3& position) {
    MoveWithChildren(*of(c).tokens[static_cast<std::size_t>(k - 1)].object, position);
}

engine::Routine GameManager::MoveSteps(Colour c, int k) {
    const auto& track = of(c).movementBlock;
    const auto n = static_cast<std::int32_t>(track.size());
    const std::int32_t s = token(c, k).steps;
    const std::int32_t d = selectDiceNumAnimation;
    walking_[static_cast<std::size_t>(Index(c))] = true;

    if (playerTurn != c || d > n - s) {
        NoMoveRule(c, k, d);
    } else if (s == 0) {
        if (d == 6) {
            token(c, k).steps = 1;
            playerTurn = c;
            currentPlayerName = Label(c, k);
            PlaceToken(c, k, track.front()->position());
            scenes::SoundManager::Play(scenes::SoundManager::pieceAudioSource);
            co_await engine::Wait(kSecondsPerSquare);
        }
        // A yard token without a six moves nothing and keeps the turn.
    } else {
        const bool intoHouse = d == n - s;
        for (std::int32_t i = 0; i < d; ++i) {
            PlaceToken(c, k, track[static_cast<std::size_t>(s + i)]->position());
            scenes::SoundManager::Play(scenes::SoundManager::pieceAudioSource);
            co_await engine::Wait(kSecondsPerSquare);
            // The house walk keeps the label of the token that moved before.
            if (!intoHouse) currentPlayerName = Label(c, k);
        }
        token(c, k).steps = s + d;
        if (intoHouse) {
            ++totalInHouse(c);
            playerTurn = c;
            of(c).tokens[static_cast<std::size_t>(k - 1)].button->SetEnabled(false);
        } else if (d == 6) {
            playerTurn = c;
        } else if (auto successor = next(c)) {
            playerTurn = successor;
        }
    }
    EndWalk(c);
}

void GameManager::NoMoveRule(Colour c, int k, std::int32_t d) {
    std::int32_t others = 0;
    for (int j = 1; j <= kTokensPerColour; ++j)
        if (j != k) others += token(c, j).steps;
    if (others == 0 && d != 6)
        if (auto n = next(c)) playerTurn = n;
}

void GameManager::EndWalk(Colour c) {
    walking_[static_cast<std::size_t>(Index(c))] = false;
    InitializeDice();
}

}  // namespace match
