/*
 * Gives the scene's object one audio source per effect on start and keeps the pointers in static
 * members, from which callers hand one to Play. The statics outlive a scene but the sources do
 * not, so OnDestroy clears the pointers that lead to its own object. When scenes overlap, the
 * holder that starts later overwrites the pointers and keeps them.
 */
#include "sound_manager.h"

namespace scenes {

engine::AudioSource* SoundManager::buttonAudioSource = nullptr;
engine::AudioSource* SoundManager::dismissalAudioSource = nullptr;
engine::AudioSource* SoundManager::diceAudioSource = nullptr;
engine::AudioSource* SoundManager::winAudioSource = nullptr;
engine::AudioSource* SoundManager::safeHouseAudioSource = nullptr;
engine::AudioSource* SoundManager::playerAudioSource = nullptr;
engine::AudioSource* SoundManager::pieceAudioSource = nullptr;

engine::AudioSource* SoundManager::AddAudio(const std::string& clip, bool playOnAwake, bool loop, float volume) {
    return &gameObject().AddComponent<engine::AudioSource>(clip, playOnAwake, loop, volume);
}

void SoundManager::Start() {
    struct Effect {
        engine::AudioSource*& source;
        const std::string& clip;
        const char* label;
    };
    const Effect effects[] = {
        {buttonAudioSource, butttonAudioClip, "buttonAudioSource"},
        {dismissalAudioSource, dismissalAudioClip, "dismissalAudioSource"},
        {diceAudioSource, diceAudioClip, "diceAudioSource"},
        {winAudioSource, winAudioClip, "winAudioSource"},
        {safeHouseAudioSource, safeHouseAudioClip, "safeHouseAudioSource"},
        {playerAudioSource, playerAudioClip, "playerAudioSource"},
        {pieceAudioSource, pieceAudioClip, "pieceAudioSource"},
    };
    for (const auto& e : effects) {
        // The member is a reference to the static itself, so this assignment publishes the source.
        e.source = AddAudio(e.clip, false, false, 1.0f);
        e.source->label = e.label;
    }
}

void SoundManager::OnDestroy() {
    // The sources end with this scene; a holder that started later owns the statics.
    auto forget = [this](engine::AudioSource*& s) {
        // If A starts, then B, and A is destroyed last, the pointers lead to B's object and stay
        // set.
        if (s && &s->gameObject() == &gameObject()) s = nullptr;
    };
    forget(buttonAudioSource);
    forget(dismissalAudioSource);
    forget(diceAudioSource);
    forget(winAudioSource);
    forget(safeHouseAudioSource);
    forget(playerAudioSource);
    forget(pieceAudioSource);
}

void SoundManager::Play(engine::AudioSource* source) {
    if (source) source->Play();
}

}  // namespace scenes
