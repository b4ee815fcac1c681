// The host's voice: texts spoken with libespeak-ng, resampled to the rate the pack's voice clips
// are stored at and written in the sample format.
//
// The synthesiser keeps state from one text to the next (so the same text can come out a few
// samples apart) and is not thread-safe. Each text is therefore spoken by a child process forked
// from a builder whose synthesiser is set up and has spoken nothing: every clip starts from the
// same state, whatever order the texts come in, and the pack stays the same from build to build.
// A pool of threads, one per core, forks the children, reads their samples back, resamples and
// encodes, so synthesis runs on every core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// The rate of the pack's voice clips (the synthesiser speaks at its own rate).
constexpr std::uint32_t k_voiceRate = 16000;

// 16-bit mono samples of `text` at k_voiceRate, peak-normalised, leading and trailing silence
// trimmed. Throws when the synthesiser cannot be set up or its child fails.
std::vector<std::int16_t> speak(const std::string& text);

// Every text spoken and written as a sample file, in the order of `texts`, on `threads` threads
// (0: one per core).
std::vector<std::vector<std::uint8_t>> speakAll(const std::vector<std::string>& texts, unsigned threads = 0);

// Resamples 16-bit mono samples from `fromRate` to `toRate` (windowed-sinc, band-limited below
// the lower rate's half).
std::vector<std::int16_t> resample(const std::vector<std::int16_t>& in, std::uint32_t fromRate, std::uint32_t toRate);

}  // namespace content
