#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/clips.h"

namespace sdl {

// A WAV file in memory holding the samples, the form SDL loads and converts.
std::vector<std::uint8_t> ToWav(const std::vector<std::int16_t>& samples, int sampleRate = engine::kClipSampleRate);

}  // namespace sdl
