#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/clips.h"

namespace scenes {

// The clip keys the sound holder binds: one short effect each.
inline constexpr std::string_view kClipKeys[] = {"button", "dismissal", "dice", "win", "safeHouse", "star", "piece"};

// Mono 16-bit samples at engine::kClipSampleRate, made by code; empty for a key that is not a clip.
std::vector<std::int16_t> SynthesiseClip(std::string_view key);

// Gives the engine the game's clips; each is made the first time it is played.
void RegisterClips(engine::ClipLibrary& library);

}  // namespace scenes
