// Writers of the picture files the engine reads: PNG, baseline JPEG with an optional placement
// trailer, and J32 (JPEG colour followed by a PNG carrying the alpha). Pixels come in as
// straight (not premultiplied) RGBA bytes, rows top down.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace content {

struct RgbaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes: R, G, B, A

    RgbaPicture() = default;
    RgbaPicture(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {}
};

// Where the decoded pixels sit inside a larger picture: x from the left, y from the bottom edge.
struct Placement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t fullWidth = 0;
    std::int32_t fullHeight = 0;
};

// 8-bit PNG of rows of `channels` bytes a pixel (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA), top
// row first: the one PNG encoder of the writers.
std::vector<std::uint8_t> encodePngPixels(int width, int height, int channels, const std::uint8_t* pixels);

// 8-bit RGBA PNG; with `opaque` the alpha channel is dropped (8-bit RGB).
std::vector<std::uint8_t> encodePng(const RgbaPicture& picture, bool opaque = false);

// 8-bit palette PNG: one index a pixel, top row first, and its palette (red, green, blue).
std::vector<std::uint8_t> encodePalettePng(int width, int height,
                                           const std::vector<std::array<std::uint8_t, 3>>& palette,
                                           const std::vector<std::uint8_t>& indices);

// 8-bit grey PNG of one byte per pixel (`grey.size() == width * height`).
std::vector<std::uint8_t> encodeGreyPng(int width, int height, const std::vector<std::uint8_t>& grey);

// Baseline JPEG of the colour channels (4:2:0 at the given quality).
std::vector<std::uint8_t> encodeJpeg(const RgbaPicture& picture, int quality = 88);

// The 16-byte big-endian trailer that places a picture inside a larger one.
std::vector<std::uint8_t> placementTrailer(const Placement& placement);

// "J321", the JPEG of the colour, then a grey PNG whose level is the alpha; with a placement,
// its trailer follows the PNG part.
std::vector<std::uint8_t> encodeJ32(const RgbaPicture& picture, const Placement* placement = nullptr, int quality = 88);

}  // namespace content
