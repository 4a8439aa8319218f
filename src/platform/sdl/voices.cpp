/*
 * Keeps a sound, a read position and a volume for each channel, and adds the sounding ones into
 * the buffer the device asks for. Play and Halt replace a channel's whole state, while MixInto
 * moves the positions on and drops a sound that has ended, which is what Playing reports.
 */
#include "voices.h"

#include <algorithm>
#include <cstring>

namespace sdl {

void Voices::Play(int channel, Sound sound, int volume, bool loop) {
    if (channel < 0) return;
    if (static_cast<std::size_t>(channel) >= voices_.size()) voices_.resize(static_cast<std::size_t>(channel) + 1);
    // An empty sound is stored as none: looped, it would never advance MixInto's inner loop.
    const bool empty = !sound || sound->empty();
    voices_[static_cast<std::size_t>(channel)] = {empty ? nullptr : std::move(sound), 0,
                                                  std::clamp(volume, 0, kFullVolume), loop};
}

void Voices::Halt(int channel) {
    if (channel >= 0 && static_cast<std::size_t>(channel) < voices_.size())
        voices_[static_cast<std::size_t>(channel)] = {};
}

bool Voices::Playing(int channel) const {
    return channel >= 0 && static_cast<std::size_t>(channel) < voices_.size() &&
           voices_[static_cast<std::size_t>(channel)].sound != nullptr;
}

void Voices::MixInto(std::uint8_t* stream, int bytes, SDL_AudioFormat format, std::uint8_t silence) {
    std::memset(stream, silence, static_cast<std::size_t>(std::max(bytes, 0)));
    for (Voice& v : voices_) {
        int index = 0;
        while (v.sound && index < bytes) {
            const auto& samples = *v.sound;
            // With 20 bytes left of a looping 100-byte sound and 50 wanted, this mixes 20,
            // rewinds, then mixes 30.
            const auto mixable = static_cast<int>(std::min<std::size_t>(samples.size() - v.at, static_cast<std::size_t>(bytes - index)));
            SDL_MixAudioFormat(stream + index, samples.data() + v.at, format, static_cast<Uint32>(mixable), v.volume);
            v.at += static_cast<std::size_t>(mixable);
            index += mixable;
            if (v.at < samples.size()) continue;
            if (v.loop) v.at = 0;
            else v.sound = nullptr;
        }
    }
}

}  // namespace sdl
