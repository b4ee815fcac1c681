// The show's voices: texts spoken with libespeak-ng, resampled to the rate the pack's voice clips
// are stored at and written in the sample format.
//
// The synthesiser keeps state from one text to the next (so the same text can come out a few
// samples apart) and is not thread-safe. The texts are therefore spoken by the builder's small
// speaker program (Content/Speaker), which sets the synthesiser up once and speaks each text in
// a child forked from that untouched state: every clip is the same whatever came before it, and
// the pack stays the same from build to build. A pool of threads, one per core, each with a
// speaker of its own, speaks, resamples and encodes, so synthesis runs on every core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace content {

// The rate of the pack's voice clips (the synthesiser speaks at its own rate).
constexpr std::uint32_t k_voiceRate = 16000;

// A voice of the synthesiser: its name with any variant ("en-us+f2"), pitch and pitch range (0 to
// 100, 50 normal) and speed. The default is the host's voice.
struct Voice {
    std::string name = "en-us";
    std::int32_t pitch = 50;
    std::int32_t range = 50;
    std::int32_t wordsPerMinute = 155;
};

struct SpokenText {
    std::string words;
    Voice voice;
};

// 16-bit mono samples of `text` at k_voiceRate, peak-normalised, leading and trailing silence
// trimmed. Throws when the speaker cannot start or fails (an unknown voice among them).
std::vector<std::int16_t> speak(const std::string& text, const Voice& voice = Voice());

// Every text spoken and written as a sample file, in the order of `texts`, on `threads` threads
// (0: one per core). Plain strings are spoken in the host's voice.
std::vector<std::vector<std::uint8_t>> speakAll(const std::vector<SpokenText>& texts, unsigned threads = 0);
std::vector<std::vector<std::uint8_t>> speakAll(const std::vector<std::string>& texts, unsigned threads = 0);

// Resamples 16-bit mono samples from `fromRate` to `toRate` (windowed-sinc, band-limited below
// the lower rate's half).
std::vector<std::int16_t> resample(const std::vector<std::int16_t>& in, std::uint32_t fromRate, std::uint32_t toRate);

}  // namespace content
