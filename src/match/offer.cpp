/*
 * Turns the rolled face into a choice of token. After a short wait, a person's playable tokens are
 * lit and made clickable, while a colour the computer plays gets one pick, which is clicked for it
 * after a pause. When no token can be offered or picked, PassTurn moves playerTurn on and
 * InitializeDice opens the next turn.
 */
#include "game_manager.h"
#include "rules/offer.h"

namespace match {

namespace {
constexpr double kOfferDelay = 0.8;
constexpr double kComputerPause = 0.35;
}  // namespace

rules::ColourSteps GameManager::StepsOf(Colour c) const {
    return match_.steps[static_cast<std::size_t>(Index(c))];
}

std::int32_t GameManager::TrackLength(Colour c) const { return static_cast<std::int32_t>(of(c).movementBlock.size()); }

// `k` counts from 1 and the array from 0. Border and button go together, because OfferRoll judges
// what is offered by the border alone.
void GameManager::Offer(Colour c, int k, bool offered) {
    auto& t = of(c).tokens[k - 1];
    t.border->SetActive(offered);
    t.button->interactable = offered;
}

// playerTurn has to move on before InitializeDice, which works from it. When next(c) gives
// nothing, playerTurn stays as it was.
void GameManager::PassTurn(Colour c) {
    for (auto& t : of(c).tokens) t.button->interactable = false;
    if (auto n = next(c)) playerTurn = n;
    InitializeDice();
}

engine::Routine GameManager::PlayerNotInitialized() {
    co_await engine::Wait(kOfferDelay);
    OfferRoll();
}

void GameManager::OfferRoll() {
    if (!playerTurn) return;
    const Colour c = *playerTurn;
    const std::int32_t d = selectDiceNumAnimation;
    if (rules::ComputerPlays(c, mode())) {
        ComputerPlay(c, d);
        return;
    }
    const auto offered = rules::Offers(StepsOf(c), d, TrackLength(c));
    for (int k = 1; k <= kTokensPerColour; ++k) Offer(c, k, offered[static_cast<std::size_t>(k - 1)]);
    int shown = 0;
    for (auto& t : of(c).tokens) shown += t.border->activeInHierarchy() ? 1 : 0;
    if (shown == 0) {
        PassTurn(c);
        return;
    }
    // Online, the referee's log moves every seat's tokens; a click here would be an intent.
    if (!moveOnlyToken_ || room_ || shown != 1) return;
    // The same click a tap on the token would make.
    for (auto& t : of(c).tokens)
        if (t.border->activeInHierarchy()) t.button->Invoke();
}

void GameManager::ComputerPlay(Colour c, std::int32_t d) {
    // The hard pick weighs the board of the rules, whose tracks are all of the full length.
    const bool hard = computerStrength_ == rules::Strength::Hard && TrackLength(c) == rules::kTrackLength;
    const auto pick = hard ? rules::HardChoice(matchState(), d) : rules::ComputerChoice(StepsOf(c), d, TrackLength(c));
    // Without a pick, no `k` equals the empty optional, so the offer of each token is withdrawn
    // before the turn passes.
    for (int k = 1; k <= kTokensPerColour; ++k)
        if (k != pick) Offer(c, k, false);
    if (pick) StartRoutine("ComputerPicks", ComputerPicks(c, *pick));
    else PassTurn(c);
}

engine::Routine GameManager::ComputerPicks(Colour c, int k) {
    auto& t = of(c).tokens[k - 1];
    t.border->SetActive(true);
    computerPause_ = true;
    co_await engine::Wait(kComputerPause);
    // Cleared before the click, so that the click's handler no longer finds the pause set.
    computerPause_ = false;
    t.button->Invoke();
}

}  // namespace match
