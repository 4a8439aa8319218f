#pragma once

#include <array>
#include <string>

#include "platform/engine/engine.h"
#include "player_preferences.h"

namespace scenes {

// The settings screen: the sound switch and the four players' names, kept in the player
// preferences file. Leaving the screen (its button or the Back key) keeps what was typed.
class SettingsManager : public engine::Component {
public:
    // Bound when the scene is authored.
    engine::Button* soundButton = nullptr;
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
    // Keeps the names and goes back to where the screen was opened from.
    void Leave();

private:
    void KeepNames();
    void ShowSound();

    PlayerPreferences prefs_;
    std::string hint_;  // the hint as authored
};

}  // namespace scenes
