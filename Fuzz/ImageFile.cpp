// Feeds arbitrary bytes to the image decoders of screen-file pictures: as a PNG (with its
// placement trailer, for a colour image and for a grey one asked as alpha) and as a J32 (a JPEG
// colour part and a PNG alpha part): each must raise its engine error or decode, never crash,
// read out of bounds or allocate without limit.
#include "Images/FImage.h"
#include "Images/FImageInput.h"
#include "Images/FJpeg32.h"
#include "Images/FPngDecode.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Only the first error of a run is reported; every later one unwinds as TreatedException.
    static const bool quiet = [] {
        FErrorReporter::instance().reportNarrow("fuzzing");
        return true;
    }();
    (void)quiet;
    for (const int kind : {0, 2, 5}) {
        FImage image;
        if (kind != 0) image.setPixelFormatKind(kind);
        FMemoryImageInput input(data, size);
        try {
            decodePngImage(input, image);
        } catch (const FDebug::wruntime_error&) {}
    }
    FImage image;
    FMemoryImageInput input(data, size);
    try {
        decodeJ32Image(input, image);
    } catch (const FDebug::wruntime_error&) {}
    return 0;
}
