/*
 * Carries a turn from the roll to a token's press or on to the next colour. PlayerNotInitialized
 * waits, then either lets the computer choose or lights the tokens the rules allow; PassTurn is
 * the way out when none can move. The steps share `playerTurn`, the rolled
 * `selectDiceNumAnimation` and the tokens' borders and buttons.
 */
#include "game_manager.h"
#include "rules/offer.h"

namespace match {

namespace {
constexpr double kOfferDelay = 0.8;
constexpr double kComputerPause = 0.35;
}  // namespace

rules::ColourSteps GameManager::StepsOf(Colour c) const {
    rules::ColourSteps steps{};
    for (int k = 1; k <= kTokensPerColour; ++k) steps[static_cast<std::size_t>(k - 1)] = token(c, k).steps;
    return steps;
}

std::int32_t GameManager::TrackLength(Colour c) const { return static_cast<std::int32_t>(of(c).movementBlock.size()); }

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
    // Read after the wait, so the turn used is the one standing then; with no turn there is
    // nothing to offer.
    if (!playerTurn) co_return;
    const Colour c = *playerTurn;
    const std::int32_t d = selectDiceNumAnimation;
    if (rules::ComputerPlays(c, mode())) {
        ComputerPlay(c, d);
        co_return;
    }
    const auto offered = rules::Offers(StepsOf(c), d, TrackLength(c));
    for (int k = 1; k <= kTokensPerColour; ++k) Offer(c, k, offered[static_cast<std::size_t>(k - 1)]);
    for (auto& t : of(c).tokens)
        if (t.border->activeInHierarchy()) co_return;
    PassTurn(c);
}

void GameManager::ComputerPlay(Colour c, std::int32_t d) {
    const auto pick = rules::ComputerChoice(StepsOf(c), d, TrackLength(c));
    // With no pick, `k != pick` holds for every token, so all offers are cleared before the turn
    // passes.
    for (int k = 1; k <= kTokensPerColour; ++k)
        if (k != pick) Offer(c, k, false);
    if (pick) StartRoutine("ComputerPicks", ComputerPicks(c, *pick));
    else PassTurn(c);
}

engine::Routine GameManager::ComputerPicks(Colour c, int k) {
    auto& t = of(c).tokens[k - 1];
    t.border->SetActive(true);
    // Movement drops red's presses while this flag is set, so it must be cleared before the button
    // is invoked, or a pick for red would be lost.
    computerPause_ = true;
    co_await engine::Wait(kComputerPause);
    computerPause_ = false;
    t.button->Invoke();
}

}  // namespace match
