/*
 * Builds short sounds by mixing generated layers into PCM buffers that start empty. Each generator
 * turns its start and length from milliseconds into sample positions, extends the buffer with
 * silence if it is too short, and adds to what is already there, so layers can overlap. Sums are
 * clamped after each layer, which keeps loud overlaps from wrapping round to the opposite sign.
 */
#include "SampleSynth.h"

#include <algorithm>
#include <cmath>

void addDecayingTone(std::vector<std::int16_t>& pcm, std::uint32_t rate, double frequency, std::int32_t startMs,
                     std::int32_t ms, double decayMs, double amplitude) {
    // Times must not be negative, as the cast would turn them into huge positions. At 22050 Hz a
    // start of 60 ms gives sample 1323.
    const std::size_t first = static_cast<std::size_t>(startMs) * rate / 1000;
    const std::size_t count = static_cast<std::size_t>(ms) * rate / 1000;
    if (pcm.size() < first + count) pcm.resize(first + count, 0);
    const double attack = rate * 0.002;  // 2 ms, so the tone starts without a click of its own
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double envelope = std::min(1.0, i / attack) * std::exp(-t * 1000.0 / decayMs);
        const double value = pcm[first + i] + amplitude * 32767.0 * envelope * std::sin(2.0 * M_PI * frequency * t);
        pcm[first + i] = static_cast<std::int16_t>(std::clamp(value, -32767.0, 32767.0));
    }
}

namespace {

// Adds `value(i, count)` (-1 to 1) times `amplitude` to `ms` of samples from `startMs`.
template <class Value>
void mixIn(std::vector<std::int16_t>& pcm, std::uint32_t rate, std::int32_t startMs, std::int32_t ms, double amplitude,
           Value&& value) {
    const std::size_t first = static_cast<std::size_t>(startMs) * rate / 1000;
    const std::size_t count = static_cast<std::size_t>(ms) * rate / 1000;
    if (pcm.size() < first + count) pcm.resize(first + count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const double mixed = pcm[first + i] + amplitude * 32767.0 * value(i, count);
        pcm[first + i] = static_cast<std::int16_t>(std::clamp(mixed, -32767.0, 32767.0));
    }
}

// The next value (-1 to 1) of a seeded noise.
double nextNoise(std::uint32_t& seed) {
    // Unsigned arithmetic wraps modulo 2^32, and the result read as signed spans -1 to just below
    // 1. The seed is a reference, so each call moves the sequence on and equal starting seeds
    // repeat the same noise.
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(static_cast<std::int32_t>(seed)) / 2147483648.0;
}

}  // namespace

void addNoiseBurst(std::vector<std::int16_t>& pcm, std::uint32_t rate, std::int32_t startMs, std::int32_t ms,
                   double decayMs, double amplitude, double smoothing, std::uint32_t seed) {
    double smoothed = 0;
    mixIn(pcm, rate, startMs, ms, amplitude, [&](std::size_t i, std::size_t) {
        // A running average dulls the noise: with smoothing 0.6, a steady input of 1 gives 0.4,
        // then 0.64.
        smoothed = smoothed * smoothing + nextNoise(seed) * (1 - smoothing);
        return std::exp(-static_cast<double>(i) * 1000.0 / rate / decayMs) * smoothed;
    });
}

void addWhoosh(std::vector<std::int16_t>& pcm, std::uint32_t rate, std::int32_t startMs, std::int32_t ms,
               double amplitude, std::uint32_t seed) {
    double low = 0;
    mixIn(pcm, rate, startMs, ms, amplitude, [&](std::size_t i, std::size_t count) {
        const double swell = std::sin(M_PI * static_cast<double>(i) / count);
        // The filter follows the noise faster as the swell peaks, its factor going from 0.03 to
        // 0.33 and back, which lets through more high frequencies in the middle.
        low += (0.03 + 0.3 * swell) * (nextNoise(seed) - low);
        return swell * low * 2.5;
    });
}

void addSweep(std::vector<std::int16_t>& pcm, std::uint32_t rate, double fromHz, double toHz, std::int32_t startMs,
              std::int32_t ms, double amplitude) {
    double phase = 0;
    mixIn(pcm, rate, startMs, ms, amplitude, [&](std::size_t i, std::size_t count) {
        const double t = static_cast<double>(i) / count;
        // Phase is summed step by step because the frequency changes with each sample. Both
        // frequencies must be above zero; from 200 to 800 Hz the halfway point is 400 Hz.
        phase += 2.0 * M_PI * fromHz * std::pow(toHz / fromHz, t) / rate;
        return std::sin(M_PI * t) * std::sin(phase);
    });
}

std::vector<SynthSound> synthInterfaceSounds() {
    std::vector<SynthSound> sounds;
    // The returned reference lasts only until the next call, since push_back may move the
    // elements. Finish each sound before making the next.
    auto make = [&](const char* name) -> SynthSound& {
        sounds.push_back(SynthSound{name, 22050, {}});
        return sounds.back();
    };
    SynthSound& click = make("click");
    addNoiseBurst(click.m_pcm, click.m_rate, 0, 30, 30 / 4.0, 0.7, 0.6, 0x2545F491u);
    addDecayingTone(click.m_pcm, click.m_rate, 1800, 0, 40, 8, 0.3);

    SynthSound& hover = make("hover");
    addDecayingTone(hover.m_pcm, hover.m_rate, 2400, 0, 35, 10, 0.25);

    SynthSound& back = make("back");
    addDecayingTone(back.m_pcm, back.m_rate, 660, 0, 90, 30, 0.45);
    // Starts at 60 ms, while the first tone is still fading, and lengthens the buffer to 180 ms.
    addDecayingTone(back.m_pcm, back.m_rate, 440, 60, 120, 40, 0.45);

    SynthSound& confirm = make("confirm");
    addDecayingTone(confirm.m_pcm, confirm.m_rate, 523.25, 0, 120, 40, 0.4);
    addDecayingTone(confirm.m_pcm, confirm.m_rate, 783.99, 70, 180, 60, 0.4);

    SynthSound& chime = make("chime");
    addDecayingTone(chime.m_pcm, chime.m_rate, 880, 0, 600, 180, 0.35);
    addDecayingTone(chime.m_pcm, chime.m_rate, 1318.5, 0, 600, 150, 0.25);
    addDecayingTone(chime.m_pcm, chime.m_rate, 1760, 0, 600, 120, 0.15);

    SynthSound& error = make("error");
    // Two tones 13 Hz apart beat against each other, giving a rough, uneasy sound.
    addDecayingTone(error.m_pcm, error.m_rate, 220, 0, 200, 90, 0.5);
    addDecayingTone(error.m_pcm, error.m_rate, 233, 0, 200, 90, 0.5);
    return sounds;
}
