// Small pictures for the tests that draw through the 2D renderer: images built pixel by pixel,
// and the colours they use.
#pragma once

#include "Images/FImage.h"

#include <cstdint>
#include <functional>

namespace graphtest {

constexpr std::uint32_t k_rgb = 0x00FFFFFFu;
constexpr std::uint32_t k_red = 0xFFFF0000u, k_green = 0xFF00FF00u, k_blue = 0xFF0000FFu, k_white = 0xFFFFFFFFu,
                        k_yellow = 0xFFFFFF00u;

using Colour = std::function<std::uint32_t(int x, int y)>;

// A `size` image whose stored pixels cover `covered` at `offset` from its upper-left corner;
// colour(x, y) gives the pixel in column x and row y from the top of the covered part.
inline FImageRef pictureImage(FImage::Size size, FImage::Size covered, FImage::Point offset, const Colour& colour) {
    FPixelBuffer pixels = allocatePixels(static_cast<std::size_t>(covered.w) * covered.h * 4);
    auto* words = reinterpret_cast<std::uint32_t*>(pixels.get());
    for (int y = 0; y < covered.h; ++y)
        for (int x = 0; x < covered.w; ++x) words[(covered.h - 1 - y) * covered.w + x] = colour(x, y);
    FImageRef image = makeSharedPtr<FImage>();
    image->setPixelsInRect(size, std::move(pixels), covered, offset, k_pixelFormatBGRA, covered.w * 4, 1.0f);
    return image;
}

inline FImageRef pictureImage(int w, int h, const Colour& colour) {
    return pictureImage({w, h}, {w, h}, {0, 0}, colour);
}

// 16 x 16 in four 8 x 8 quadrants: red upper left, green upper right, blue lower left, white
// lower right.
inline FImageRef quadrants() {
    return pictureImage(16, 16,
                        [](int x, int y) { return y < 8 ? (x < 8 ? k_red : k_green) : (x < 8 ? k_blue : k_white); });
}

}  // namespace graphtest
