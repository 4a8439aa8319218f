#include "game_manager.h"

#include <nlohmann/json.hpp>

#include "player_contact_script.h"
#include "scenes/main_menu_manager.h"

namespace match {

std::int32_t GameManager::mode() { return scenes::MainMenuManager::howManyPlayers; }

std::string GameManager::RoutineName(Colour c, int token) {
    return "MoveSteps" + std::string(CapitalisedName(c)) + std::to_string(token);
}

void GameManager::Start() {
    gameId = engine().settings().adGameId;
    ReadCoins();
    GreetPlayer();
    engine().SetVSyncCount(1);
    engine().SetTargetFrameRate(30);
    randomNum = engine().MakeRandom();
    for (auto* face : diceFaces) face->SetActive(false);
    for (Colour c : kColours)
        for (int k = 1; k <= kTokensPerColour; ++k) token(c, k).yardPos = of(c).tokens[k - 1].object->position();
    for (Colour c : kColours)
        for (auto& t : of(c).tokens) t.border->SetActive(false);
    for (Colour c : kColours) of(c).winScreen->SetActive(false);
    SetUpMode();
}

void GameManager::ReadCoins() {
    coin = engine().store().GetInt("coin", 0);
    coinText->text = std::to_string(coin);
    // Nobody is signed in until the account service says otherwise: no ads, no withdrawal.
    withdrawarrow->SetActive(false);
    withdrawbtn->SetActive(false);
    withdrawtext->SetActive(false);
    clickAdButton->interactable = false;
    earnCoinText->SetActive(false);
}

void GameManager::SetUpMode() {
    auto hideTokens = [this](Colour c) {
        for (auto& t : of(c).tokens) t.object->SetActive(false);
    };
    switch (mode()) {
        case 2:
        case 3:
        case 4:
            playerTurn = Colour::Red;
            for (Colour c : kColours) of(c).frame->SetActive(c == Colour::Red);
            break;
        case kComputerMode:
            playerTurn = Colour::Yellow;
            computerplace->SetActive(true);
            for (Colour c : kColours) of(c).frame->SetActive(c == Colour::Yellow);
            break;
        default:
            return;
    }
    for (Colour c : kColours)
        if (!HasTurns(c, mode())) {
            hideTokens(c);
            of(c).place->SetActive(false);
        }
    if (mode() == kComputerMode) {
        for (Colour c : kColours) of(c).place->SetActive(false);
        MoveDieTo(*cYellowDicePlace);
        cyellowPlace->SetActive(true);
    }
}

void GameManager::WriteState(nlohmann::json& out) const {
    out["playerTurn"] = playerTurn ? std::string(Id(*playerTurn)) : "none";
    out["currentPlayerName"] = currentPlayerName;
    out["currentPlayer"] = currentPlayer;
    out["selectDiceNumAnimation"] = selectDiceNumAnimation;
    for (Colour c : kColours)
        for (int k = 1; k <= kTokensPerColour; ++k)
            out[std::string(LowerName(c)) + "Player" + std::to_string(k) + "Steps"] = token(c, k).steps;
    for (Colour c : kColours) out["total" + std::string(CapitalisedName(c)) + "InHouse"] = totalInHouse(c);
    out["coin"] = coin;
    out["uid"] = greeting_.uid();
    out["nameText"] = nameText ? nameText->text : std::string();
    for (Colour c : kColours)
        for (int k = 1; k <= kTokensPerColour; ++k) out[ContactNameField(c, k)] = ContactName(c, k);
    out["howManyPlayers"] = mode();
}

}  // namespace match
