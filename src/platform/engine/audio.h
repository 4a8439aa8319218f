#pragma once

#include <string>
#include <vector>

#include "component.h"

namespace engine {

class AudioSource;

// Where plays go: the front end's mixer. The engine itself only records them.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Play(const AudioSource& source) = 0;
    virtual void Stop(const AudioSource& source) = 0;
};

class AudioSource : public Component {
public:
    AudioSource(std::string clip, bool playOnAwake, bool loop, float volume)
        : clip(std::move(clip)), playOnAwake(playOnAwake), loop(loop), volume(volume) {}

    void Awake() override {
        if (playOnAwake) Play();
    }
    void OnDestroy() override { Stop(); }

    // Starts the clip from its beginning, cutting the source's own sound if it plays.
    void Play();
    void Stop();

    std::string clip;
    bool playOnAwake;
    bool loop;
    float volume;
    std::string label;  // how the play record names this source
};

}  // namespace engine
