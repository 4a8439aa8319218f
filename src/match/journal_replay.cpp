#include "game_manager.h"
#include "player_contact_script.h"

namespace match {

void GameManager::StartJournal() {
    if (!journal) return;
    auto resumed = journal->Begin(mode(), computerStrength_, moveOnlyToken_);
    if (!resumed) return;
    // The match goes on as it was played, whatever the settings say now.
    computerStrength_ = resumed->computer;
    moveOnlyToken_ = resumed->moveOnlyToken;
    std::string why;
    const auto replayed = ReplayMoves(*resumed, why);
    if (!replayed) {
        journal->SetAside("it cannot be replayed: " + why);
        engine().LoadScene("Ludo");  // a new match in the same mode
        return;
    }
    ShowMatch(*replayed);
    engine().log().Info("The match goes on from its journal: " + std::to_string(replayed->rolls) + " rolls and " +
                        std::to_string(replayed->moves) + " moves replayed");
}

void GameManager::JournalRoll() {
    if (!journal || room_) return;
    journal->Record({JournalEntry::Kind::Roll, selectDiceNumAnimation, MatchDigest(match_)});
}

void GameManager::JournalMove(int token) {
    if (!journal || room_) return;
    journal->Record({JournalEntry::Kind::Move, token, 0});
}

void GameManager::ShowMatch(const ReplayedMatch& replayed) {
    match_ = replayed.state;
    ++countsVersion_;
    selectDiceNumAnimation = replayed.lastRoll;
    // The tokens stand on their squares at once; entering them is nothing to hear.
    ContactTracker::quiet = true;
    for (Colour c : ColoursInPlay(mode()))
        for (int k = 1; k <= kTokensPerColour; ++k) {
            const std::int32_t s = steps(c, k);
            const auto* square = s == 0 ? nullptr : of(c).movementBlock[static_cast<std::size_t>(s - 1)];
            PlaceToken(c, k, square ? square->position() : yardPositionOf(c, k));
            ContactName(c, k) = square ? square->name : "none";
            of(c).tokens[static_cast<std::size_t>(k - 1)].button->SetEnabled(s != TrackLength(c));
        }
    for (Colour c : kColours) of(c).winScreen->SetActive(match_.Won(c));
    if (match_.lastMover) currentPlayer = ContactName(match_.lastMover->colour, match_.lastMover->token);
    diceRollButton->interactable = true;
    if (match_.ended) EndMatch();
    // A roll still to be played out stands as the roll left it: its face shown, its offer made.
    StartTurn(match_.ended || replayed.rollPending);
    if (!replayed.rollPending) return;
    diceRollButton->interactable = false;
    diceFaces[static_cast<std::size_t>(selectDiceNumAnimation - 1)]->SetActive(true);
    OfferRoll();
}

bool GameManager::Settled() const {
    for (const char* name :
         {"diceRolling", "PlayerNotInitialized", "diceButton", "ComputerPicks", "GameCompletedRoutine"})
        if (scene().IsRoutineRunning(name)) return false;
    for (Colour c : kColours)
        for (int k = 1; k <= kTokensPerColour; ++k)
            if (scene().IsRoutineRunning(RoutineName(c, k))) return false;
    return true;
}

}  // namespace match
