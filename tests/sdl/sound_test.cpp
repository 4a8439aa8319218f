/*
 * Checks the game's sounds from synthesised samples, through their WAV form, to channels of an SDL
 * mixer. Clips come from a key and are judged by their samples alone, while the mixer tests
 * register the same clips with a live engine and then watch what its sources do. The audio driver
 * is chosen through an environment variable that belongs to the whole process, so each mixer test
 * sets it before the mixer can open a device, and the fixture clears it afterwards. What a play
 * did is read from three places: the channel the mixer gave the source, the warnings in the
 * engine's log and the engine's own record of plays.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/sdl/stderr_capture.h"
#include "platform/sdl/wav.h"
#include "scenes/clips.h"
#include "platform/sdl/mixer.h"
#include "sdl_fixture.h"
#include "support/temp_dir.h"

namespace {

// Each comparison adds 1 or 0, so a log without warnings gives 0.
int WarningsIn(const engine::Log& log) {
    int n = 0;
    for (const auto& line : log.lines()) n += line.level == engine::Log::Level::Warning;
    return n;
}

TEST(ClipTest, EverySoundIsShortAudibleUnclippedAndItsOwn) {
    std::set<std::vector<std::int16_t>> distinct;
    for (std::string_view key : scenes::kClipKeys) {
        const auto clip = scenes::SynthesiseClip(key);
        ASSERT_FALSE(clip.empty()) << key;
        // The limit is a count of samples: one and a half seconds at the clip sample rate.
        EXPECT_LT(clip.size(), static_cast<std::size_t>(1.5 * engine::kClipSampleRate)) << key;
        int peak = 0;
        // The sample is widened to int before abs, because -32768 has no positive counterpart in
        // 16 bits.
        for (auto s : clip) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 8000) << key;
        EXPECT_LT(peak, 32000) << key;
        // Starts and ends at rest, so a cut or a restart does not click.
        EXPECT_LT(std::abs(clip.front()) + std::abs(clip.back()), 200) << key;
        distinct.insert(clip);
    }
    // Equal clips fall together in the set, so two keys giving the same samples would make it
    // smaller than the key list.
    EXPECT_EQ(distinct.size(), std::size(scenes::kClipKeys));
    EXPECT_TRUE(scenes::SynthesiseClip("no such clip").empty());
}

TEST(ClipTest, TheWavFormHoldsEverySample) {
    const std::vector<std::int16_t> samples{0, 1000, -1000, 32767};
    const auto wav = sdl::ToWav(samples);
    // A 44-byte header and two bytes a sample: four samples make 44 + 8 = 52 bytes.
    ASSERT_EQ(wav.size(), 44 + samples.size() * 2);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    // The second sample starts at byte 46, after the header and one sample; 1000 is 0x03E8, so E8
    // comes first.
    EXPECT_EQ(wav[44 + 2], 0xE8);  // 1000, little-endian
    EXPECT_EQ(wav[44 + 3], 0x03);
}

// What a library prints on its own while the device is looked for goes to the log file only.
TEST(StderrCaptureTest, WhatLibrariesPrintGoesIntoTheLogFileAndStandardErrorComesBack) {
    testing_support::TempDir dir;
    const auto file = dir.path() / "ludo.log";
    engine::Log log;
    log.SetEcho(false);
    log.OpenFile(file);
    // Device and inode together identify what a descriptor points at, so equal pairs before and
    // after show that standard error leads to the same place again.
    struct stat before {}, after {};
    ASSERT_EQ(fstat(STDERR_FILENO, &before), 0);
    {
        // The capture lasts as long as this block; its end must come before the second fstat and
        // before the file is read.
        sdl::StderrCapture toLog(log, "audio library");
        std::fprintf(stderr, "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default\n");
        // Goes straight to the descriptor, so a capture that replaced only the stdio stream would
        // miss it. The second newline makes an empty line, which must not appear in the file.
        const char raw[] = "written past stdio\n\n";
        ASSERT_EQ(::write(STDERR_FILENO, raw, sizeof raw - 1), static_cast<ssize_t>(sizeof raw - 1));
    }
    ASSERT_EQ(fstat(STDERR_FILENO, &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "standard error is given back";
    EXPECT_EQ(before.st_dev, after.st_dev);
    EXPECT_TRUE(log.lines().empty()) << "no line of the game's own";
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "[info] audio library: ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default\n"
              "[info] audio library: written past stdio\n");
}

class MixerTest : public sdl_testing::SdlTest {
protected:
    MixerTest() { scenes::RegisterClips(engine_.clips()); }
    // The variable outlives a test, so without this the next one would inherit the driver chosen
    // here.
    ~MixerTest() override { unsetenv("SDL_AUDIODRIVER"); }

    // The clip's key serves as the object's name too. The source is owned by the scene, so the
    // reference is good only while that scene lives.
    engine::AudioSource& Source(const std::string& clip) {
        return scene().CreateObject(clip).AddComponent<engine::AudioSource>(clip, false, false, 1.0f);
    }
};

TEST_F(MixerTest, WithoutAnAudioDeviceTheGameIsSilentWithOneWarning) {
    setenv("SDL_AUDIODRIVER", "no-such-device", 1);
    auto mixer = sdl::Mixer::Open(engine_);
    EXPECT_TRUE(mixer->silent());
    auto& dice = Source("dice");
    dice.Play();
    dice.Play();
    Source("win").Play();
    EXPECT_EQ(WarningsIn(engine_.log()), 1);
    // Counts both plays of the dice and the one of the win, though none was heard.
    EXPECT_EQ(engine_.TakePlays().size(), 3u);  // the game still sees every play
}

TEST_F(MixerTest, EachSourcePlaysOnAChannelOfItsOwnAndARestartKeepsIt) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto mixer = sdl::Mixer::Open(engine_);
    ASSERT_FALSE(mixer->silent());
    EXPECT_EQ(WarningsIn(engine_.log()), 0);
    std::vector<engine::AudioSource*> sources;
    for (std::string_view key : scenes::kClipKeys) sources.push_back(&Source(std::string(key)));
    std::set<int> channels;
    for (auto* s : sources) {
        s->Play();
        channels.insert(mixer->ChannelOf(*s));
    }
    // Channels are gathered in a set, so two sources sharing one would leave it smaller than the
    // list of sources.
    EXPECT_EQ(channels.size(), sources.size());
    EXPECT_EQ(WarningsIn(engine_.log()), 0) << "every clip loaded as it was first played";
    EXPECT_FALSE(channels.contains(-1));
    const int dice = mixer->ChannelOf(*sources[2]);
    sources[2]->Play();
    EXPECT_EQ(mixer->ChannelOf(*sources[2]), dice);
    sources[2]->Stop();
    // -1 means the source holds no channel.
    EXPECT_EQ(mixer->ChannelOf(*sources[2]), -1);
}

// The window attaches the mixer before its first frame and opens the device after it; a
// sound played before that opens the device itself and is heard.
TEST_F(MixerTest, AnAttachedMixerOpensItsDeviceWhenStartedOrWithTheFirstSound) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The first pass opens the device through Start, the second through a sound. Each pass has a
    // mixer of its own, gone before the next is attached.
    for (const bool soundFirst : {false, true}) {
        auto mixer = sdl::Mixer::Attach(engine_);
        EXPECT_TRUE(mixer->silent());
        auto& dice = Source("dice");
        if (soundFirst) {
            dice.Play();
            EXPECT_FALSE(mixer->silent());
            EXPECT_NE(mixer->ChannelOf(dice), -1);
        }
        mixer->Start();
        // A second Start must leave an open device as it is.
        mixer->Start();
        EXPECT_FALSE(mixer->silent()) << soundFirst;
        dice.Play();
        EXPECT_NE(mixer->ChannelOf(dice), -1) << soundFirst;
    }
    EXPECT_EQ(WarningsIn(engine_.log()), 0);
}

TEST_F(MixerTest, WithTheSoundSwitchedOffNothingSoundsButTheGameStillSeesEveryPlay) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto mixer = sdl::Mixer::Open(engine_);
    ASSERT_FALSE(mixer->silent());
    auto& dice = Source("dice");
    engine_.SetSoundOn(false);
    dice.Play();
    EXPECT_EQ(mixer->ChannelOf(dice), -1);
    engine_.SetSoundOn(true);
    dice.Play();
    EXPECT_NE(mixer->ChannelOf(dice), -1);
    // The play made while the sound was off is recorded just like the one after it.
    EXPECT_EQ(engine_.TakePlays(), (std::vector<std::string>{"dice", "dice"}));
}

TEST_F(MixerTest, ASoundPlaysOnWhenItsSceneGoesAndALoopStopsWithIt) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto mixer = sdl::Mixer::Open(engine_);
    ASSERT_FALSE(mixer->silent());
    // Built by hand because Source passes false for the third argument, and this one has to loop.
    auto& loop = scene().CreateObject("loop").AddComponent<engine::AudioSource>("button", false, true, 1.0f);
    auto& click = Source("win");  // the longest clip, so that it still sounds when checked
    loop.Play();
    click.Play();
    // The channel numbers are taken now, since both sources go with their scene and must not be
    // touched after it.
    const int loopChannel = mixer->ChannelOf(loop);
    const int clickChannel = mixer->ChannelOf(click);
    engine_.LoadScene("Fixture");  // a tap that changes the scene
    engine_.RunFrame(1.0 / 30);
    EXPECT_TRUE(mixer->Playing(clickChannel));
    EXPECT_FALSE(mixer->Playing(loopChannel));
    // The next scene's first source does not take the channel that still sounds.
    auto& next = Source("dice");
    next.Play();
    EXPECT_NE(mixer->ChannelOf(next), clickChannel);
}

TEST_F(MixerTest, AClipIsMadeOnlyWhenFirstPlayedAndThenKept) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    int made = 0;
    engine_.clips().Register("counted", [&made] {
        ++made;
        // Silence is enough here: the test counts how often the clip is made, not how it sounds.
        return std::vector<std::int16_t>(441, 0);
    });
    auto mixer = sdl::Mixer::Open(engine_);
    EXPECT_EQ(made, 0) << "opening the device makes no clip";
    auto& source = Source("counted");
    source.Play();
    source.Play();
    EXPECT_EQ(made, 1);
    Source("no such clip").Play();
    EXPECT_EQ(WarningsIn(engine_.log()), 0) << "a clip the game does not have plays nothing";
}

TEST_F(MixerTest, AClosedMixerLeavesTheEngine) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto& button = Source("button");
    {
        // The mixer dies at the end of this block while the engine and the source live on, which
        // is what the next play relies on.
        auto mixer = sdl::Mixer::Open(engine_);
        button.Play();
    }
    button.Play();  // reaches no mixer that is gone
    EXPECT_EQ(engine_.TakePlays().size(), 2u);
}

}  // namespace
