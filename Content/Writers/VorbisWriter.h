// The Vorbis writer: 16-bit PCM encoded with libvorbisenc into an Ogg stream, with comments
// ("loopstart=1000" and the like).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VorbisWriterOptions {
    std::int32_t m_channels = 2;
    std::int32_t m_rate = 44100;
    float m_quality = 0.4f;  // -0.1 .. 1.0
    std::vector<std::string> m_comments;
};

// The whole file for `pcm` (interleaved frames); empty when the encoder refuses the settings.
std::vector<std::uint8_t> writeVorbis(const std::vector<std::int16_t>& pcm, const VorbisWriterOptions& options);
