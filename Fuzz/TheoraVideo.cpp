// Feeds arbitrary bytes to the Theora player (Ogg pages, Theora headers and frames): it must
// raise its engine error or play, never crash, read out of bounds or allocate without limit.
#include "VideoFuzzing.h"
#include "Video/FVideoTheora.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzVideoPlayer<FVideoTheora>(data, size, false);
    return 0;
}
