#include "mixer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <set>

#include "stderr_capture.h"
#include "wav.h"

namespace sdl {
namespace {

constexpr int kInitialChannels = 16;
constexpr int kChunkSize = 512;  // about 12 ms at 44.1 kHz: effects start with the tap

}  // namespace

Mixer::Mixer(engine::Engine& engine) : engine_(engine) {}

std::unique_ptr<Mixer> Mixer::Open(engine::Engine& engine) {
    auto mixer = Attach(engine);
    mixer->Start();
    return mixer;
}

std::unique_ptr<Mixer> Mixer::Attach(engine::Engine& engine) {
    std::unique_ptr<Mixer> mixer(new Mixer(engine));
    engine.SetAudioOutput(mixer.get());
    return mixer;
}

void Mixer::Start() {
    if (started_) return;
    started_ = true;
    {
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
    if (Mix_OpenAudio(engine::kClipSampleRate, AUDIO_S16SYS, 2, kChunkSize) != 0) {
        problem_ = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    allocated_ = Mix_AllocateChannels(kInitialChannels);
    return true;
}

Mix_Chunk* Mixer::ChunkOf(const std::string& clip) {
    if (const auto loaded = chunks_.find(clip); loaded != chunks_.end()) return loaded->second;
    const auto* samples = engine_.clips().Samples(clip);
    Mix_Chunk* chunk = nullptr;
    if (samples) {
        const auto wav = ToWav(*samples);
        SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        chunk = Mix_LoadWAV_RW(rw, 1);
        if (!chunk) engine_.log().Warning("Cannot load the clip \"" + clip + "\": " + Mix_GetError());
    }
    chunks_[clip] = chunk;  // an unknown or broken clip is looked for once
    return chunk;
}

Mixer::~Mixer() {
    engine_.SetAudioOutput(nullptr);
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [key, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int Mixer::ChannelOf(const engine::AudioSource& source) const {
    const auto it = channels_.find(&source);
    return it == channels_.end() ? -1 : it->second;
}

int Mixer::FreeChannel() {
    std::set<int> taken;
    for (const auto& [source, channel] : channels_) taken.insert(channel);
    int channel = 0;
    // A channel still sounding for a source that is gone keeps its sound to the end.
    while (taken.contains(channel) || (open_ && channel < allocated_ && Mix_Playing(channel))) ++channel;
    if (channel >= allocated_) allocated_ = Mix_AllocateChannels(std::max(allocated_ * 2, channel + 1));
    return channel;
}

void Mixer::Play(const engine::AudioSource& source) {
    Start();
    if (!open_) return;
    Mix_Chunk* chunk = ChunkOf(source.clip);
    if (!chunk) return;
    int channel = ChannelOf(source);
    if (channel < 0) channel = channels_[&source] = FreeChannel();
    Mix_Volume(channel, static_cast<int>(std::clamp(source.volume, 0.f, 1.f) * MIX_MAX_VOLUME));
    Mix_PlayChannel(channel, chunk, source.loop ? -1 : 0);
}

void Mixer::Stop(const engine::AudioSource& source) {
    const auto it = channels_.find(&source);
    if (it == channels_.end()) return;
    if (open_) Mix_HaltChannel(it->second);
    channels_.erase(it);
}

void Mixer::Release(const engine::AudioSource& source) {
    if (source.loop) {
        Stop(source);
        return;
    }
    // The next scene's sources may take this one's address: forget it, keep the sound.
    channels_.erase(&source);
}

}  // namespace sdl
