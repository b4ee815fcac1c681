// Feeds arbitrary bytes to the Vorbis sound loader (".vorbis").
#include "SoundFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzSoundLoader<SoundLoader::k_vorbis>(data, size);
    return 0;
}
