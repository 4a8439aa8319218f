/*
 * Lays out the online lobby and connects its controls to a LobbyManager, which is also the scene's
 * controller. The controls for creating a room, joining one or playing with anyone hang under one
 * panel; the room code, seats and start button stand outside it. Presses call straight into the
 * manager, which also receives pointers to the labels that start empty. A ShareCode component uses
 * the same status label, so the label has to exist before the component is given it.
 */
#include "scene_registry.h"
#include "from_scenes.h"
#include "reconnecting_notice.h"
#include "scenes/share_code.h"
#include "scenes/lobby_manager.h"
#include "scenes/palette.h"
#include "words/language.h"

namespace authoring {

// services.rooms is dereferenced for the manager, the share component and the notice, so it must
// be set before this is called.
void AuthorLobbyScene(engine::Scene& scene, const SceneServices& services) {
    using namespace palette;
    MakePanel(scene, "Background", {360, 640, kCanvasWidth, kCanvasHeight}, kBackground).appearance.cornerRadius = 0;
    MakeLabel(scene, "Title", {360, 130, 640, 100}, "Online match", 64, kYellow).gameObject().appearance.bold = true;

    auto& lobby = scene.CreateObject("LobbyManager").AddComponent<LobbyManager>(*services.rooms);
    scene.SetController(&lobby);

    // Create or join, until the player has a room.
    auto& choose = MakeObject(scene, "choosePanel", {360, 640, kCanvasWidth, kCanvasHeight});
    lobby.choosePanel = &choose;
    MakeLabel(scene, "createCaption", {360, 250, 640, 50}, "Create a room for", 32, kLightText, &choose);
    const std::pair<int, engine::Color> sizes[] = {{2, kRed}, {3, kGreen}, {4, kBlue}};
    // Centres fall at 140, 360 and 580; with buttons 200 wide, the step of 220 leaves gaps of 20.
    float x = 140;
    for (const auto& [players, colour] : sizes) {
        auto& button = MakeButton(scene, "create" + std::to_string(players) + "Button", {x, 350, 200, 110},
                                  words::Say("{} players", {words::Number(players)}), colour, &choose);
        button.gameObject().appearance.textSize = 30;
        // The init-capture copies the count, since C++17 does not let a lambda capture a
        // structured binding by name.
        button.AddListener([&lobby, players = players] { lobby.CreateRoom(players); });
        x += 220;
    }
    MakeLabel(scene, "joinCaption", {360, 500, 640, 50}, "or join one with its code", 32, kLightText, &choose);
    lobby.codeField = &MakeInputField(scene, "codeField", {260, 600, 360, 96}, engine::KeyboardKind::Plain,
                                      "Room code", &choose);
    lobby.codeField->maxLength = 16;
    auto& join = MakeButton(scene, "joinButton", {560, 600, 200, 96}, "Join", kButton, &choose);
    join.AddListener([&lobby] { lobby.JoinRoom(); });
    MakeLabel(scene, "quickCaption", {360, 720, 640, 50}, "Play with anyone", 32, kLightText, &choose);
    // Two buttons at 250 and 470 keep the pair centred on 360, like the captions.
    float quickX = 250;
    for (const int players : {2, 4}) {
        auto& button = MakeButton(scene, "quick" + std::to_string(players) + "Button", {quickX, 820, 200, 110},
                                  words::Say("{} players", {words::Number(players)}), kButtonSecondary, &choose);
        button.gameObject().appearance.textSize = 30;
        button.AddListener([&lobby, players] { lobby.PlayWithAnyone(players); });
        quickX += 220;
    }

    // The room once the player has one.
    lobby.roomCodeText = &MakeLabel(scene, "roomCodeText", {360, 260, 640, 70}, "", 44, kLightText);
    lobby.roomCodeText->gameObject().appearance.bold = true;
    // Rows stand 90 apart, at 380, 470, 560 and 650; seat1Text goes in seatTexts[0].
    for (int i = 0; i < 4; ++i)
        lobby.seatTexts[static_cast<std::size_t>(i)] = &MakeLabel(
            scene, "seat" + std::to_string(i + 1) + "Text", {360, 380 + 90.0f * i, 600, 70}, "", 36, kLightText);
    lobby.startButton = &MakeButton(scene, "startButton", {360, 800, 400, 110}, "Start", kConfirm);
    lobby.startButton->AddListener([&lobby] { lobby.StartMatch(); });

    lobby.statusText = &MakeLabel(scene, "statusText", {360, 960, 660, 120}, "", 28, kLightText);
    MakeLabel(scene, "backHint", {360, 1200, 640, 40}, "Back: to the main menu", 24, kLightText);
    auto& share = scene.CreateObject("ShareCode").AddComponent<scenes::ShareCode>(*services.rooms);
    share.statusText = lobby.statusText;
    share.button = &MakeButton(scene, "copyCodeButton", {360, 1090, 320, 88}, "Copy code", kButtonSecondary);
    share.button->AddListener([&share] { share.Copy(); });
    // Over the status, which waits for the server too while it shows.
    AddReconnectingNotice(scene, *services.rooms, {360, 960, 420, 70}, 5);
    MakeSoundHolder(scene);
}

}  // namespace authoring
