#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>

#include "platform/engine/engine.h"
#include "voices.h"

namespace sdl {

// Sounds the engine's audio sources through SDL's audio device, mixing them itself: the clips
// are plain WAV, so no codec library is loaded. Each source has a channel of its own,
// so restarting one cuts only its own sound. Without an audio device it stays silent.
//
// Open attaches the mixer to the engine and the destructor detaches it, so the mixer must
// be destroyed before the engine (declare it after).
class Mixer : public engine::AudioOutput {
public:
    static std::unique_ptr<Mixer> Open(engine::Engine& engine);
    // Attached without its device, which opens on Start or with the first sound, whichever
    // comes first: a window shows its first frame without waiting for the audio device.
    static std::unique_ptr<Mixer> Attach(engine::Engine& engine);
    void Start();
    ~Mixer() override;
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void Play(const engine::AudioSource& source) override;
    void Stop(const engine::AudioSource& source) override;
    // A non-looping sound plays on to its end; its channel serves others only after that.
    void Release(const engine::AudioSource& source) override;

    bool silent() const { return !open_; }
    // The channel a source plays on, or -1 when it has none.
    int ChannelOf(const engine::AudioSource& source) const;
    // Whether a channel still sounds.
    bool Playing(int channel) const;

private:
    explicit Mixer(engine::Engine& engine);
    // Fills problem_ when it fails.
    bool OpenDevice();
    int FreeChannel();
    // The clip in the device's format, made from the engine's clip library on its first play.
    Voices::Sound SoundOf(const std::string& clip);
    static void Fill(void* self, Uint8* stream, int bytes);

    engine::Engine& engine_;
    bool open_ = false;
    bool started_ = false;  // the device was asked for
    std::string problem_;   // why the device could not be opened
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec spec_{};  // what the device plays
    Voices voices_;         // under the device's lock
    std::map<std::string, Voices::Sound> sounds_;  // null for a clip that cannot be had
    std::map<const engine::AudioSource*, int> channels_;
};

}  // namespace sdl
