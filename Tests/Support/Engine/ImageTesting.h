// Helpers of the image tests: raised error texts, synthetic pictures, the cjpeg / djpeg tools
// and a small PNG writer over libpng.
#pragma once

#include "Images/FImage.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace imagetest {

// The text of the engine error `body` raises ("" when it raises none). The error reporter is
// reset around it, so every call sees a first error.
std::string raisedText(const std::function<void()>& body);

// The corrupted-file header followed by the blank line, as error texts begin.
std::string corrupted(const std::string& text);

// An RGB picture, rows top-down.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;  // R, G, B per pixel
    const std::uint8_t* at(int x, int y) const { return &bytes[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Smooth gradients with a few sharp edges: what the tests compress.
Rgb testPicture(int width, int height);
std::string toPpm(const Rgb& picture);
Rgb fromPpm(const std::string& ppm);

// Runs `tool args` with `input` on standard input and answers its standard output; fails the
// current test when the tool exits with an error.
std::string runTool(const std::string& command, const std::string& input);
std::string cjpeg(const Rgb& picture, const std::string& options);
Rgb djpeg(const std::string& jpeg);

std::string bigEndian32(std::int32_t value);
std::string trailer(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);

// Decoded pixel at (x, y) counted from the picture's top row: bytes B, G, R, A.
const std::uint8_t* pixelFromTop(const FImage& image, int x, int y);

// Largest channel difference between a decoded image and an RGB picture of the same size.
int maxDifference(const FImage& image, const Rgb& expected);

// A PNG written with libpng: colour type and bit depth as given, samples per pixel row-major
// (bit depth 16: big-endian pairs); palette entries R, G, B and optional tRNS bytes.
struct PngLayout {
    int width = 1;
    int height = 1;
    int colorType = 2;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<std::uint8_t> samples;  // packed rows as libpng expects them
    std::vector<std::uint8_t> palette;
    std::vector<std::uint8_t> transparency;
    std::vector<std::uint16_t> transparentColor;  // tRNS for grey / RGB: 1 or 3 values
};
PngLayout pngLayout(int width, int height, int colorType, int bitDepth, std::vector<std::uint8_t> samples,
                    std::vector<std::uint8_t> palette = {}, std::vector<std::uint8_t> transparency = {},
                    std::vector<std::uint16_t> transparentColor = {});
std::string writePng(const PngLayout& layout);

}  // namespace imagetest
