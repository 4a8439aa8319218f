/*
 * Plays short lists of samples through sdl::Voices and compares the mixed buffer value by value,
 * calling the mixer directly with no audio device. SoundOf packs samples into the bytes that Play
 * takes, and Mix asks for a number of samples and unpacks them. Each Mix moves the playing sounds
 * on, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sdl/voices.h"

namespace {

using Samples = std::vector<std::int16_t>;

sdl::Voices::Sound SoundOf(const Samples& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    // Copies the samples in the machine's own byte order, which is the order AUDIO_S16SYS names in
    // Mix.
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

Samples Mix(sdl::Voices& voices, std::size_t count) {
    std::vector<std::uint8_t> stream(count * 2, 0xAB);  // stale bytes the mix must not keep
    voices.MixInto(stream.data(), static_cast<int>(stream.size()), AUDIO_S16SYS, 0);
    Samples out(count);
    std::memcpy(out.data(), stream.data(), stream.size());
    return out;
}

constexpr int kFull = sdl::Voices::kFullVolume;

TEST(VoicesTest, ChannelsAddUpAtTheirVolumesClipAtTheLimitsAndEndWithTheirSound) {
    // In the first case 100 + 10 = 110 and -200 + 20 = -180, then 300 sounds alone and the fourth
    // sample is silence. Clipping turns 30000 + 10000 into 32767.
    struct Case {
        const char* what;
        Samples a;
        int volumeA;
        Samples b;
        int volumeB;
        Samples expected;
    } const cases[] = {
        {"two sounds add", {100, -200, 300}, kFull, {10, 20}, kFull, {110, -180, 300, 0}},
        {"half volume", {1000, -1000}, kFull / 2, {}, kFull, {500, -500, 0, 0}},
        {"silent", {1000}, 0, {}, kFull, {0, 0, 0, 0}},
        {"clipped high", {30000}, kFull, {10000}, kFull, {32767, 0, 0, 0}},
        {"clipped low", {-30000}, kFull, {-10000}, kFull, {-32768, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        sdl::Voices voices;
        voices.Play(0, SoundOf(c.a), c.volumeA, false);
        // An empty list becomes a null sound, and channel 0 must then be heard alone.
        voices.Play(1, c.b.empty() ? nullptr : SoundOf(c.b), c.volumeB, false);
        EXPECT_EQ(Mix(voices, 4), c.expected) << c.what;
        EXPECT_FALSE(voices.Playing(0)) << c.what << ": a sound shorter than the buffer is over";
        EXPECT_EQ(Mix(voices, 4), Samples(4, 0)) << c.what;
    }
}

TEST(VoicesTest, ASoundLongerThanTheBufferGoesOnInTheNextAndALoopStartsOverUntilHalted) {
    sdl::Voices voices;
    voices.Play(0, SoundOf({1, 2, 3}), kFull, false);
    voices.Play(2, SoundOf({10, 20}), kFull, true);
    EXPECT_EQ(Mix(voices, 2), (Samples{11, 22}));
    EXPECT_TRUE(voices.Playing(0));
    // The first sound's last sample meets the loop's restart, 3 + 10 = 13; after that the loop
    // goes on alone.
    EXPECT_EQ(Mix(voices, 5), (Samples{13, 20, 10, 20, 10}));
    EXPECT_FALSE(voices.Playing(0));
    EXPECT_FALSE(voices.Playing(1)) << "a channel never played";
    EXPECT_TRUE(voices.Playing(2));
    voices.Halt(2);
    EXPECT_FALSE(voices.Playing(2));
    EXPECT_EQ(Mix(voices, 2), (Samples{0, 0}));
}

TEST(VoicesTest, PlayingAgainOnAChannelCutsItsSoundAndStartsFromTheBeginning) {
    sdl::Voices voices;
    voices.Play(0, SoundOf({1, 2, 3, 4}), kFull, false);
    EXPECT_EQ(Mix(voices, 2), (Samples{1, 2}));
    voices.Play(0, SoundOf({7, 8}), kFull, false);
    // The old sound's 3 and 4 are never heard.
    EXPECT_EQ(Mix(voices, 3), (Samples{7, 8, 0}));
    voices.Play(-1, SoundOf({5}), kFull, false);  // no such channel: nothing sounds
    EXPECT_EQ(Mix(voices, 1), (Samples{0}));
}

}  // namespace
