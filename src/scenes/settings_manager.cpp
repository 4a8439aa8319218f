/*
 * Runs the settings screen on its own copy of the preferences, loaded from the file when the scene
 * starts. Each switch changes that copy, saves it and refreshes what is shown, and a change of
 * language or digits loads the whole scene again. Typed names stay in the input fields until
 * KeepNames cleans and saves them, which happens on leaving, on quitting and before such a reload.
 */
#include "settings_manager.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "server/core/display_name.h"
#include "utf8/utf8.h"
#include "sound_manager.h"
#include "words/language.h"

namespace scenes {

namespace {
constexpr const char* kLeftOut = "A name cannot hold control or text-direction characters: they are left out.";
}  // namespace

void SettingsManager::Start() {
    prefs_ = PlayerPreferences::Load(engine());
    // Each name field must be bound, as must the sound button; the other buttons and the labels
    // may be null.
    for (std::size_t i = 0; i < nameFields.size(); ++i) nameFields[i]->text = prefs_.names[i];
    // Remembered so that Update can put the hint back after the warning has stood in its place.
    if (namesHint) hint_ = namesHint->text;
    ShowSound();
    ShowComputer();
    ShowLanguage();
}

void SettingsManager::Update() {
    if (namesCut && !namesCut->text.empty()) {
        // The notice stays while at least one field holds 16 characters or more, and goes once all
        // are shorter.
        bool atLimit = false;
        for (const auto* field : nameFields)
            atLimit = atLimit || utf8::CountCharacters(field->text) >= PlayerPreferences::kMaxNameLength;
        if (!atLimit) namesCut->text.clear();
    }
    if (!namesHint) return;
    // The limit passed to NameProblem is the largest possible, so a name's length alone does not
    // bring up the warning.
    bool leftOut = false;
    for (const auto* field : nameFields)
        leftOut = leftOut || !ludo::service::NameProblem(field->text, std::numeric_limits<std::size_t>::max()).empty();
    const std::string leftOutText = words::Say(kLeftOut);
    if (leftOut && namesHint->text != leftOutText) namesHint->text = leftOutText;
    if (!leftOut && namesHint->text != hint_) namesHint->text = hint_;
}

void SettingsManager::ShowSound() {
    soundButton->gameObject().appearance.text = words::Say(prefs_.soundOn ? "Sound: On" : "Sound: Off");
}

void SettingsManager::ShowComputer() {
    if (strengthButton)
        strengthButton->gameObject().appearance.text =
            words::Say(prefs_.computerStrength == rules::Strength::Hard ? "Computer: Hard" : "Computer: Easy");
    if (moveOnlyButton)
        moveOnlyButton->gameObject().appearance.text =
            words::Say(prefs_.moveOnlyToken ? "Auto-move: On" : "Auto-move: Off");
}

void SettingsManager::ShowLanguage() {
    // Each language is named in its own script, so that a player who reads only one finds it.
    const bool bangla = prefs_.language == words::Language::Bangla;
    if (languageButton) languageButton->gameObject().appearance.text = bangla ? "বাংলা" : "English";
    if (digitsButton) {
        // The digits can be chosen only in Bangla, but the kept choice is not reset when the
        // button is hidden.
        digitsButton->gameObject().SetActive(bangla);
        digitsButton->gameObject().appearance.text = prefs_.digits == words::Digits::Bengali ? "১২৩" : "123";
    }
}

// The order matters: the reloaded scene fills its fields and switches from the file, so the typed
// names and the new choice must be saved first, and the words chosen before the new screen's texts
// are made.
void SettingsManager::KeepWords() {
    KeepNames();
    SoundManager::Play(SoundManager::buttonAudioSource);
    prefs_.Save(engine());
    prefs_.ChooseWords();
    engine().LoadScene("SettingsScene");
}

void SettingsManager::ToggleLanguage() {
    prefs_.language = prefs_.language == words::Language::Bangla ? words::Language::English : words::Language::Bangla;
    KeepWords();
}

void SettingsManager::ToggleDigits() {
    prefs_.digits = prefs_.digits == words::Digits::Bengali ? words::Digits::Western : words::Digits::Bengali;
    KeepWords();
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
    // Compared after cleaning, so names that come out the same cause no write to the file.
    if (names == prefs_.names) return;
    prefs_.names = names;
    prefs_.Save(engine());
    // The fields then show the names as kept, without the characters that cleaning dropped.
    for (std::size_t i = 0; i < nameFields.size(); ++i) nameFields[i]->text = prefs_.names[i];
}

void SettingsManager::Leave() {
    // Kept before the scene changes, while the input fields can still be read.
    KeepNames();
    SoundManager::Play(SoundManager::buttonAudioSource);
    engine().LoadScene(returnScene);
}

void SettingsManager::WriteState(nlohmann::json& out) const {
    out["soundOn"] = prefs_.soundOn;
    out["names"] = prefs_.names;
    out["returnScene"] = returnScene;
    out["computerStrength"] = rules::StrengthName(prefs_.computerStrength);
    out["language"] = words::LanguageCode(prefs_.language);
    out["digits"] = words::DigitsCode(prefs_.digits);
}

}  // namespace scenes
