#pragma once

#include <string>

#include "platform/engine/engine.h"

namespace scenes {

// The sound holder of a scene: makes one audio source per effect when its scene starts and
// publishes them process-wide, so any code can play an effect without a reference to it.
class SoundManager : public engine::Component {
public:
    void Start() override;
    void OnDestroy() override;

    // Clips, bound when the scene is authored.
    std::string butttonAudioClip = "button";
    std::string dismissalAudioClip = "dismissal";
    std::string diceAudioClip = "dice";
    std::string winAudioClip = "win";
    std::string safeHouseAudioClip = "safeHouse";
    std::string playerAudioClip = "star";
    std::string pieceAudioClip = "piece";

    // The sources of the holder that started last.
    static engine::AudioSource* buttonAudioSource;
    static engine::AudioSource* dismissalAudioSource;
    static engine::AudioSource* diceAudioSource;
    static engine::AudioSource* winAudioSource;
    static engine::AudioSource* safeHouseAudioSource;
    static engine::AudioSource* playerAudioSource;
    static engine::AudioSource* pieceAudioSource;

    // Plays a published source; a scene without a holder stays silent.
    static void Play(engine::AudioSource* source);

private:
    engine::AudioSource* AddAudio(const std::string& clip, bool playOnAwake, bool loop, float volume);
};

}  // namespace scenes
