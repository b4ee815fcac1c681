/*
 * Checks the entries that pixelFormatInfo hands out for pixel kinds 1 to 13. An entry's converters
 * read one stored pixel into a chosen representation, its writers store a pixel by index in a row,
 * and the packed pair does the same with one 32-bit ARGB value. Expected values are literals, so a
 * change in rounding, channel order or bit placement shows up here.
 */
#include "Images/FPixelFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// The output starts at zero, so a converter that writes nothing yields four zeros. The entry is
// dereferenced unchecked: kind must lie in 1 to 13.
std::array<std::uint8_t, 4> toRGBA8(int kind, const std::uint8_t* pixel) {
    std::array<std::uint8_t, 4> out{};
    pixelFormatInfo(kind)->convert[k_repRGBA8](pixel, out.data());
    return out;
}

using Bytes = std::array<std::uint8_t, 4>;

TEST(FPixelFormat, ReadsEachFormatIntoItsChannels) {
    // Kind 9 stores blue first, so the 255 in the third byte comes out as red.
    const std::uint8_t bgra[4] = {0, 0, 255, 128};
    EXPECT_EQ(toRGBA8(9, bgra), (Bytes{255, 0, 0, 128}));
    // Kind 2 is a 4-bit intensity that fills alpha as well: 15 * 17 = 255, or 1.0 as a float.
    const std::uint8_t fifteen = 15;
    EXPECT_EQ(toRGBA8(2, &fifteen), (Bytes{255, 255, 255, 255}));
    float f[4] = {};
    pixelFormatInfo(2)->convert[k_repRGBAF](&fifteen, f);
    EXPECT_EQ(f[0], 1.0f);
    // RGB5A3: opaque, alpha bits only, zero.
    const std::uint8_t white[2] = {0xFF, 0xFF}, alphaOnly[2] = {0x00, 0x70}, zero[2] = {0, 0};
    EXPECT_EQ(toRGBA8(6, white), (Bytes{255, 255, 255, 255}));
    // Read low byte first this is 0x7000: the top bit is clear, so bits 12 to 14 hold alpha, and 7
    // of 7 expands to 255.
    EXPECT_EQ(toRGBA8(6, alphaOnly), (Bytes{0, 0, 0, 255}));
    EXPECT_EQ(toRGBA8(6, zero), (Bytes{0, 0, 0, 0}));
    // 16-bit channels scale down with 16711935 / 2^32: 65535 gives 254.
    const std::uint16_t wide[4] = {65535, 257, 0, 65535};
    // 257 * 16711935 is 2^32 - 1, just short of one whole step, so 257 gives 0 and not 1.
    EXPECT_EQ(toRGBA8(7, reinterpret_cast<const std::uint8_t*>(wide)), (Bytes{254, 0, 0, 254}));
    // A pixel without alpha is opaque in every representation that has one.
    const std::uint8_t rgb[3] = {1, 2, 3};
    EXPECT_EQ(toRGBA8(4, rgb), (Bytes{1, 2, 3, 255}));
    EXPECT_EQ(pixelFormatInfo(4)->readPacked(rgb, 0), 0xFF010203u);
    std::uint8_t out[4] = {};
    pixelFormatInfo(9)->write[k_repRGB8](out, 0, rgb);
    EXPECT_EQ(Bytes({out[0], out[1], out[2], out[3]}), (Bytes{3, 2, 1, 255}));
}

TEST(FPixelFormat, WritesIntensityFromLuminance) {
    // Pure blue has luminance 18.4: the bit is set; black clears it and leaves the neighbours.
    std::uint8_t row[1] = {0x00};
    // Pixel 0 is the top bit of the byte, so pixel 3 is 0x80 >> 3 = 0x10.
    pixelFormatInfo(1)->writePacked(row, 3, 0xFF0000FF);
    EXPECT_EQ(row[0], 0x10);
    row[0] = 0xFF;
    pixelFormatInfo(1)->writePacked(row, 3, 0xFF000000);
    EXPECT_EQ(row[0], 0xEF);
    // Nibbles: the other pixel of the byte keeps its value; 16-bit white gives 14.
    std::uint8_t nibbles[1] = {0xA0};
    // Pixel 0 is the low nibble and pixel 1 the high one.
    pixelFormatInfo(2)->writePacked(nibbles, 0, 0xFFFFFFFF);
    EXPECT_EQ(nibbles[0], 0xAF);
    const std::uint16_t white16[4] = {65535, 65535, 65535, 65535};
    pixelFormatInfo(2)->write[k_repRGBA16](nibbles, 1, white16);
    EXPECT_EQ(nibbles[0], 0xEF);
    std::uint8_t grey[1] = {};
    pixelFormatInfo(3)->writePacked(grey, 0, 0xFFFFFFFF);
    EXPECT_EQ(grey[0], 255);
}

