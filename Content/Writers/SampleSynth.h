// Synthesised interface sounds for the placeholder pack: short clicks and chimes made from
// decaying sines and noise, as 16-bit mono PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SynthSound {
    std::string m_name;  // file name without extension
    std::uint32_t m_rate = 22050;
    std::vector<std::int16_t> m_pcm;  // mono
};

// The interface sounds: "click", "hover", "back", "confirm", "chime", "error".
std::vector<SynthSound> synthInterfaceSounds();

// A sine tone of `ms` with an exponential decay (time constant `decayMs`) at `amplitude`.
void addDecayingTone(std::vector<std::int16_t>& pcm, std::uint32_t rate, double frequency, std::int32_t startMs,
                     std::int32_t ms, double decayMs, double amplitude);

// Seeded noise of `ms` with an exponential decay (time constant `decayMs`); `smoothing` from 0
// (white, a hiss) towards 1 (dull, a thud).
void addNoiseBurst(std::vector<std::int16_t>& pcm, std::uint32_t rate, std::int32_t startMs, std::int32_t ms,
                   double decayMs, double amplitude, double smoothing, std::uint32_t seed);

// Noise that swells and fades over `ms` while its colour brightens and dulls again: air rushing
// past.
void addWhoosh(std::vector<std::int16_t>& pcm, std::uint32_t rate, std::int32_t startMs, std::int32_t ms,
               double amplitude, std::uint32_t seed);

// A sine gliding from `fromHz` to `toHz` over `ms` (exponentially, as the ear hears pitch), with a
// rise and fall of its level so it starts and ends softly.
void addSweep(std::vector<std::int16_t>& pcm, std::uint32_t rate, double fromHz, double toHz, std::int32_t startMs,
              std::int32_t ms, double amplitude);
