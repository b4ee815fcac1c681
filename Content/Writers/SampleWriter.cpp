/*
 * Encodes 16-bit PCM as a 24-byte big-endian header followed by 4-bit ADPCM codes, two to a byte.
 * Each code is chosen by running the decoder itself on trial copies of the channel state, so the
 * encoder follows exactly what playback will reconstruct and errors do not build up unseen.
 */
#include "SampleWriter.h"

#include "Audio/FImaAdpcm.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

void appendU32BE(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void appendU16BE(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

bool writeBytesFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // If the file can't be opened, the stream is already failed, the write does nothing and the
    // result is false.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

namespace {

// The code whose decode lands nearest to `target`; the channel moves on with it.
int encodeOne(FImaAdpcm::Channel& channel, std::int32_t target) {
    int best = 0;
    std::int64_t bestError = -1;
    for (int code = 0; code < 16; ++code) {
        // Trials run on a copy because decoding changes the state; only the winning code advances
        // the real channel. On a tie the lowest code stays.
        FImaAdpcm::Channel trial = channel;
        const std::int64_t error = std::llabs(static_cast<std::int64_t>(trial.decode(code)) - target);
        if (bestError < 0 || error < bestError) {
            bestError = error;
            best = code;
        }
    }
    channel.decode(best);
    return best;
}

}  // namespace

std::vector<std::uint8_t> writeSample(const std::vector<std::int16_t>& pcm, const SampleWriterOptions& options) {
    const std::int32_t channels = options.m_channels == 2 ? 2 : 1;
    const bool midSide = channels == 2 && options.m_midSide;
    // An incomplete last frame is dropped: five stereo samples make two frames, and the size field
    // then says 8 bytes of decoded PCM.
    const std::size_t frames = pcm.size() / static_cast<std::size_t>(channels);
    std::vector<std::uint8_t> out;
    appendU32BE(out, 4);
    appendU32BE(out, static_cast<std::uint32_t>(frames * static_cast<std::size_t>(channels) * 2));
    // A looping mid/side stereo sample without the second flag gets 1 + 4 + 8 = 13.
    appendU32BE(out, (options.m_loop ? 1u : 0u) | (options.m_secondFlag ? 2u : 0u) | (channels == 2 ? 4u : 0u) |
                         (midSide ? 8u : 0u));
    appendU32BE(out, options.m_rate);
    appendU32BE(out, options.m_loopStart);
    appendU32BE(out, options.m_loopLength);

    FImaAdpcm::Channel states[2];
    int pending = -1;
    auto put = [&](int code) {
        if (pending < 0) {
            pending = code;
        } else {
            // The earlier code takes the high half, so in stereo each byte holds one frame, with
            // left or mid first.
            out.push_back(static_cast<std::uint8_t>((pending << 4) | code));
            pending = -1;
        }
    };
    for (std::size_t f = 0; f < frames; ++f) {
        if (channels == 1) {
            put(encodeOne(states[0], pcm[f]));
            continue;
        }
        const std::int32_t left = pcm[2 * f];
        const std::int32_t right = pcm[2 * f + 1];
        if (midSide) {
            // Left 1000 and right 600 become mid 800 and side 200. Halving keeps both within 16
            // bits.
            put(encodeOne(states[0], (left + right) / 2));
            put(encodeOne(states[1], (left - right) / 2));
        } else {
            put(encodeOne(states[0], left));
            put(encodeOne(states[1], right));
        }
    }
    // An odd number of mono frames leaves one code over, which is padded with a zero low half.
    if (pending >= 0) out.push_back(static_cast<std::uint8_t>(pending << 4));
    return out;
}

bool writeSampleFile(const std::string& path, const std::vector<std::int16_t>& pcm,
                     const SampleWriterOptions& options) {
    return writeBytesFile(path, writeSample(pcm, options));
}
