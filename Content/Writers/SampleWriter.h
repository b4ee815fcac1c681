// The sample format's writer: 16-bit PCM encoded to 4-bit IMA ADPCM (high nibble first, one
// state per channel, no block headers) behind the six-word big-endian header. The encoder picks,
// for every sample, the code whose decode comes closest, tracking the engine's own decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SampleWriterOptions {
    std::uint32_t m_rate = 44100;
    std::int32_t m_channels = 1;  // 1 or 2; stereo samples are interleaved
    bool m_loop = false;
    bool m_secondFlag = false;
    bool m_midSide = false;  // stereo stored as mid and side
    std::uint32_t m_loopStart = 0;
    std::uint32_t m_loopLength = 0;
};

// The whole file for `pcm` (interleaved frames).
std::vector<std::uint8_t> writeSample(const std::vector<std::int16_t>& pcm, const SampleWriterOptions& options);
// The same, written to `path`; false when the file cannot be written.
bool writeSampleFile(const std::string& path, const std::vector<std::int16_t>& pcm, const SampleWriterOptions& options);

// Big-endian helpers shared by the audio writers.
void appendU32BE(std::vector<std::uint8_t>& out, std::uint32_t value);
void appendU16BE(std::vector<std::uint8_t>& out, std::uint16_t value);
bool writeBytesFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
