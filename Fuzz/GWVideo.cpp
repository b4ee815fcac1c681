// Feeds arbitrary bytes to the engine's own video player (header, sequences, key frames, image
// frames), preloaded or on demand: it must raise its engine error or play, never crash, read out
// of bounds or allocate without limit.
#include "VideoFuzzing.h"
#include "Video/FGWVideo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzVideoPlayer<FGWVideo>(data, size, size % 2 == 1);
    return 0;
}
