#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace sdl {

inline constexpr int kClipSampleRate = 44100;

// The clip keys the sound holder binds: one short effect each.
inline constexpr std::string_view kClipKeys[] = {"button", "dismissal", "dice", "win", "safeHouse", "star", "piece"};

// Mono 16-bit samples at kClipSampleRate, made by code; empty for a key that is not a clip.
std::vector<std::int16_t> SynthesiseClip(std::string_view key);

// A WAV file in memory holding the samples, the form SDL_mixer loads and converts.
std::vector<std::uint8_t> ToWav(const std::vector<std::int16_t>& samples, int sampleRate = kClipSampleRate);

}  // namespace sdl
