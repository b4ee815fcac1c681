// The writer of the engine's font file: a PNG glyph atlas followed at once by the font table
// (big-endian):
//
//   int32 header value, 2 bytes, 32-byte name, 1 byte       (not read by the engine)
//   int8  divisor: font units per pixel (atlas resolution over screen resolution)
//   int16 line value
//   uint16 glyph count N, then N uint16 character codes
//   4 x int16 line box (left, top, right, bottom), 4 x int16 second box
//   N glyph records of 7 x int16: atlas left, top, right, bottom, advance, offset x, offset y
//   uint16 kerning count K, then K x (uint32 key = second code x 65536 + first code, int16 adjustment)
//
// All metrics are in font units (atlas pixels). A glyph's pixels sit in the atlas at
// [left, right) x [top, bottom); the engine draws them with one pixel of margin on every side, so
// the packer leaves a transparent pixel around each glyph. (offset x, offset y) is where the
// top-left of that margin lies relative to the pen on the baseline (y down).
//
// The content-pack builder (glyphs rasterised elsewhere) and the tests use it; it is the only
// code that writes the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FontFileBox {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
};

struct FontFileGlyph {
    std::uint16_t code = 0;  // UTF-16 code unit
    FontFileBox atlas;  // the glyph's pixels in the atlas
    std::int16_t advance = 0;  // pen advance after the glyph
    std::int16_t offsetX = 0;  // the margin's top-left relative to the pen
    std::int16_t offsetY = 0;
};

struct FontFileKerning {
    std::uint16_t first = 0;
    std::uint16_t second = 0;
    std::int16_t adjustment = 0;  // added to the pen before the second character
};

// The atlas picture: rows top-down, one byte per pixel (coverage: the engine draws it as white
// with that alpha, tinted by the text colour) or four (R, G, B, A).
struct FontFileAtlas {
    int width = 0;
    int height = 0;
    int channels = 1;  // 1 or 4
    std::vector<std::uint8_t> pixels;
};

struct FontFile {
    std::string name;  // up to 32 bytes are written, zero-padded
    std::int32_t headerValue = 0;  // written, not read
    std::int8_t divisor = 1;
    std::int16_t lineValue = 0;
    FontFileBox lineBox;  // ascent as a negative top, descent as bottom
    FontFileBox secondBox;
    std::vector<FontFileGlyph> glyphs;
    std::vector<FontFileKerning> kerning;
    FontFileAtlas atlas;
};

// The whole file: the atlas as PNG, then the table. Throws std::invalid_argument when the atlas
// pixels do not match its size or counts exceed the format's 16-bit fields.
std::vector<std::uint8_t> writeFontFile(const FontFile& font);
// The table alone (what follows the PNG).
std::vector<std::uint8_t> writeFontTable(const FontFile& font);
// The atlas alone as a PNG (grey for one channel, RGBA for four).
std::vector<std::uint8_t> encodeAtlasPng(const FontFileAtlas& atlas);
