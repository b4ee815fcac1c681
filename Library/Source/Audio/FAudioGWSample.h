// The sample format (".gwsample", and ".samp" for music instruments): six big-endian words
// (version 4, decoded bytes, flags, rate, loop start, loop length) and 4-bit IMA ADPCM codes.
// Flags: bit 0 loop, bit 1 a second flag kept on the asset, bit 2 stereo, bit 3 mid/side
// stereo. A sample is decoded whole when it loads, or, for an asset that keeps its source,
// while it plays into its chunk ring.
#pragma once

#include "Audio/FSoundAsset.h"
#include "Utilities/FInStreambuf.h"

#include <cstdint>

struct FGWSampleHeader {
    static constexpr std::uint32_t k_version = 4;
    static constexpr std::uint32_t k_flagLoop = 1;
    static constexpr std::uint32_t k_flagSecond = 2;
    static constexpr std::uint32_t k_flagStereo = 4;
    static constexpr std::uint32_t k_flagMidSide = 8;
    static constexpr int k_bytes = 24;

    std::uint32_t m_version = k_version;
    std::uint32_t m_pcmBytes = 0;
    std::uint32_t m_flags = 0;
    std::uint32_t m_rate = 0;
    std::uint32_t m_loopStart = 0;
    std::uint32_t m_loopLength = 0;

    std::int32_t channels() const { return (m_flags & k_flagStereo) ? 2 : 1; }
    bool midSide() const { return (m_flags & k_flagStereo) && (m_flags & k_flagMidSide); }
    std::int32_t frames() const {
        return static_cast<std::int32_t>(m_pcmBytes / static_cast<std::uint32_t>(channels()) / 2);
    }
    // The frames divided by the rate in whole kilohertz (integer divisions: a 44100 Hz sample
    // of 44100 frames lasts 1002 ms), which is the length the game times its steps by.
    std::int32_t durationMs() const;
};

class FAudioGWSampleModule {
public:
    // Reads and checks the header: a version other than 4 and a rate of 0 raise the
    // corrupted-file error.
    static FGWSampleHeader readHeader(FInStreambuf& stream);
    // The loader's decode: the header's fields onto the asset, then the whole sound decoded, or
    // the stream decoder installed when the asset keeps its source.
    static void decode(FSoundAsset& asset);
    // The stream decoder: chunks of max(16384, rate / 2) frames, the sample again from its start
    // for every pass of a looping sound. The ring's thread.
    static void streamDecode(FSoundAsset& asset, FAudioStreamRing& ring);
};
