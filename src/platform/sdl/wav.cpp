/*
 * Builds a mono 16-bit PCM WAV file in memory: a 44-byte header, then the samples, with every
 * number written low byte first whatever the machine's own order.
 */
#include "wav.h"

#include <string_view>

namespace sdl {

std::vector<std::uint8_t> ToWav(const std::vector<std::int16_t>& samples, int sampleRate) {
    std::vector<std::uint8_t> wav;
    wav.reserve(44 + samples.size() * 2);
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(s[i]));
    };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        wav.push_back(static_cast<std::uint8_t>(v));
        wav.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    text("RIFF");
    // The RIFF size leaves out its own 8 leading bytes: 3 samples give 6 data bytes, 42 here and
    // 50 in all.
    u32(36 + bytes);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(sampleRate));
    // Bytes per second: one channel of 2-byte samples.
    u32(static_cast<std::uint32_t>(sampleRate) * 2);
    u16(2);
    u16(16);
    text("data");
    u32(bytes);
    for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
    return wav;
}

}  // namespace sdl
