// Feeds arbitrary bytes to the engine's JPEG decoder: it must raise its engine error or decode,
// never crash, read out of bounds or allocate without limit.
#include "Images/FImage.h"
#include "Images/FImageInput.h"
#include "Images/FJpegDecompress.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Only the first error of a run is reported; every later one unwinds as TreatedException.
    static const bool quiet = [] {
        FErrorReporter::instance().reportNarrow("fuzzing");
        return true;
    }();
    (void)quiet;
    FImage image;
    FMemoryImageInput input(data, size);
    try {
        FJpegDecompress(input).decode(image);
    } catch (const FDebug::wruntime_error&) {}
    return 0;
}
