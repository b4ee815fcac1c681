#include "Images/FImageDecode.h"

#include "Images/FImage.h"
#include "Images/FImageInput.h"
#include "Images/FJpeg32.h"
#include "Images/FJpegDecompress.h"
#include "Images/FPngDecode.h"

#include <cstring>

FImageDecoder chooseImageDecoder(const char* extension) {
    if (!extension) return FImageDecoder::none;
    if (std::strcmp(extension, ".png") == 0) return FImageDecoder::png;
    if (std::strcmp(extension, ".ppm") == 0) return FImageDecoder::ppm;
    if (std::strcmp(extension, ".jpg") == 0) return FImageDecoder::jpeg;
    if (std::strcmp(extension, ".j32") == 0) return FImageDecoder::j32;
    return FImageDecoder::none;
}

void decodeJpegImage(FImageInput& input, FImage& image) {
    FImage decoded;
    FJpegDecompress(input).decode(decoded);
    if (input.remaining() > 15) {
        const std::int32_t x = readInt32(input);
        const std::int32_t y = readInt32(input);
        const std::int32_t w = readInt32(input);
        const std::int32_t h = readInt32(input);
        decoded.placePixels({w, h}, {x, y});
    }
    image.takePixels(decoded);
}

bool decodeImage(FImageDecoder decoder, FImageInput& input, FImage& image) {
    switch (decoder) {
        case FImageDecoder::png:
            decodePngImage(input, image);
            return true;
        case FImageDecoder::jpeg:
            decodeJpegImage(input, image);
            return true;
        case FImageDecoder::j32:
            decodeJ32Image(input, image);
            return true;
        case FImageDecoder::ppm:
        case FImageDecoder::none:
            break;
    }
    return false;
}
