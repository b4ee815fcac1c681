// The pixels of ".pic" textures: the raw form (palette indices and their palette) expanded to
// 32-bit pixels, and the engine's DXT1 block encoder.
//
// Raw ".pic" (little-endian): u32 width, u32 height, two u32 not used, u32 DXT1 flag (non-zero:
// compress), width x height index bytes (top row first), then the palette, 4 bytes per entry
// (red, green, blue, unused). A ".pic" that starts with the bytes 0x89 "PNG" is a whole PNG file.
#pragma once

#include <cstdint>
#include <vector>

class AGMemBuffer;

// True when the buffer at its current position holds the PNG form.
bool isPngPicture(const AGMemBuffer& buffer);

struct AGRawPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool dxt1 = false;
    // 4 bytes per pixel in memory order blue, green, red, 255, rows top-down.
    std::vector<std::uint8_t> pixels;
};

// Largest side of a raw picture.
constexpr std::uint32_t k_maximumPictureSide = 4096;

// Reads a raw ".pic" and expands its indices through its palette. Raises the buffer's format
// error for a short file, a size of 0 or beyond the largest side, or an index past the palette.
AGRawPicture readRawPicture(AGMemBuffer& buffer);
// The same through another palette: entries of 4 bytes from `palette`'s current position (at
// most 256); the picture's own palette is not read. Indices past it raise the picture's error.
AGRawPicture readRawPicture(AGMemBuffer& buffer, const AGMemBuffer& palette);
// Expands `count` index bytes through palette entries (r, g, b, x) into blue, green, red, 255
// pixels; raises the buffer's format error for an index past the palette.
void expandIndices(const AGMemBuffer& source, const std::uint8_t* indices, std::size_t count,
                   const std::uint8_t* palette, std::size_t paletteEntries, std::uint8_t* pixels);

// Bytes of the DXT1 form of a width x height picture: 8 per 4 x 4 block, edge blocks included.
std::size_t dxt1Size(std::uint32_t width, std::uint32_t height);
// Encodes width x height pixels (blue, green, red, x; rows `stride` bytes apart, top-down) into
// DXT1 blocks, left to right then top to bottom, `blockRowPitch` bytes per row of blocks. Edge
// blocks of a size that is not a multiple of 4 repeat the last column and row.
void encodeDxt1(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                std::uint8_t* blocks, std::uint32_t blockRowPitch);
// One 4 x 4 block of 16 pixels (blue, green, red, x) into its 8 bytes.
void encodeDxt1Block(const std::uint8_t pixels[16][4], std::uint8_t out[8]);
