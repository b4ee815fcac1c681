#include "Images/FJpeg32.h"

#include "Images/FImage.h"
#include "Images/FImageInput.h"
#include "Images/FJpegDecompress.h"
#include "Images/FPngDecode.h"
#include "Utilities/FDebug.h"

#include <cstring>
#include <new>

void decodeJ32Image(FImageInput& input, FImage& image) {
    std::uint8_t signature[4] = {};
    if (input.readMany(signature, 4) != 4 || std::memcmp(signature, "J321", 4) != 0) F_RAISE(9, "Signature");

    FImageRef colour = makeSharedPtr<FImage>();
    FImageRef alpha = makeSharedPtr<FImage>();
    if (!colour || !alpha) throw std::bad_alloc();
    FJpegDecompress(input).decode(*colour);
    decodePngImage(input, *alpha);

    // The alpha copy walks both buffers pixel by pixel: the parts must match.
    const FImage::Rect c = colour->getSourceRect();
    const FImage::Rect a = alpha->getSourceRect();
    if (c.width() != a.width() || c.height() != a.height() || colour->getStride() != alpha->getStride()) {
        F_RAISE(9,
                "alpha (" << a.width() << "x" << a.height() << ") == color (" << c.width() << "x" << c.height() << ")");
    }
    colour->copyAlphaFrom(alpha);
    colour->setScale(alpha->getScale());
    colour->setPlacement(alpha->getSize(), {a.left, a.top});
    image.takePixels(*colour);
}
