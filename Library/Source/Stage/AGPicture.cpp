/*
 * Expands palette-indexed pictures into 32-bit pixels and packs such pixels into DXT1 blocks. Both
 * readRawPicture forms share one header reader, which checks the size and leaves the buffer just
 * past the indices; expandIndices then does the palette lookup. Encoding is a separate path:
 * encodeDxt1 cuts a picture into 4 x 4 blocks and hands each to encodeDxt1Block. The DXT1 flag is
 * only passed on to the caller, and pixels come back uncompressed whatever it says.
 */
#include "Stage/AGPicture.h"

#include "Stage/AGMemBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

bool isPngPicture(const AGMemBuffer& buffer) {
    static const std::uint8_t k_signature[4] = {0x89, 'P', 'N', 'G'};
    // The length is tested first, so memcmp never reads past a short buffer. The position does not
    // move, so a reader can start at the signature afterwards.
    return buffer.remaining() >= 4 && std::memcmp(buffer.current(), k_signature, 4) == 0;
}

// `source` serves only to raise the error; `pixels` must have room for count * 4 bytes.
void expandIndices(const AGMemBuffer& source, const std::uint8_t* indices, std::size_t count,
                   const std::uint8_t* palette, std::size_t paletteEntries, std::uint8_t* pixels) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t index = indices[i];
        // With no palette entries even index 0 raises, so the palette pointer is never read then.
        if (index >= paletteEntries)
            source.raiseFormatError("palette index " + std::to_string(index) + " past " +
                                    std::to_string(paletteEntries) + " entries");
        const std::uint8_t* entry = palette + std::size_t{index} * 4;
        // Swaps red and blue: an entry 10, 20, 30, x becomes 30, 20, 10, 255. The entry's fourth
        // byte is not taken as alpha.
        pixels[i * 4 + 0] = entry[2];
        pixels[i * 4 + 1] = entry[1];
        pixels[i * 4 + 2] = entry[0];
        pixels[i * 4 + 3] = 255;
    }
}

namespace {

// The header and the index bytes; leaves the buffer at the picture's palette.
AGRawPicture readRawHeader(AGMemBuffer& buffer, const std::uint8_t*& indices) {
    AGRawPicture picture;
    picture.width = buffer.readU32();
    picture.height = buffer.readU32();
    // These two values are dropped, but must be read to bring the position to the flag.
    buffer.readU32();
    buffer.readU32();
    picture.dxt1 = buffer.readU32() != 0;
    // Checked before anything is sized from it: at most 4096 x 4096 indices, which is 67,108,864
    // bytes of pixels.
    if (picture.width == 0 || picture.height == 0 || picture.width > k_maximumPictureSide ||
        picture.height > k_maximumPictureSide)
        buffer.raiseFormatError("picture size " + std::to_string(picture.width) + "x" + std::to_string(picture.height));
    const std::size_t count = std::size_t{picture.width} * picture.height;
    if (count > buffer.remaining()) buffer.raiseFormatError("picture indices past the end");
    // Points into the buffer's own memory, so it is good only while those bytes live.
    indices = buffer.current();
    buffer.skip(count);
    return picture;
}

// Whole palette entries from the palette's position on, at most 256.
std::size_t paletteEntries(const AGMemBuffer& palette) { return std::min<std::size_t>(palette.remaining() / 4, 256); }

}  // namespace

AGRawPicture readRawPicture(AGMemBuffer& buffer) {
    const std::uint8_t* indices = nullptr;
    AGRawPicture picture = readRawHeader(buffer, indices);
    const std::size_t count = std::size_t{picture.width} * picture.height;
    // Counted after the header is read, when what remains is the palette: 10 bytes left give 2
    // entries, 1024 or more give 256.
    const std::size_t entries = paletteEntries(buffer);
    picture.pixels.resize(count * 4);
    expandIndices(buffer, indices, count, buffer.current(), entries, picture.pixels.data());
    buffer.skip(entries * 4);
    return picture;
}

// Unlike the other form, this leaves the buffer at the start of the picture's own palette, and
// `palette` keeps its position.
AGRawPicture readRawPicture(AGMemBuffer& buffer, const AGMemBuffer& palette) {
    const std::uint8_t* indices = nullptr;
    AGRawPicture picture = readRawHeader(buffer, indices);
    const std::size_t count = std::size_t{picture.width} * picture.height;
    picture.pixels.resize(count * 4);
    expandIndices(buffer, indices, count, palette.current(), paletteEntries(palette), picture.pixels.data());
    return picture;
}

std::size_t dxt1Size(std::uint32_t width, std::uint32_t height) {
    // Sides round up to whole blocks: 5 x 4 pixels take 2 x 1 blocks, 16 bytes.
    return std::size_t{(width + 3) / 4} * ((height + 3) / 4) * 8;
}

