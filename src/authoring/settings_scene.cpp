/*
 * Lays out the settings screen and connects it to one SettingsManager. The manager is created
 * first, since the listeners refer to it; each control it works with is then stored in one of its
 * fields. Taps call the manager's toggles, and both ways out call its Leave.
 */
#include "scene_registry.h"
#include "from_scenes.h"
#include "scenes/back_key_handler.h"
#include "scenes/palette.h"
#include "scenes/settings_manager.h"
#include "scenes/sound_manager.h"
#include "words/language.h"

namespace authoring {

void AuthorSettingsScene(engine::Scene& scene, const SceneServices&) {
    using namespace palette;
    MakePanel(scene, "Background", {360, 640, kCanvasWidth, kCanvasHeight}, kBackground).appearance.cornerRadius = 0;
    MakeLabel(scene, "settingsTitle", {360, 90, 640, 80}, "Settings", 56, kYellow).gameObject().appearance.bold = true;

    auto& manager = scene.CreateObject("SettingsManager").AddComponent<SettingsManager>();
    scene.SetController(&manager);
    // The caption is a fixed text, not read from the kept settings; the manager gets the button's
    // pointer below.
    auto& sound = MakeButton(scene, "soundButton", {360, 220, 400, 96}, "Sound: On", kButton);
    sound.AddListener([&manager] { manager.ToggleSound(); });
    manager.soundButton = &sound;

    // The language and its digits stand in the top corners, beside the title.
    auto& language = MakeButton(scene, "languageButton", {110, 70, 190, 88}, "English", kPanel);
    language.gameObject().appearance.textSize = 30;
    language.AddListener([&manager] { manager.ToggleLanguage(); });
    manager.languageButton = &language;
    auto& digits = MakeButton(scene, "digitsButton", {kCanvasWidth - 110, 70, 190, 88}, "123", kPanel);
    digits.gameObject().appearance.textSize = 30;
    digits.AddListener([&manager] { manager.ToggleDigits(); });
    manager.digitsButton = &digits;

    MakeLabel(scene, "namesCaption", {360, 330, 640, 50}, "Player names", 34, kLightText)
        .gameObject()
        .appearance.bold = true;
    // Seats count from 1 and the manager's slots from 0. Rows are 110 apart, seat 1 at 410 and
    // seat 4 at 740; a fifth at 850 would run into the hint.
    for (int seat = 1; seat <= PlayerPreferences::kSeats; ++seat) {
        const float y = 300 + 110.0f * static_cast<float>(seat);
        const std::string player = words::Say("Player {}", {words::Number(seat)});
        // Object names use std::to_string, so they keep plain digits whatever digits the player
        // sees.
        MakeLabel(scene, "playerName" + std::to_string(seat) + "Caption", {135, y, 190, 88}, player, 30, kLightText);
        auto& field = MakeInputField(scene, "playerName" + std::to_string(seat) + "Field", {455, y, 440, 88},
                                     engine::KeyboardKind::Plain, player);
        // The hint below writes the limit out as 16, so a change to kMaxNameLength must be made
        // there too.
        field.maxLength = PlayerPreferences::kMaxNameLength;
        manager.nameFields[static_cast<std::size_t>(seat - 1)] = &field;
    }
    manager.namesHint = &MakeLabel(scene, "namesHint", {360, 900, 640, 110},
                                   "Names stand at the players' corners in turn order, up to 16 characters each. "
                                   "An empty name shows as Player 1 to Player 4.",
                                   25, kLightText);
    manager.namesCut = &MakeLabel(scene, "namesCutText", {360, 985, 640, 44}, "", 26, kYellow);
    manager.namesCut->gameObject().appearance.bold = true;
    // The fields share one notice, which is made after them, so it is handed out in a loop of its
    // own.
    for (auto* field : manager.nameFields) field->cutNotice = manager.namesCut;

    // The computer's strength and the only-token switch share one row.
    auto& strength = MakeButton(scene, "computerStrengthButton", {200, 1078, 300, 88}, "Computer: Easy", kButton);
    strength.gameObject().appearance.textSize = 30;
    strength.AddListener([&manager] { manager.ToggleStrength(); });
    manager.strengthButton = &strength;
    auto& moveOnly = MakeButton(scene, "moveOnlyTokenButton", {520, 1078, 300, 88}, "Auto-move: Off", kButton);
    moveOnly.gameObject().appearance.textSize = 30;
    moveOnly.AddListener([&manager] { manager.ToggleMoveOnly(); });
    manager.moveOnlyButton = &moveOnly;

    MakeButton(scene, "settingsBackButton", {360, 1190, 300, 96}, "Back", kButton).AddListener([&manager] {
        manager.Leave();
    });
    // The back key calls the same Leave as the button, so whatever Leave does on the way out
    // happens either way.
    manager.gameObject().AddComponent<BackKeyHandler>([&manager] { manager.Leave(); });
    MakeSoundHolder(scene);
}

}  // namespace authoring
