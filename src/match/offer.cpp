#include "game_manager.h"

namespace match {

namespace {
constexpr double kOfferDelay = 0.8;
constexpr double kComputerPause = 0.35;
// The computer's rules count a 57-square red track.
constexpr std::int32_t kComputerFinished = 57;
}  // namespace

bool GameManager::MayMove(Colour c, int k, std::int32_t d) const {
    const auto n = static_cast<std::int32_t>(of(c).movementBlock.size());
    const std::int32_t s = token(c, k).steps;
    if (s >= 1 && s < n) return d <= n - s;
    return s == 0 && d == 6;
}

void GameManager::Offer(Colour c, int k, bool offered) {
    auto& t = of(c).tokens[k - 1];
    t.border->SetActive(offered);
    t.button->interactable = offered;
}

void GameManager::PassTurn(Colour c) {
    for (auto& t : of(c).tokens) t.button->interactable = false;
    if (auto n = next(c)) playerTurn = n;
    InitializeDice();
}

engine::Routine GameManager::PlayerNotInitialized() {
    co_await engine::Wait(kOfferDelay);
    if (!playerTurn) co_return;
    const Colour c = *playerTurn;
    const std::int32_t d = selectDiceNumAnimation;
    if (c == Colour::Red && mode() == kComputerMode) {
        ComputerPlay(d);
        co_return;
    }
    for (int k = 1; k <= kTokensPerColour; ++k) Offer(c, k, MayMove(c, k, d));
    for (auto& t : of(c).tokens)
        if (t.border->activeInHierarchy()) co_return;
    PassTurn(c);
}

void GameManager::ComputerPlay(std::int32_t d) {
    constexpr Colour red = Colour::Red;
    for (int k = 1; k <= kTokensPerColour; ++k) {
        if (token(red, k).steps >= 1 && MayMove(red, k, d)) {
            StartRoutine("ComputerPicks", ComputerPicks(k));
            return;
        }
        Offer(red, k, false);
    }
    if (d == 6) {
        for (int k = 1; k <= kTokensPerColour; ++k) {
            if (token(red, k).steps != 0) continue;
            bool lowerOnTrack = false;
            bool lowerAllFinished = true;
            for (int j = 1; j < k; ++j) {
                const std::int32_t s = token(red, j).steps;
                lowerOnTrack = lowerOnTrack || (s >= 1 && s < kComputerFinished);
                lowerAllFinished = lowerAllFinished && s == kComputerFinished;
            }
            if (lowerOnTrack) {
                Offer(red, k, false);
                continue;
            }
            if (lowerAllFinished) {
                StartRoutine("ComputerPicks", ComputerPicks(k));
                return;
            }
        }
    }
    PassTurn(red);
}

engine::Routine GameManager::ComputerPicks(int k) {
    auto& t = of(Colour::Red).tokens[k - 1];
    t.border->SetActive(true);
    computerPause_ = true;
    co_await engine::Wait(kComputerPause);
    computerPause_ = false;
    t.button->Invoke();
}

}  // namespace match
