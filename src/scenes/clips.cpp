/*
 * Synthesises the game's sound effects from sine waves and noise. Each effect function mixes its
 * voices into a Track, whose Finish fades, normalises and converts the sum to 16-bit samples.
 * SynthesiseClip maps a key to its effect, and RegisterClips hands the library a callback per key,
 * so no samples are computed at registration.
 */
#include "clips.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace scenes {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = engine::kClipSampleRate;

// A buffer of float samples that effects are mixed into.
class Track {
public:
    explicit Track(double seconds) : samples_(static_cast<std::size_t>(seconds * kRate), 0.0) {}

    // Adds `voice(t)` from `start` for `length` seconds, under `envelope(t / length)`.
    void Add(double start, double length, const std::function<double(double)>& voice,
             const std::function<double(double)>& envelope) {
        const auto first = static_cast<std::size_t>(start * kRate);
        const auto count = static_cast<std::size_t>(length * kRate);
        // Stops at the end of the buffer, so a voice that runs past the track is cut off rather
        // than lengthening it.
        for (std::size_t i = 0; i < count && first + i < samples_.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Voices are summed, so overlapping ones blend. The voice gets seconds since its own
            // start, the envelope the fraction of its length from 0 to 1.
            samples_[first + i] += voice(t) * envelope(t / length);
        }
    }

    std::vector<std::int16_t> Finish(double peak) {
        // Short fades at both ends keep the clip free of clicks.
        const std::size_t fade = std::min(static_cast<std::size_t>(0.004 * kRate), samples_.size() / 2);
        // The first and last samples get a gain of 0. Limiting the fade to half the clip keeps the
        // two ramps from overlapping in a very short one.
        for (std::size_t i = 0; i < fade; ++i) {
            const double gain = static_cast<double>(i) / static_cast<double>(fade);
            samples_[i] *= gain;
            samples_[samples_.size() - 1 - i] *= gain;
        }
        // The tiny starting value avoids a division by zero for a silent track.
        double loudest = 1e-9;
        for (double s : samples_) loudest = std::max(loudest, std::abs(s));
        std::vector<std::int16_t> out;
        out.reserve(samples_.size());
        // Scaling by the loudest sample makes the level independent of how many voices were mixed.
        // A peak of 0.6 puts the loudest sample at about 19660; a peak above 1 would not fit in 16
        // bits.
        for (double s : samples_) out.push_back(static_cast<std::int16_t>(std::lround(s / loudest * peak * 32767)));
        return out;
    }

private:
    std::vector<double> samples_;
};

double Sine(double frequency, double t) { return std::sin(2 * kPi * frequency * t); }

// A bell-like tone: a fundamental with a few quieter overtones.
double Bell(double frequency, double t) {
    return Sine(frequency, t) + 0.5 * Sine(frequency * 2.76, t) + 0.25 * Sine(frequency * 5.4, t);
}

// A soft square-ish tone for the fanfare: odd harmonics, falling off quickly.
double Brass(double frequency, double t) {
    return Sine(frequency, t) + 0.33 * Sine(frequency * 3, t) + 0.15 * Sine(frequency * 5, t) +
           0.2 * Sine(frequency * 2, t);
}

// Repeatable noise, so the clips are the same on every run.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    double operator()() {
        // Unsigned arithmetic wraps around by definition, so a given seed yields the same sequence
        // everywhere.
        state_ = state_ * 1664525u + 1013904223u;
        // The upper 24 bits are scaled to the range from -1 up to, but not including, 1.
        return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 24) * 2 - 1;
    }

private:
    std::uint32_t state_;
};

// The rate applies to the whole voice, not to a second: Decay(9) falls to about 0.0001 by the end,
// however long the voice is.
auto Decay(double rate) {
    return [rate](double x) { return std::exp(-rate * x); };
}

// Rises in a straight line to 1 at `attack`, also a fraction of the length, then dies away.
// Swell(0.05) on a 0.34 s voice peaks after 0.017 s.
auto Swell(double attack) {
    return [attack](double x) { return x < attack ? x / attack : std::exp(-3 * (x - attack)); };
}

std::vector<std::int16_t> Click() {
    Track track(0.06);
    track.Add(0, 0.05, [](double t) { return Sine(1800, t) + 0.4 * Sine(3600, t); }, Decay(9));
    Noise noise(7);
    track.Add(0, 0.006, [&](double) { return noise(); }, Decay(4));
    return track.Finish(0.55);
}