TEST(FPixelFormat, EncodesRGB5A3) {
    std::uint8_t out[2] = {};
    const std::uint8_t translucent[4] = {255, 255, 255, 100};
    // Alpha below the opaque range selects the 3-bit alpha form: 100 * 7 / 255 = 2.7 is stored as
    // 3, and 3 << 12 | 0xFFF = 16383.
    pixelFormatInfo(6)->write[k_repRGBA8](out, 0, translucent);
    EXPECT_EQ(out[0] | out[1] << 8, 16383);
    const std::uint8_t opaque[4] = {255, 0, 8, 240};
    pixelFormatInfo(6)->write[k_repRGBA8](out, 0, opaque);
    EXPECT_EQ(out[0] | out[1] << 8, 0x8000 | 31 << 10 | 1);
    const std::uint8_t alphaOne[4] = {0, 0, 0, 1};
    // Alpha rounds up, so 1 still takes the lowest nonzero step.
    pixelFormatInfo(6)->write[k_repRGBA8](out, 0, alphaOne);
    EXPECT_EQ(out[0] | out[1] << 8, 1 << 12);
}

TEST(FPixelFormat, OpaqueKindsConvertOnlyIntoTheirOwnRepresentation) {
    const std::uint8_t byte = 0x5A;
    std::uint8_t out = 0x11;
    pixelFormatInfo(12)->convert[k_repOpaque12](&byte, &out);
    EXPECT_EQ(out, 0x5A);
    out = 0x11;
    pixelFormatInfo(12)->convert[k_repOpaque11](&byte, &out);
    EXPECT_EQ(out, 0x11);  // untouched
    pixelFormatInfo(3)->convert[k_repOpaque13](&byte, &out);
    EXPECT_EQ(out, 0x11);
    EXPECT_EQ(toRGBA8(12, &byte), (Bytes{0, 0, 0, 0}));
    std::uint8_t stored = 0x77;
    // Writing a foreign representation stores zeros, whereas converting into one leaves the output
    // alone.
    pixelFormatInfo(12)->writePacked(&stored, 0, 0xFFFFFFFF);
    EXPECT_EQ(stored, 0);
    std::uint8_t bgra[4] = {9, 9, 9, 9};
    pixelFormatInfo(9)->write[k_repOpaque11](bgra, 0, &byte);
    EXPECT_EQ(Bytes({bgra[0], bgra[1], bgra[2], bgra[3]}), (Bytes{0, 0, 0, 0}));
}

TEST(FPixelFormat, SizesAndUnknownKinds) {
    // Sizes round up to whole bytes: 3 pixels of 4 bits are 12 bits, so 2 bytes.
    EXPECT_EQ(pixelFormatInfo(1)->bytesFor(3), 1);
    EXPECT_EQ(pixelFormatInfo(2)->bytesFor(3), 2);
    EXPECT_EQ(pixelFormatInfo(4)->bytesFor(3), 9);
    EXPECT_EQ(pixelFormatInfo(8)->bytesFor(3), 48);
    EXPECT_EQ(pixelFormatInfo(0), nullptr);
    EXPECT_EQ(pixelFormatInfo(14), nullptr);
}

// White and a colour written through the packed representation and read back, in every kind.
TEST(FPixelFormat, PackedRoundTripInEveryKind) {
    struct Case {
        int kind;
        std::uint32_t white;
        std::uint32_t colour;  // 0xC0804020 (luminance 75.3) read back
    } cases[] = {
        {1, 0xFFFFFFFF, 0xFFFFFFFF},
        {2, 0xFFFFFFFF, 0x44444444},
        {3, 0xFFFFFFFF, 0x4B4B4B4B},
        {4, 0xFFFFFFFF, 0xFF804020},
        {5, 0xFFFFFFFF, 0xC0804020},
        {6, 0xFFFFFFFF, 0xDB884422},
        {7, 0xFEFEFEFE, 0xBF7F3F1F},
        {8, 0xFFFFFFFF, 0xC0804020},
        {9, 0xFFFFFFFF, 0xC0804020},
        {10, 0xFFFFFFFF, 0x4B4B4B4B},
        {11, 0, 0},
        {12, 0, 0},
        {13, 0, 0},
    };
    for (const Case& c : cases) {
        const FPixelFormatInfo* info = pixelFormatInfo(c.kind);
        std::uint8_t row[32] = {};
        // Index 1 makes the pixel share its byte with pixel 0 in kinds 1 and 2, which the last
        // check of the loop needs. The second write lands on white, so stale bits would show.
        info->writePacked(row, 1, 0xFFFFFFFF);
        EXPECT_EQ(info->readPacked(row, 1), c.white) << "kind " << c.kind;
        info->writePacked(row, 1, 0xC0804020);
        EXPECT_EQ(info->readPacked(row, 1), c.colour) << "kind " << c.kind;
        const std::uint8_t clear[32] = {};
        EXPECT_EQ(info->readPacked(row, 0), info->readPacked(clear, 0)) << "kind " << c.kind;  // neighbour kept
    }
}

TEST(FPixelFormat, FloatsSaturate) {
    const float f[4] = {2.0f, -1.0f, 0.5f, 1.0f};
    std::uint8_t out[4] = {};
    // 0.5 * 255 = 127.5 is cut to 127, not rounded.
    pixelFormatInfo(5)->write[k_repRGBAF](out, 0, f);
    EXPECT_EQ(Bytes({out[0], out[1], out[2], out[3]}), (Bytes{255, 0, 127, 255}));
}

}  // namespace
