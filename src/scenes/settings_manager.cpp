#include "settings_manager.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "server/core/display_name.h"
#include "utf8/utf8.h"
#include "sound_manager.h"

namespace scenes {

namespace {
constexpr const char* kLeftOut = "A name cannot hold control or text-direction characters: they are left out.";
}  // namespace

void SettingsManager::Start() {
    prefs_ = PlayerPreferences::Load(engine());
    for (std::size_t i = 0; i < nameFields.size(); ++i) nameFields[i]->text = prefs_.names[i];
    if (namesHint) hint_ = namesHint->text;
    ShowSound();
    ShowComputer();
}

void SettingsManager::Update() {
    if (namesCut && !namesCut->text.empty()) {
        bool atLimit = false;
        for (const auto* field : nameFields)
            atLimit = atLimit || utf8::CountCharacters(field->text) >= PlayerPreferences::kMaxNameLength;
        if (!atLimit) namesCut->text.clear();
    }
    if (!namesHint) return;
    bool leftOut = false;
    for (const auto* field : nameFields)
        leftOut = leftOut || !ludo::service::NameProblem(field->text, std::numeric_limits<std::size_t>::max()).empty();
    if (leftOut && namesHint->text != kLeftOut) namesHint->text = kLeftOut;
    if (!leftOut && namesHint->text != hint_) namesHint->text = hint_;
}

void SettingsManager::ShowSound() {
    soundButton->gameObject().appearance.text = prefs_.soundOn ? "Sound: On" : "Sound: Off";
}

void SettingsManager::ShowComputer() {
    if (strengthButton)
        strengthButton->gameObject().appearance.text =
            std::string("Computer: ") + std::string(rules::StrengthName(prefs_.computerStrength));
    if (moveOnlyButton) moveOnlyButton->gameObject().appearance.text = prefs_.moveOnlyToken ? "Auto-move: On" : "Auto-move: Off";
}

void SettingsManager::Keep() {
    SoundManager::Play(SoundManager::buttonAudioSource);
    prefs_.Save(engine());
    ShowComputer();
}

void SettingsManager::ToggleStrength() {
    prefs_.computerStrength =
        prefs_.computerStrength == rules::Strength::Hard ? rules::Strength::Easy : rules::Strength::Hard;
    Keep();
}

void SettingsManager::ToggleMoveOnly() {
    prefs_.moveOnlyToken = !prefs_.moveOnlyToken;
    Keep();
}

void SettingsManager::ToggleSound() {
    // The click sounds on the side of the switch where sound is on.
    const bool on = !prefs_.soundOn;
    if (!on) SoundManager::Play(SoundManager::buttonAudioSource);
    prefs_.soundOn = on;
    engine().SetSoundOn(on);
    if (on) SoundManager::Play(SoundManager::buttonAudioSource);
    prefs_.Save(engine());
    ShowSound();
}

void SettingsManager::KeepNames() {
    auto names = prefs_.names;
    for (std::size_t i = 0; i < nameFields.size(); ++i) names[i] = CleanName(nameFields[i]->text);
    if (names == prefs_.names) return;
    prefs_.names = names;
    prefs_.Save(engine());
    for (std::size_t i = 0; i < nameFields.size(); ++i) nameFields[i]->text = prefs_.names[i];
}

void SettingsManager::Leave() {
    KeepNames();
    SoundManager::Play(SoundManager::buttonAudioSource);
    engine().LoadScene(returnScene);
}

void SettingsManager::WriteState(nlohmann::json& out) const {
    out["soundOn"] = prefs_.soundOn;
    out["names"] = prefs_.names;
    out["returnScene"] = returnScene;
    out["computerStrength"] = rules::StrengthName(prefs_.computerStrength);
}

}  // namespace scenes
