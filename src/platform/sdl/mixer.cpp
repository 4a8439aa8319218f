/*
 * Plays the engine's audio sources on an SDL device. Play opens the device if that was not tried
 * yet, converts the clip to the device's format once, finds the source a channel and starts a
 * voice on it; Stop and Release give the channel up. SDL's audio thread pulls the mixed sound
 * through Fill, so the voices are touched under the device's lock, while the clip cache and the
 * channel map stay with the calling side. The engine holds a plain pointer to the mixer from
 * Attach until the destructor.
 */
#include "mixer.h"

#include <algorithm>
#include <set>

#include "stderr_capture.h"
#include "wav.h"

namespace sdl {
namespace {

constexpr int kChunkSize = 512;  // about 12 ms at 44.1 kHz: effects start with the tap

// Holds the device's lock for a scope: the callback reads the voices on its own thread.
class DeviceLock {
public:
    explicit DeviceLock(SDL_AudioDeviceID device) : device_(device) { SDL_LockAudioDevice(device_); }
    ~DeviceLock() { SDL_UnlockAudioDevice(device_); }
    // A copy would unlock the device a second time.
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    SDL_AudioDeviceID device_;
};

}  // namespace

Mixer::Mixer(engine::Engine& engine) : engine_(engine) {}

std::unique_ptr<Mixer> Mixer::Open(engine::Engine& engine) {
    auto mixer = Attach(engine);
    mixer->Start();
    return mixer;
}

std::unique_ptr<Mixer> Mixer::Attach(engine::Engine& engine) {
    // The constructor is private, out of reach of std::make_unique. The caller owns the mixer; the
    // engine is given a bare pointer.
    std::unique_ptr<Mixer> mixer(new Mixer(engine));
    engine.SetAudioOutput(mixer.get());
    return mixer;
}

void Mixer::Start() {
    if (started_) return;
    // Set before the attempt, so that a missing device is not asked for again with each sound.
    started_ = true;
    {
        // The capture ends with this block, before the warning below is logged.
        StderrCapture toLog(engine_.log(), "audio library");
        open_ = OpenDevice();
    }
    if (!open_) engine_.log().Warning(std::string("No audio device; the game runs silent: ") + problem_);
}

bool Mixer::OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem_ = SDL_GetError();
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = engine::kClipSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kChunkSize;
    wanted.callback = &Mixer::Fill;
    wanted.userdata = this;
    // Rate and channel count may come back other than wanted, while SDL converts the sample format
    // itself if it must. `spec_` receives what was agreed, and SoundOf converts clips to that.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &spec_,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        problem_ = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // A device opens paused. From here on Fill may run at any moment, so `spec_` has to be
    // complete by now.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void Mixer::Fill(void* self, Uint8* stream, int bytes) {
    // SDL holds the device's lock around its callback, so none is taken here.
    auto* mixer = static_cast<Mixer*>(self);
    mixer->voices_.MixInto(stream, bytes, mixer->spec_.format, mixer->spec_.silence);
}

// The clip is wrapped as WAV, read back by SDL and converted to `spec_`, so the device must be
// open before the first call. Null means it cannot be played.
Voices::Sound Mixer::SoundOf(const std::string& clip) {
    if (const auto loaded = sounds_.find(clip); loaded != sounds_.end()) return loaded->second;
    Voices::Sound sound;
    if (const auto* samples = engine_.clips().Samples(clip)) {
        const auto wav = ToWav(*samples);
        SDL_AudioSpec from{};
        Uint8* data = nullptr;
        Uint32 length = 0;
        // The 1 has SDL close the stream it reads from; `wav` itself must outlive the call.
        if (SDL_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1, &from, &data, &length)) {
            SDL_AudioCVT cvt;
            if (SDL_BuildAudioCVT(&cvt, from.format, from.channels, from.freq, spec_.format, spec_.channels,
                                  spec_.freq) >= 0) {
                // SDL converts in place, so the buffer needs room for the largest step on the way:
                // with a `len_mult` of 2, 1000 bytes get 2000. `len_cvt` then tells how many of
                // them are sound.
                std::vector<std::uint8_t> converted(static_cast<std::size_t>(length) *
                                                    static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
                std::copy(data, data + length, converted.begin());
                cvt.buf = converted.data();
                cvt.len = static_cast<int>(length);
                if (SDL_ConvertAudio(&cvt) == 0) {
                    converted.resize(static_cast<std::size_t>(cvt.len_cvt));
                    sound = std::make_shared<const std::vector<std::uint8_t>>(std::move(converted));
                }
            }
            SDL_FreeWAV(data);
        }
        if (!sound) engine_.log().Warning("Cannot load the clip \"" + clip + "\": " + SDL_GetError());
    }
    sounds_[clip] = sound;  // an unknown or broken clip is looked for once
    return sound;
}

Mixer::~Mixer() {
    // Detached first, so that the engine holds no pointer to a mixer being taken apart. Closing
    // the device then ends the callback before the voices it reads are destroyed.
    engine_.SetAudioOutput(nullptr);
    if (!open_) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int Mixer::ChannelOf(const engine::AudioSource& source) const {
    const auto it = channels_.find(&source);
    return it == channels_.end() ? -1 : it->second;
}

bool Mixer::Playing(int channel) const {
    if (!open_) return false;
    DeviceLock lock(device_);
    return voices_.Playing(channel);
}

// Finds the lowest number neither assigned nor sounding: with 0 and 2 assigned and 1 still playing
// out, it is 3.
int Mixer::FreeChannel() {
    std::set<int> taken;
    for (const auto& [source, channel] : channels_) taken.insert(channel);
    int channel = 0;
    // A channel still sounding for a source that is gone keeps its sound to the end.
    while (taken.contains(channel) || Playing(channel)) ++channel;
    return channel;
}

void Mixer::Play(const engine::AudioSource& source) {
    Start();
    if (!open_) return;
    // Loading and converting happen before the lock is taken, so the audio thread is not kept
    // waiting for them.
    Voices::Sound sound = SoundOf(source.clip);
    if (!sound) return;
    int channel = ChannelOf(source);
    // The right side is evaluated first, so FreeChannel does not yet see an entry for this source.
    if (channel < 0) channel = channels_[&source] = FreeChannel();
    const int volume = static_cast<int>(std::clamp(source.volume, 0.f, 1.f) * Voices::kFullVolume);
    DeviceLock lock(device_);
    voices_.Play(channel, std::move(sound), volume, source.loop);
}

void Mixer::Stop(const engine::AudioSource& source) {
    const auto it = channels_.find(&source);
    if (it == channels_.end()) return;
    if (open_) {
        DeviceLock lock(device_);
        voices_.Halt(it->second);
    }
    channels_.erase(it);
}

void Mixer::Release(const engine::AudioSource& source) {
    // A loop has no end to play on to, so it is cut off here.
    if (source.loop) {
        Stop(source);
        return;
    }
    // The next scene's sources may take this one's address: forget it, keep the sound.
    channels_.erase(&source);
}

}  // namespace sdl
