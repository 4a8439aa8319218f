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
    // The source ends with its scene: a sound it started may play on to its end.
    virtual void Release(const AudioSource& source) { Stop(source); }
};

class AudioSource : public Component {
public:
    AudioSource(std::string clip, bool playOnAwake, bool loop, float volume)
        : clip(std::move(clip)), playOnAwake(playOnAwake), loop(loop), volume(volume) {}

    void Awake() override {
        if (playOnAwake) Play();
    }
    // A tap that changes the scene would otherwise cut its own click.
    void OnDestroy() override;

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
