/*
 * Closes one turn and opens the next. InitializeDice runs the steps in a fixed order over the
 * shared playerTurn and match_: winners, the last mover's square, captures, then the die, frame
 * and buttons of the new turn. The win check can change whose turn it is and a capture gives it
 * back to the mover, so StartTurn has to come last.
 */
#include "game_manager.h"

#include <algorithm>

#include "player_contact_script.h"
#include "rules/capture.h"
#include "rules/wins.h"
#include "scenes/sound_manager.h"

namespace match {

namespace {
void Play(engine::AudioSource* source) { scenes::SoundManager::Play(source); }
}  // namespace

void GameManager::InitializeDice() {
    // Enabled first, because EndMatch and a computer's turn switch it off again further down.
    diceRollButton->interactable = true;
    for (auto* face : diceFaces) face->SetActive(false);
    const bool ended = DetectWinners();
    // Capture hands currentPlayer to the rules, so the name must be looked up before it.
    LookUpLastMover();
    Capture();
    StartTurn(ended);
}

bool GameManager::shown(Colour c) const { return of(c).winScreen->activeInHierarchy(); }

void GameManager::EndMatch() {
    // A room match leaves the kept journal alone.
    if (journal && !room_) journal->End();
    StartRoutine("GameCompletedRoutine", GameCompletedRoutine());
    diceRollButton->interactable = false;
    if (rules::ModeOf(mode())->computer) computerplace->SetActive(false);
    match_.ended = true;
}

void GameManager::Place(Colour c) {
    // With places {1, 0, 2, 0} two colours are placed, so the next gets 3. A colour already placed
    // would count itself, hence the test of its win screen in DetectWinners.
    const auto placed = std::count_if(match_.places.begin(), match_.places.end(), [](int p) { return p > 0; });
    match_.places[static_cast<std::size_t>(Index(c))] = static_cast<int>(placed) + 1;
}

bool GameManager::DetectWinners() {
    std::array<std::int32_t, 4> inHouse{};
    std::array<bool, 4> won{};
    for (Colour c : kColours) {
        inHouse[static_cast<std::size_t>(Index(c))] = totalInHouse(c);
        // The win screens are read before the effects below show new ones, so the rules judge the
        // match as it stood.
        won[static_cast<std::size_t>(Index(c))] = shown(c);
    }
    const rules::WinCheck check = rules::DetectWinners(mode(), inHouse, won, playerTurn);
    using Kind = rules::WinEffect::Kind;
    for (const rules::WinEffect& effect : check.effects) switch (effect.kind) {
            case Kind::WinSound: Play(scenes::SoundManager::winAudioSource); break;
            case Kind::ShowWinner:
                // Must come before the screen is shown, or the colour would never get its place.
                if (!shown(effect.colour)) Place(effect.colour);
                of(effect.colour).winScreen->SetActive(true);
                break;
            case Kind::RequestVideo: ShowRewardedVideoWin(); break;
            case Kind::EndMatch: EndMatch(); break;
        }
    playerTurn = check.turn;
    return check.ended;
}

void GameManager::LookUpLastMover() {
    const auto& mover = match_.lastMover;
    if (!mover) return;
    currentPlayer = ContactName(mover->colour, mover->token);
    if (mover->colour == Colour::Red || mover->colour == Colour::Yellow)
        engine().log().Info("Current Player = " + currentPlayer);
}

void GameManager::Capture() {
    if (!match_.lastMover) return;
    const Colour mover = match_.lastMover->colour;
    rules::SquareNames squares{};
    for (Colour c : kColours)
        for (int k = 1; k <= kTokensPerColour; ++k)
            squares[static_cast<std::size_t>(Index(c))][static_cast<std::size_t>(k - 1)] = ContactName(c, k);
    for (const rules::TokenRef& t : rules::Captured(mode(), mover, currentPlayer, squares)) {
        Play(scenes::SoundManager::dismissalAudioSource);
        PlaceToken(t.colour, t.token, yardPositionOf(t.colour, t.token));
        // Position, contact name and steps are reset together; a name left behind would still put
        // the token on the captured square at the next check.
        ContactName(t.colour, t.token) = "none";
        steps(t.colour, t.token) = 0;
        // A capture overrides the turn that the win check chose: the mover plays again.
        playerTurn = mover;
    }
}

void GameManager::ShowFrameOf(Colour c) {
    for (Colour o : ColoursInPlay(mode())) of(o).frame->SetActive(o == c);
}

void GameManager::StartTurn(bool matchEnded) {
    const std::int32_t m = mode();
    const rules::Mode* kind = rules::ModeOf(m);
    if (!kind) return;
    if (playerTurn && HasTurns(*playerTurn, m)) {
        const Colour c = *playerTurn;
        if (kind->computer) {
            const bool computer = kind->computer == c;
            credPlace->SetActive(computer);
            cyellowPlace->SetActive(!computer);
            MoveDieTo(computer ? *cRedDicePlace : *cYellowDicePlace);
            if (computer) {
                // After the end of the match the computer does not start a roll, but the die stays
                // locked all the same.
                if (!matchEnded) StartRoutine("diceButton", diceButton());
                diceRollButton->interactable = false;
            }
        } else {
            MoveDieTo(*of(c).dicePlace);
        }
        ShowFrameOf(c);
    }
    // Done even when nobody has the turn. OfferRoll counts lit borders, so one left from the last
    // roll could pass for a new offer.
    for (Colour o : ColoursInPlay(m))
        for (auto& t : of(o).tokens) t.button->interactable = false;
    for (Colour o : ColoursInPlay(m))
        for (auto& t : of(o).tokens) t.border->SetActive(false);
}

}  // namespace match