namespace {

// Fills the low bits with copies of the top ones, as a decoder widens 5 bits to 8: 200 becomes 200
// | 6 = 206, and 255 stays 255.
int expand5(int v) { return (v & 0xF8) | (v >> 5); }
int expand6(int v) { return (v & 0xFC) | (v >> 6); }

}  // namespace

// Takes the corners of the block's colour box as endpoints, then gives each pixel the nearest of
// the four colours a decoder derives from them.
void encodeDxt1Block(const std::uint8_t pixels[16][4], std::uint8_t out[8]) {
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};  // blue, green, red
    for (int p = 0; p < 16; ++p)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min<int>(lo[c], pixels[p][c]);
            hi[c] = std::max<int>(hi[c], pixels[p][c]);
        }
    for (int c = 0; c < 3; ++c) {
        // Pulls both ends in by a sixteenth of the range: 0 and 255 become 15 and 240. A range
        // below 16 is left as it is.
        const int inset = (hi[c] - lo[c]) >> 4;
        lo[c] = std::min(lo[c] + inset, 255);
        hi[c] = std::max(hi[c] - inset, 0);
    }
    const auto to565 = [](const int bgr[3]) {
        return static_cast<std::uint16_t>((bgr[2] >> 3) << 11 | (bgr[1] >> 2) << 5 | (bgr[0] >> 3));
    };
    // No channel of `hi` is below that of `lo`, even after the inset, so e0 >= e1. Unequal
    // endpoints thus select the four-colour mode; swapping them would break that.
    const std::uint16_t e0 = to565(hi), e1 = to565(lo);
    int colours[4][3];
    for (int c = 0; c < 3; ++c) {
        // Distances are measured to the colours rebuilt from the 565 bits, not to the exact
        // endpoints. Ends of 240 and 15 in blue come back as 247 and 8, with 167 and 87 between
        // them.
        colours[0][c] = c == 1 ? expand6(hi[c]) : expand5(hi[c]);
        colours[1][c] = c == 1 ? expand6(lo[c]) : expand5(lo[c]);
        colours[2][c] = (2 * colours[0][c] + colours[1][c]) / 3;
        colours[3][c] = (colours[0][c] + 2 * colours[1][c]) / 3;
    }
    // Equal endpoints put a decoder in its three-colour mode, where index 3 is transparent
    // black: such a block is one colour, index 0.
    std::uint32_t indices = 0;
    for (int p = 0; p < 16 && e0 != e1; ++p) {
        int d[4];
        for (int k = 0; k < 4; ++k)
            d[k] = std::abs(pixels[p][2] - colours[k][2]) + std::abs(pixels[p][1] - colours[k][1]) +
                   std::abs(pixels[p][0] - colours[k][0]);
        // Picks the nearest colour from five comparisons. Along the line the colours lie in the
        // order 0, 2, 3, 1. Distances 90, 0, 60, 30 set b0, b2 and b4, which gives index 1; a full
        // tie sets none and gives 0.
        const bool b0 = d[0] > d[3], b1 = d[1] > d[2], b2 = d[0] > d[2], b3 = d[1] > d[3], b4 = d[2] > d[3];
        const std::uint32_t index =
            static_cast<std::uint32_t>(b0 && b4) + 2u * static_cast<std::uint32_t>((b1 && b2) || (b0 && b3));
        // Two bits per pixel from the lowest up, so each output byte holds one row of four pixels.
        indices |= index << (2 * p);
    }
    out[0] = static_cast<std::uint8_t>(e0);
    out[1] = static_cast<std::uint8_t>(e0 >> 8);
    out[2] = static_cast<std::uint8_t>(e1);
    out[3] = static_cast<std::uint8_t>(e1 >> 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<std::uint8_t>(indices >> (8 * i));
}

void encodeDxt1(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                std::uint8_t* blocks, std::uint32_t blockRowPitch) {
    // Without this, width - 1 and height - 1 below would wrap to the largest value and the clamps
    // would do nothing.
    if (width == 0 || height == 0) return;
    const std::uint32_t blocksAcross = (width + 3) / 4, blocksDown = (height + 3) / 4;
    std::uint8_t block[16][4];
    for (std::uint32_t by = 0; by < blocksDown; ++by) {
        for (std::uint32_t bx = 0; bx < blocksAcross; ++bx) {
            for (std::uint32_t p = 0; p < 16; ++p) {
                // At width 5 the second block asks for columns 4 to 7 and gets column 4 each time.
                const std::uint32_t x = std::min(bx * 4 + p % 4, width - 1);
                const std::uint32_t y = std::min(by * 4 + p / 4, height - 1);
                std::memcpy(block[p], pixels + std::size_t{y} * stride + std::size_t{x} * 4, 4);
            }
            // A pitch below blocksAcross * 8 would make rows of blocks overwrite each other.
            encodeDxt1Block(block, blocks + std::size_t{by} * blockRowPitch + std::size_t{bx} * 8);
        }
    }
}
