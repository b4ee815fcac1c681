// Feeds arbitrary bytes through the streamed path: the first byte chooses the loader (even: Vorbis,
// odd: sample), the rest is the file. The sound keeps its source, so its decoder runs on the ring's
// thread while the chunks are played.
#include "SoundFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        fuzzSoundLoader<SoundLoader::k_sample>(data + 1, size - 1, true);
    } else {
        fuzzSoundLoader<SoundLoader::k_vorbis>(data + 1, size - 1, true);
    }
    return 0;
}
