#include <algorithm>

#include "game_manager.h"
#include "player_contact_script.h"
#include "scenes/sound_manager.h"

namespace match {

namespace {
void Play(engine::AudioSource* source) { scenes::SoundManager::Play(source); }
}  // namespace

void GameManager::InitializeDice() {
    diceRollButton->interactable = true;
    for (auto* face : diceFaces) face->SetActive(false);
    const bool ended = DetectWinners();
    LookUpLastMover();
    Capture();
    StartTurn(ended);
}

int GameManager::FinishedBesides(std::initializer_list<Colour> except) const {
    int count = 0;
    for (Colour o : kColours)
        if (std::find(except.begin(), except.end(), o) == except.end() && finished(o)) ++count;
    return count;
}

bool GameManager::shown(Colour c) const { return of(c).winScreen->activeInHierarchy(); }

void GameManager::Announce(Colour c) {
    if (!shown(c)) Play(scenes::SoundManager::winAudioSource);
    of(c).winScreen->SetActive(true);
    ShowRewardedVideoWin();
}

void GameManager::EndMatch() {
    if (journal && !room_) journal->End();
    StartRoutine("GameCompletedRoutine", GameCompletedRoutine());
    diceRollButton->interactable = false;
}

bool GameManager::DetectWinners() {
    switch (mode()) {
        case 2:
        case kComputerMode: return DetectTwoColourWinner();
        case 3: return DetectThreeColourWinners();
        case 4: return DetectFourColourWinners();
        default: return false;
    }
}

bool GameManager::DetectTwoColourWinner() {
    for (Colour c : {Colour::Red, Colour::Yellow}) {
        const Colour other = c == Colour::Red ? Colour::Yellow : Colour::Red;
        if (!finished(c) || finished(other) || playerTurn != c) continue;
        Play(scenes::SoundManager::winAudioSource);
        of(c).winScreen->SetActive(true);
        EndMatch();
        if (mode() == kComputerMode) computerplace->SetActive(false);
        ShowRewardedVideoWin();
        return true;
    }
    return false;
}

bool GameManager::DetectThreeColourWinners() {
    constexpr std::array<Colour, 3> order{Colour::Red, Colour::Green, Colour::Yellow};
    for (Colour c : order)
        if (finished(c) && FinishedBesides({c}) == 0 && playerTurn == c) {
            Announce(c);
            playerTurn = next(c);
        }
    constexpr std::array<std::array<Colour, 3>, 3> pairs{{
        {Colour::Green, Colour::Red, Colour::Yellow},
        {Colour::Yellow, Colour::Green, Colour::Red},
        {Colour::Red, Colour::Yellow, Colour::Green},
    }};
    for (const auto& [a, b, third] : pairs) {
        if (!finished(a) || !finished(b) || finished(third)) continue;
        for (Colour w : {a, b})
            if (!shown(w)) Play(scenes::SoundManager::winAudioSource);
        of(a).winScreen->SetActive(true);
        of(b).winScreen->SetActive(true);
        ShowRewardedVideoWin();
        EndMatch();
        return true;
    }
    return false;
}

bool GameManager::DetectFourColourWinners() {
    for (Colour c : kColours)
        if (finished(c) && FinishedBesides({c}) == 0 && playerTurn == c) {
            Announce(c);
            playerTurn = next(c);
        }
    for (Colour f : kColours) {
        if (!shown(f)) continue;
        for (Colour c : kColours)
            if (c != f && finished(c) && FinishedBesides({c, f}) == 0 && playerTurn == c) {
                Announce(c);
                playerTurn = next(c) == f ? next(f) : next(c);
            }
    }
    for (Colour f1 : kColours)
        for (Colour f2 : kColours) {
            if (Index(f2) <= Index(f1) || !shown(f1) || !shown(f2)) continue;
            for (Colour c : kColours)
                if (c != f1 && c != f2 && finished(c) && FinishedBesides({c, f1, f2}) == 0 && playerTurn == c) {
                    Announce(c);
                    EndMatch();
                    return true;
                }
        }
    return false;
}

void GameManager::LookUpLastMover() {
    const auto colour = ColourOfLabel(currentPlayerName);
    if (!colour) return;
    for (int k = 1; k <= kTokensPerColour; ++k)
        if (currentPlayerName == Label(*colour, k)) {
            currentPlayer = ContactName(*colour, k);
            if (*colour == Colour::Red || *colour == Colour::Yellow)
                engine().log().Info("Current Player = " + currentPlayer);
        }
}

void GameManager::Capture() {
    if (currentPlayerName == "none") return;
    const auto mover = ColourOfLabel(currentPlayerName);
    // A mover back in its yard stands on no square and shares none.
    if (!mover || currentPlayer == "none" || currentPlayer == "Star") return;
    for (Colour o : Opponents(*mover, mode()))
        for (int k = 1; k <= kTokensPerColour; ++k) {
            std::string& name = ContactName(o, k);
            if (name != currentPlayer) continue;
            Play(scenes::SoundManager::dismissalAudioSource);
            PlaceToken(o, k, token(o, k).yardPos);
            name = "none";
            token(o, k).steps = 0;
            playerTurn = mover;
        }
}

void GameManager::ShowFrameOf(Colour c) {
    for (Colour o : ColoursInPlay(mode())) of(o).frame->SetActive(o == c);
}

void GameManager::StartTurn(bool matchEnded) {
    const std::int32_t m = mode();
    if (m < 2 || m > kComputerMode) return;
    if (playerTurn && HasTurns(*playerTurn, m)) {
        const Colour c = *playerTurn;
        if (m == kComputerMode) {
            const bool computer = c == Colour::Red;
            credPlace->SetActive(computer);
            cyellowPlace->SetActive(!computer);
            MoveDieTo(computer ? *cRedDicePlace : *cYellowDicePlace);
            if (computer) {
                if (!matchEnded) StartRoutine("diceButton", diceButton());
                diceRollButton->interactable = false;
            }
        } else {
            MoveDieTo(*of(c).dicePlace);
        }
        ShowFrameOf(c);
    }
    for (Colour o : ColoursInPlay(m))
        for (auto& t : of(o).tokens) t.button->interactable = false;
    for (Colour o : ColoursInPlay(m))
        for (auto& t : of(o).tokens) t.border->SetActive(false);
}

}  // namespace match
