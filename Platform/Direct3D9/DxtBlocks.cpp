/*
 * Decodes DXT1 to DXT5 compressed images into 32-bit pixels with alpha in the top byte, and works
 * out how many bytes such an image takes. decodeDxt walks the 4x4 blocks, has the helpers expand
 * each one into 16 texels, and copies out the part that lies inside the image. The helpers share
 * no state, and the colour and alpha halves of a block are decoded separately and then merged.
 */
#include "Direct3D9/DxtBlocks.h"

#include <algorithm>

namespace d3d9 {

namespace {

// Repeats the high bits of each channel in its low bits, so that the full range is reached: red 31
// becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132.
std::uint32_t expand565(std::uint32_t c) {
    const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// Per-channel (wa * a + wb * b) / (wa + wb) of two opaque colours.
std::uint32_t mixColours(std::uint32_t a, std::uint32_t b, int wa, int wb) {
    // Alpha is set once here and the loop covers only the three colour bytes. Division truncates:
    // 255 and 0 mixed 2 to 1 give 510 / 3 = 170.
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>((ca * wa + cb * wb) / (wa + wb)) << shift;
    }
    return out;
}

// Assembles the bytes with the lowest address as the least significant, independent of the host's
// byte order and of alignment.
std::uint64_t read64(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// The 16 texels of a colour block, row by row, opaque (or transparent black).
void colourBlock(const std::uint8_t* block, bool threeColourMode, std::uint32_t texels[16]) {
    const std::uint32_t c0 = block[0] | (block[1] << 8), c1 = block[2] | (block[3] << 8);
    std::uint32_t palette[4];
    palette[0] = expand565(c0);
    palette[1] = expand565(c1);
    // The raw 16-bit values are compared, not the expanded colours: their order selects the mode
    // in DXT1. The other formats pass false and get four colours in either order.
    if (c0 > c1 || !threeColourMode) {
        palette[2] = mixColours(palette[0], palette[1], 2, 1);
        palette[3] = mixColours(palette[0], palette[1], 1, 2);
    } else {
        palette[2] = mixColours(palette[0], palette[1], 1, 1);
        palette[3] = 0;  // transparent black
    }
    // The upper four bytes hold 16 indices of two bits, the first texel lowest; texel 5 uses bits
    // 10 and 11.
    const std::uint64_t indices = read64(block) >> 32;
    for (int i = 0; i < 16; ++i) texels[i] = palette[(indices >> (2 * i)) & 3];
}

// The 16 alphas of a DXT2/DXT3 alpha block: 4 bits each.
void explicitAlpha(const std::uint8_t* block, std::uint8_t alphas[16]) {
    const std::uint64_t bits = read64(block);
    // Multiplying by 17 spreads 0 to 15 evenly over 0 to 255: 8 becomes 136 and 15 becomes 255.
    for (int i = 0; i < 16; ++i) alphas[i] = static_cast<std::uint8_t>(((bits >> (4 * i)) & 15) * 17);
}

// The 16 alphas of a DXT4/DXT5 alpha block: eight steps between the two values when the first
// is above the second; else six, then 0 and 255.
void interpolatedAlpha(const std::uint8_t* block, std::uint8_t alphas[16]) {
    const int a0 = block[0], a1 = block[1];
    int palette[8] = {a0, a1};
    if (a0 > a1) {
        // For the ends 255 and 0, entry 2 is 6 * 255 / 7 = 218, truncated.
        for (int i = 1; i < 7; ++i) palette[1 + i] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i < 5; ++i) palette[1 + i] = ((5 - i) * a0 + i * a1) / 5;
        palette[6] = 0;
        palette[7] = 255;
    }
    // Skips the two end values, leaving 48 bits: three for each of the 16 texels.
    const std::uint64_t indices = read64(block) >> 16;
    for (int i = 0; i < 16; ++i) alphas[i] = static_cast<std::uint8_t>(palette[(indices >> (3 * i)) & 7]);
}

}  // namespace

bool isDxtFormat(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

UINT dxtBlockBytes(D3DFORMAT format) { return format == D3DFMT_DXT1 ? 8 : 16; }

// Partial blocks count as whole ones, and a zero dimension still counts as one block. A 5 by 1
// DXT5 level takes 2 * 1 * 16 = 32 bytes.
std::size_t dxtLevelBytes(D3DFORMAT format, UINT width, UINT height) {
    return std::size_t{std::max(1u, (width + 3) / 4)} * std::max(1u, (height + 3) / 4) * dxtBlockBytes(format);
}

// blockPitch is the number of bytes between rows of blocks, whereas outPitchPixels counts pixels
// between rows of output.
void decodeDxt(D3DFORMAT format, const std::uint8_t* blocks, UINT blockPitch, UINT width, UINT height,
               std::uint32_t* out, UINT outPitchPixels) {
    const UINT blockBytes = dxtBlockBytes(format);
    const bool explicitAlphas = format == D3DFMT_DXT2 || format == D3DFMT_DXT3;
    const UINT blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    for (UINT by = 0; by < blocksHigh; ++by) {
        const std::uint8_t* block = blocks + static_cast<std::size_t>(by) * blockPitch;
        for (UINT bx = 0; bx < blocksWide; ++bx, block += blockBytes) {
            std::uint32_t texels[16];
            if (format == D3DFMT_DXT1) {
                colourBlock(block, true, texels);
            } else {
                std::uint8_t alphas[16];
                if (explicitAlphas) explicitAlpha(block, alphas);
                else interpolatedAlpha(block, alphas);
                colourBlock(block + 8, false, texels);
                for (int i = 0; i < 16; ++i)
                    texels[i] = (texels[i] & 0xFFFFFFu) | static_cast<std::uint32_t>(alphas[i]) << 24;
            }
            // Cuts off the texels of edge blocks that lie beyond the image, which would otherwise
            // be written past the row or the last line: at width 6 the second block supplies 2
            // columns.
            const UINT rows = std::min(4u, height - by * 4), columns = std::min(4u, width - bx * 4);
            for (UINT py = 0; py < rows; ++py) {
                std::uint32_t* row = out + static_cast<std::size_t>(by * 4 + py) * outPitchPixels + bx * 4;
                std::copy(texels + py * 4, texels + py * 4 + columns, row);
            }
        }
    }
}

}  // namespace d3d9
