#pragma once

#include <array>
#include <string>

#include "platform/engine/engine.h"
#include "player_preferences.h"

namespace scenes {

// The settings screen: the sound switch, the four players' names, the computer's strength,
// the only-token switch, the language and its digits, kept in the player preferences file.
// Leaving the screen (its button or the Back key) keeps what was typed.
class SettingsManager : public engine::Component {
public:
    // Bound when the scene is authored.
    engine::Button* soundButton = nullptr;
    engine::Button* strengthButton = nullptr;
    engine::Button* moveOnlyButton = nullptr;
    engine::Button* languageButton = nullptr;
    // Shown while Bangla is spoken: Western or Bengali digits.
    engine::Button* digitsButton = nullptr;
    std::array<engine::InputField*, PlayerPreferences::kSeats> nameFields{};
    // Says what the names may hold; tells while a typed name holds what is left out.
    engine::Label* namesHint = nullptr;
    // Says that a typed name was cut at the limit, while one stands there; may stay null.
    engine::Label* namesCut = nullptr;
    std::string returnScene = "MainScene";

    void Start() override;
    void Update() override;
    void OnApplicationQuit() override { KeepNames(); }
    void WriteState(nlohmann::json& out) const override;

    void ToggleSound();
    // Easy and Hard in turn, kept at once.
    void ToggleStrength();
    // Whether a person's only movable token moves without a tap, kept at once.
    void ToggleMoveOnly();
    // English and Bangla in turn; the screen is made again in the new language.
    void ToggleLanguage();
    // Western and Bengali digits in turn, likewise.
    void ToggleDigits();
    // Keeps the names and goes back to where the screen was opened from.
    void Leave();

private:
    void KeepNames();
    void ShowSound();
    void ShowComputer();
    void ShowLanguage();
    void Keep();
    void KeepWords();

    PlayerPreferences prefs_;
    std::string hint_;  // the hint as authored
};

}  // namespace scenes
