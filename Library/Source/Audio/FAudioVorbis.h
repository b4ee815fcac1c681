// Ogg Vorbis sounds (".vorbis"), decoded whole at load or streamed into the chunk ring, with
// their loop points and length from the Vorbis comments "loopstart=", "looplength=" and
// "length=" (the loop needs both loop comments).
#pragma once

#include "Audio/FSoundAsset.h"

#include <cstdint>

class FAudioVorbisModule {
public:
    // The most frames a sound is decoded whole to; longer ones are streamed.
    static constexpr std::int64_t k_longestDecoded = std::int64_t{1} << 22;

    // The loader's decode: headers and comments, then the whole sound, or the stream decoder
    // when the asset keeps its source or declares more than k_longestDecoded frames. A stream
    // that decodes to more than it declares raises the corrupted-file error.
    static void decode(FSoundAsset& asset);
    // Chunks of about one second of samples (all channels counted); the sound again from its
    // start for every pass of a looping sound. The ring's thread.
    static void streamDecode(FSoundAsset& asset, FAudioStreamRing& ring);

    // A decoded float sample as 16 bits: clamp(f x 32767) truncated toward zero.
    static std::int16_t toSample(float value);
};