std::vector<std::int16_t> DiceRattle() {
    Track track(0.5);
    Noise noise(11);
    const double hits[] = {0, 0.05, 0.085, 0.14, 0.2, 0.235, 0.29, 0.36, 0.41};
    // Holds the smoothing filter's last output. It lives outside the loop, so the noise runs on
    // from one knock to the next.
    double previous = 0;
    for (std::size_t i = 0; i < std::size(hits); ++i) {
        // The pitch cycles through 900, 1160 and 1420 Hz.
        const double pitch = 900 + 260 * static_cast<double>(i % 3);
        // A knock: a pitched body and a burst of smoothed noise, each a little different.
        track.Add(hits[i], 0.045, [&, pitch](double t) {
            previous = 0.6 * previous + 0.4 * noise();
            return 0.7 * Sine(pitch, t) + previous;
        }, Decay(7));
    }
    return track.Finish(0.6);
}

std::vector<std::int16_t> PieceTap() {
    Track track(0.09);
    // Because the frequency argument itself depends on t, the phase is 520t - 900t², and the pitch
    // heard falls twice as fast as the argument: from 520 to 376 Hz over 0.08 s.
    track.Add(0, 0.08, [](double t) { return Sine(520 - 900 * t, t) + 0.3 * Sine(1250, t); }, Decay(10));
    return track.Finish(0.5);
}

std::vector<std::int16_t> Capture() {
    Track track(0.45);
    // A falling swoop, as of a piece knocked off the board, ending on a low thud.
    track.Add(0, 0.34, [](double t) {
        // The phase is the integral of a frequency of 700 - 1500t, so the pitch glides evenly from
        // 700 to 190 Hz. Putting that frequency straight into Sine would make it fall twice as
        // fast.
        const double phase = 2 * kPi * (700 * t - 0.5 * 1500 * t * t);
        return std::sin(phase) + 0.3 * std::sin(2 * phase);
    }, Swell(0.05));
    track.Add(0.3, 0.15, [](double t) { return Sine(110, t); }, Decay(6));
    return track.Finish(0.6);
}

std::vector<std::int16_t> WinFanfare() {
    Track track(1.25);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (std::size_t i = 0; i < std::size(notes); ++i) {
        const double start = 0.13 * static_cast<double>(i);
        const double length = i + 1 == std::size(notes) ? 0.85 : 0.2;
        const double f = notes[i];
        track.Add(start, length, [f](double t) { return Brass(f, t) * (1 + 0.04 * Sine(5.5, t)); }, Swell(0.08));
    }
    // Starts with the last note, at 3 × 0.13 s, and puts two lower notes under it to end on a
    // chord.
    track.Add(0.39, 0.85, [](double t) { return 0.5 * Brass(659.25, t) + 0.5 * Brass(783.99, t); }, Swell(0.1));
    return track.Finish(0.6);
}

std::vector<std::int16_t> HouseChime() {
    Track track(0.8);
    track.Add(0, 0.75, [](double t) { return Bell(880, t); }, Decay(5));
    track.Add(0.12, 0.65, [](double t) { return Bell(1318.5, t); }, Decay(5));
    return track.Finish(0.5);
}

std::vector<std::int16_t> StarSparkle() {
    Track track(0.45);
    const double notes[] = {1568, 2093, 2637, 3136, 3520};
    for (std::size_t i = 0; i < std::size(notes); ++i) {
        const double f = notes[i];
        // The last note starts at 0.2 s and lasts 0.25 s, just filling the track. The factor 2.01
        // is slightly off the octave, which adds a shimmer.
        track.Add(0.05 * static_cast<double>(i), 0.25, [f](double t) { return Sine(f, t) + 0.3 * Sine(f * 2.01, t); },
                  Decay(8));
    }
    return track.Finish(0.45);
}

}  // namespace

// A new entry in kClipKeys needs a branch here as well, or its clip is empty.
std::vector<std::int16_t> SynthesiseClip(std::string_view key) {
    if (key == "button") return Click();
    if (key == "dismissal") return Capture();
    if (key == "dice") return DiceRattle();
    if (key == "win") return WinFanfare();
    if (key == "safeHouse") return HouseChime();
    if (key == "star") return StarSparkle();
    if (key == "piece") return PieceTap();
    return {};
}

void RegisterClips(engine::ClipLibrary& library) {
    // The key is captured by value because the callback outlives the loop; the view stays valid
    // since it points at a string literal.
    for (std::string_view key : kClipKeys)
        library.Register(std::string(key), [key] { return SynthesiseClip(key); });
}

}  // namespace scenes
