// Pixel formats (kinds 1-13) and the conversions between them. Every conversion goes through one
// of nine pixel representations, so any format converts into any representation and any
// representation writes into any format.
//
//   kind  bits  layout                                  own representation
//    1     1    intensity, 8 per byte, pixel 0 in bit 7  0
//    2     4    intensity, even pixel in the low nibble  -
//    3     8    intensity                                -
//    4    24    bytes R, G, B                            1
//    5    32    bytes R, G, B, A                         2
//    6    16    RGB5A3 (little-endian)                   -
//    7    64    four uint16 R, G, B, A                   3
//    8   128    four floats R, G, B, A                   4
//    9    32    uint32 0xAARRGGBB (bytes B, G, R, A)     5
//   10     8    as kind 3                                -
//   11-13  8    one opaque byte                          6-8
//
// Descriptors are immutable tables of plain functions shared by all threads.
#pragma once

#include <cstdint>

enum FPixelRepresentation : int {
    k_repBit = 0,  // one byte, the pixel in bit 7 (0x00 or 0x80)
    k_repRGB8 = 1,  // bytes R, G, B
    k_repRGBA8 = 2,  // bytes R, G, B, A
    k_repRGBA16 = 3,  // four uint16 R, G, B, A
    k_repRGBAF = 4,  // four floats R, G, B, A, nominally 0.0-1.0
    k_repPacked = 5,  // uint32 0xAARRGGBB
    k_repOpaque11 = 6,  // the byte of kind 11
    k_repOpaque12 = 7,
    k_repOpaque13 = 8,
    k_representationCount = 9,
};

// The kind every decoder delivers: bytes B, G, R, A.
constexpr int k_pixelFormatBGRA = 9;

struct FPixelFormatInfo {
    // One pixel given as its bytes (kind 1: a byte whose bit 7 is the pixel; kind 2: the low
    // nibble) into a representation.
    using Convert = void (*)(const std::uint8_t* pixel, void* out);
    // Pixel `index` of a row into a representation.
    using Read = void (*)(const std::uint8_t* row, int index, void* out);
    // A representation's value stored as pixel `index` of a row.
    using Write = void (*)(std::uint8_t* row, int index, const void* value);

    Convert convert[k_representationCount];
    Read read[k_representationCount];
    Write write[k_representationCount];
    int bitsPerPixel;

    // Bytes for n pixels: (n * bits + 7) / 8.
    std::int64_t bytesFor(std::int64_t n) const { return (n * bitsPerPixel + 7) / 8; }

    std::uint32_t readPacked(const std::uint8_t* row, int index) const {
        std::uint32_t value = 0;
        read[k_repPacked](row, index, &value);
        return value;
    }
    void writePacked(std::uint8_t* row, int index, std::uint32_t value) const {
        write[k_repPacked](row, index, &value);
    }
};

// The descriptor of a kind; null outside 1-13.
const FPixelFormatInfo* pixelFormatInfo(int kind);
