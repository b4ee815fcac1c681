// PNG decoding: any colour type and bit depth becomes 8-bit B, G, R, A pixels stored bottom-up
// (format 9). A grey image becomes white whose alpha is the grey level, unless the image asks for
// format 5. Runs on the calling thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

class FImage;
class FImageInput;

// A PNG as rows top-down: four bytes a pixel (B, G, R, A), or with keepIndices and a palette
// image one palette index a pixel and the palette.
struct FPngRows {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int colorType = 0;  // the file's
    int bitDepth = 0;
    bool indexed = false;
    std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue
    std::vector<std::uint8_t> pixels;
};

// Raises the corrupted-file error (message 9, "user_error_fn (<libpng's text>)") on a damaged or
// truncated file.
void decodePngRows(FImageInput& input, bool keepIndices, FPngRows& out);

// Decodes the PNG at the input's position into `image` (FImage::setPixelsInRect) and reads the
// placement trailer when more than 15 bytes follow it. Raises the corrupted-file error on a
// damaged or truncated file; the image is then left as it was.
void decodePngImage(FImageInput& input, FImage& image);
