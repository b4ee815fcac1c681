// Feeds arbitrary bytes to the sample loader (".gwsample").
#include "SoundFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzSoundLoader<SoundLoader::k_sample>(data, size);
    return 0;
}
