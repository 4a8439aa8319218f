/*
 * Prepares a match and reports its state. Start loads the mode and preferences, sets up coins and
 * account, records where the tokens stand, hides die faces, borders and win screens, and lets
 * SetUpMode fit the board to the mode; then either a room or a journal takes over. WriteState puts
 * the match's fields into JSON, and RoutineName supplies the names under which token walks run.
 */
#include "game_manager.h"

#include <nlohmann/json.hpp>

#include "player_contact_script.h"
#include "scenes/main_menu_manager.h"
#include "scenes/player_preferences.h"

namespace match {

std::string GameManager::currentPlayerName() const {
    return match_.lastMover ? Label(*match_.lastMover) : std::string("none");
}

// The view points into a static table, so it stays valid after the call. Tokens count from 1:
// red's second gives "MoveStepsRed2", and 0 would index outside the table.
std::string_view GameManager::RoutineName(Colour c, int token) {
    // Made once: a walk starts by its name on every move.
    static const auto names = [] {
        std::array<std::array<std::string, kTokensPerColour>, 4> made;
        for (Colour o : kColours)
            for (int k = 1; k <= kTokensPerColour; ++k)
                made[static_cast<std::size_t>(Index(o))][static_cast<std::size_t>(k - 1)] =
                    "MoveSteps" + std::string(CapitalisedName(o)) + std::to_string(k);
        return made;
    }();
    return names[static_cast<std::size_t>(Index(c))][static_cast<std::size_t>(token - 1)];
}

void GameManager::Start() {
    match_.mode = scenes::MainMenuManager::howManyPlayers;
    const auto prefs = scenes::PlayerPreferences::Load(engine());
    computerStrength_ = prefs.computerStrength;
    moveOnlyToken_ = prefs.moveOnlyToken;
    StartCoinsAndAccount();
    engine().SetVSyncCount(1);
    engine().SetTargetFrameRate(30);
    randomNum = engine().MakeRandom();
    for (auto* face : diceFaces) face->SetActive(false);
    // Read while the tokens still stand where the scene put them, so this has to come before
    // StartRoom or StartJournal takes the match further.
    for (Colour c : kColours)
        for (int k = 1; k <= kTokensPerColour; ++k)
            yardPos_[static_cast<std::size_t>(Index(c))][static_cast<std::size_t>(k - 1)] =
                of(c).tokens[k - 1].object->position();
    for (Colour c : kColours)
        for (auto& t : of(c).tokens) t.border->SetActive(false);
    for (Colour c : kColours) of(c).winScreen->SetActive(false);
    SetUpMode();
    // Takes a room client that is in a room which has started; if any of the three fails, the
    // match runs with the journal instead.
    if (rooms && rooms->inRoom() && rooms->started()) StartRoom();
    else StartJournal();
}

void GameManager::SetUpMode() {
    auto hideTokens = [this](Colour c) {
        for (auto& t : of(c).tokens) t.object->SetActive(false);
    };
    const rules::Mode* m = rules::ModeOf(mode());
    // An unknown mode stops here, with no first player set and the frames, places and tokens left
    // as they were.
    if (!m) return;
    playerTurn = m->first;
    if (m->computer) computerplace->SetActive(true);
    for (Colour c : kColours) of(c).frame->SetActive(c == m->first);
    for (Colour c : kColours)
        if (!HasTurns(c, mode())) {
            hideTokens(c);
            of(c).place->SetActive(false);
        }
    // Has to follow the loop above, because it goes further: the places of all colours are hidden,
    // even of those in play, and the die moves to yellow's separate place for this mode.
    if (m->computer) {
        for (Colour c : kColours) of(c).place->SetActive(false);
        MoveDieTo(*cYellowDicePlace);
        cyellowPlace->SetActive(true);
    }
}

void GameManager::WriteState(nlohmann::json& out) const {
    out["playerTurn"] = playerTurn ? std::string(Id(*playerTurn)) : "none";
    out["currentPlayerName"] = currentPlayerName();
    out["currentPlayer"] = currentPlayer;
    out["selectDiceNumAnimation"] = selectDiceNumAnimation;
    // Keys are assembled from the colour's name, so red's first token gives "redPlayer1Steps"; a
    // change to LowerName or CapitalisedName would rename them.
    for (Colour c : kColours)
        for (int k = 1; k <= kTokensPerColour; ++k)
            out[std::string(LowerName(c)) + "Player" + std::to_string(k) + "Steps"] = steps(c, k);
    for (Colour c : kColours) out["total" + std::string(CapitalisedName(c)) + "InHouse"] = totalInHouse(c);
    for (Colour c : kColours) {
        auto squares = nlohmann::json::array();
        for (const auto* square : of(c).movementBlock) squares.push_back(square->name);
        out[std::string(LowerName(c)) + "MovementBlock"] = std::move(squares);
        for (int k = 1; k <= kTokensPerColour; ++k) {
            const auto& p = yardPositionOf(c, k);
            out[std::string(LowerName(c)) + "Player" + std::to_string(k) + "Pos"] = {{"x", p.x}, {"y", p.y}, {"z", p.z}};
        }
    }
    out["coin"] = coin;
    out["coinstring"] = coinstring;
    out["coinText"] = coinText ? coinText->text : std::string();
    out["gameId"] = gameId;
    out["myPlacementId"] = myPlacementId;
    out["auth"] = auth != nullptr;
    out["User"] = User ? User->id : std::string();
    out["uid"] = greeting_.uid();
    out["nameText"] = nameText ? nameText->text : std::string();
    for (Colour c : kColours)
        for (int k = 1; k <= kTokensPerColour; ++k) out[ContactNameField(c, k)] = ContactName(c, k);
    out["howManyPlayers"] = scenes::MainMenuManager::howManyPlayers;
    // These keys are absent outside a room, so a reader must not count on them. The code is empty
    // if the client has left the room while room_ is still set.
    if (room_) {
        out["room"] = rooms->inRoom() ? rooms->room().code : std::string();
        out["roomEventsPlayed"] = room_->played;
        out["diceCheck"] = room_->diceCheck;
        WriteRoomSignals(out);
    }
}

}  // namespace match
