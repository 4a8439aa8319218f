#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace sdl {

// Sounds already in the device's format, one per numbered channel, mixed into the device's
// buffer as SDL's own mixing adds them: silence first, then each sounding channel at its
// volume. Not locked: the caller holds the device's lock around every call.
class Voices {
public:
    static constexpr int kFullVolume = SDL_MIX_MAXVOLUME;
    using Sound = std::shared_ptr<const std::vector<std::uint8_t>>;

    // Starts `sound` from its beginning on `channel`, cutting what the channel played.
    void Play(int channel, Sound sound, int volume, bool loop);
    void Halt(int channel);
    void HaltAll() { voices_.clear(); }
    bool Playing(int channel) const;
    // Fills `stream` with `bytes` of the mix, in `format` with `silence` as its zero.
    void MixInto(std::uint8_t* stream, int bytes, SDL_AudioFormat format, std::uint8_t silence);

private:
    struct Voice {
        Sound sound;
        std::size_t at = 0;
        int volume = kFullVolume;
        bool loop = false;
    };
    std::vector<Voice> voices_;  // by channel; a voice without a sound is silent
};

}  // namespace sdl
