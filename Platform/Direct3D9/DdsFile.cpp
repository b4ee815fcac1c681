/*
 * Checks a DDS file held in memory and decodes its mip levels into 32-bit A8R8G8B8 pixels. readDds
 * validates the header, finds the pixel format and fills a DdsFile whose pointers lead into the
 * caller's data, so that data must outlive it. The other functions work from that description and
 * do not check it again. A null layout marks DXT blocks, which go to the block decoder; otherwise
 * the layout's kind and masks decide how large a level is and how each texel is read.
 */
#include "Direct3D9/DdsFile.h"

#include "Direct3D9/Adapter.h"
#include "Direct3D9/DxtBlocks.h"
#include "Direct3D9/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

namespace d3d9 {

namespace {

// This and the next constant are what the header's two size fields must hold; readDds refuses the
// data otherwise.
constexpr UINT kDescriptionSize = 124;
constexpr UINT kPixelFormatSize = 32;
constexpr std::uint32_t kFlagMipMapCount = 0x20000;  // the mip count field is valid
// Pixel format flags.
constexpr std::uint32_t kPixelAlphaPixels = 0x1;  // the alpha mask is valid
constexpr std::uint32_t kPixelAlpha = 0x2;  // alpha only
constexpr std::uint32_t kPixelFourCc = 0x4;  // named by its four-character code (or format number)
constexpr std::uint32_t kPixelPalette = 0x20;  // 8-bit palette indices
constexpr std::uint32_t kPixelRgb = 0x40;
constexpr std::uint32_t kPixelLuminance = 0x20000;
// The two bump flags match no layout; they only help logUnreadFormat to name the reason.
constexpr std::uint32_t kPixelBumpLuminance = 0x40000;
constexpr std::uint32_t kPixelBumpDuDv = 0x80000;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;
constexpr std::uint32_t kExtendedHeader = MAKEFOURCC('D', 'X', '1', '0');

using enum DdsTexels;

// Each row gives the format, the kind of texel, the bits per pixel and the red, green, blue and
// alpha masks. A mask of 0 means the format lacks that channel. A new kind of texel also needs a
// case in texel, ddsHasAlpha and, if its rows are not whole pixels, ddsLevelBytes.
constexpr DdsPixelLayout kLayouts[] = {
    {D3DFMT_A8R8G8B8, masks, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000},
    {D3DFMT_X8R8G8B8, masks, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {D3DFMT_A8B8G8R8, masks, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000},
    {D3DFMT_X8B8G8R8, masks, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {D3DFMT_A2R10G10B10, masks, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000},
    {D3DFMT_A2B10G10R10, masks, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000},
    {D3DFMT_G16R16, masks, 32, 0xFFFF, 0xFFFF0000, 0, 0},
    {D3DFMT_R8G8B8, masks, 24, 0xFF0000, 0xFF00, 0xFF, 0},
    {D3DFMT_R5G6B5, masks, 16, 0xF800, 0x7E0, 0x1F, 0},
    {D3DFMT_X1R5G5B5, masks, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {D3DFMT_A1R5G5B5, masks, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},
    {D3DFMT_A4R4G4B4, masks, 16, 0xF00, 0xF0, 0xF, 0xF000},
    {D3DFMT_X4R4G4B4, masks, 16, 0xF00, 0xF0, 0xF, 0},
    {D3DFMT_A8R3G3B2, masks, 16, 0xE0, 0x1C, 0x3, 0xFF00},
    {D3DFMT_R3G3B2, masks, 8, 0xE0, 0x1C, 0x3, 0},
    {D3DFMT_A8, masks, 8, 0, 0, 0, 0xFF},
    {D3DFMT_L8, luminance, 8, 0xFF, 0, 0, 0},
    {D3DFMT_A8L8, luminance, 16, 0xFF, 0, 0, 0xFF00},
    {D3DFMT_A4L4, luminance, 8, 0xF, 0, 0, 0xF0},
    {D3DFMT_L16, luminance, 16, 0xFFFF, 0, 0, 0},
    // The index under `red`.
    {D3DFMT_P8, palette, 8, 0xFF, 0, 0, 0},
    {D3DFMT_A8P8, palette, 16, 0xFF, 0, 0, 0xFF00},
    // Named by their format number or code only.
    {D3DFMT_A16B16G16R16, unorm16, 64, 0, 0, 0, 0},
    {D3DFMT_R16F, half, 16, 0, 0, 0, 0},
    {D3DFMT_G16R16F, half, 32, 0, 0, 0, 0},
    {D3DFMT_A16B16G16R16F, half, 64, 0, 0, 0, 0},
    {D3DFMT_R32F, single, 32, 0, 0, 0, 0},
    {D3DFMT_G32R32F, single, 64, 0, 0, 0, 0},
    {D3DFMT_A32B32G32R32F, single, 128, 0, 0, 0, 0},
    {D3DFMT_YUY2, pairs, 16, 0, 0, 0, 0},
    {D3DFMT_UYVY, pairs, 16, 0, 0, 0, 0},
    {D3DFMT_R8G8_B8G8, pairs, 16, 0, 0, 0, 0},
    {D3DFMT_G8R8_G8B8, pairs, 16, 0, 0, 0, 0},
};

// The signed formats: offsets for the bump-mapping stage operation, which this device's
// fixed-function pipeline does not have.
constexpr D3DFORMAT kSignedFormats[] = {D3DFMT_V8U8,   D3DFMT_L6V5U5,      D3DFMT_X8L8V8U8,     D3DFMT_Q8W8V8U8,
                                        D3DFMT_V16U16, D3DFMT_A2W10V10U10, D3DFMT_Q16W16V16U16, D3DFMT_CxV8U8};

// Builds the little-endian value byte by byte, so neither alignment nor the machine's byte order
// matters. The caller must know that four bytes are there.
std::uint32_t word(const std::uint8_t* bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

std::uint32_t halfWord(const std::uint8_t* bytes) { return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8; }

UINT fullChain(UINT width, UINT height) {
    UINT levels = 1;
    // Halves the longer side until it is 1. For 5x3 the sizes are 5, 2, 1, which makes three
    // levels.
    for (UINT size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

// Whether a header's bit count and masks (flags other than a code) name layout `l`.
bool namedByMasks(const DdsPixelLayout& l, std::uint32_t flags, UINT bits, std::uint32_t red, std::uint32_t green,
                  std::uint32_t blue, std::uint32_t alpha) {
    // Alpha is compared for every kind, and the caller passes 0 when the flags do not announce it.
    // The same 32-bit colour masks therefore name A8R8G8B8 or X8R8G8B8 depending on the alpha
    // alone.
    if (bits != l.bits || alpha != l.alpha) return false;
    const bool colours = red == l.red && green == l.green && blue == l.blue;
    // The non-zero red mask keeps out the alpha-only layout, which shares the `masks` kind.
    if (flags & kPixelRgb) return l.texels == masks && l.red != 0 && colours;
    // Only the red mask counts for luminance; whatever the header holds for green and blue is
    // ignored.
    if (flags & kPixelLuminance) return l.texels == luminance && red == l.red;
    if (flags & kPixelAlpha) return l.texels == masks && l.red == 0 && colours;
    // The index has no mask of its own.
    if (flags & kPixelPalette) return l.texels == palette;
    return false;
}

// The format the pixel format of the header describes; false when none read here.
bool pixelFormat(const std::uint8_t* bytes, D3DFORMAT* format, const DdsPixelLayout** layout) {
    // Offsets count from the start of the file, so they include the four-byte signature before the
    // header.
    const std::uint32_t flags = word(bytes, 80);
    const std::uint32_t code = word(bytes, 84);
    *layout = nullptr;
    if (flags & kPixelFourCc) {
        *format = static_cast<D3DFORMAT>(code);
        // Succeeds with a null layout, which is how the rest of the file recognises
        // block-compressed data.
        if (isDxtFormat(*format)) return true;
        // Uncompressed formats may be named by their format number too.
        for (const DdsPixelLayout& l : kLayouts) {
            if (l.format == *format) *layout = &l;
        }
        return *layout != nullptr;
    }
    const UINT bits = word(bytes, 88);
    // Without one of the alpha flags the mask field is not trusted and counts as 0.
    const std::uint32_t alpha = (flags & (kPixelAlphaPixels | kPixelAlpha)) ? word(bytes, 104) : 0;
    for (const DdsPixelLayout& l : kLayouts) {
        if (namedByMasks(l, flags, bits, word(bytes, 92), word(bytes, 96), word(bytes, 100), alpha)) {
            *format = l.format;
            *layout = &l;
            return true;
        }
    }
    return false;
}

// Says in the log why a pixel format is not read.
void logUnreadFormat(const std::uint8_t* bytes) {
    const std::uint32_t flags = word(bytes, 80);
    const std::uint32_t code = word(bytes, 84);
    const bool named = (flags & kPixelFourCc) != 0;
    if (named && code == kExtendedHeader) {
        logLine("D3DX: DDS texture with the extended \"DX10\" header of later Direct3D versions is not read");
        return;
    }
    char name[16] = {};
    // Small codes are format numbers and are printed as such; larger ones are shown as four
    // characters.
    if (named && code < 256) {
        std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(code));
    } else if (named) {
        std::memcpy(name, bytes + 84, 4);
        // Unprintable bytes become '?', while zero bytes stay and end the text. Only four of the
        // sixteen bytes are filled, so the name is terminated in every case.
        for (char& c : name) c = (c >= 0x20 && c < 0x7F) ? c : (c ? '?' : '\0');
    }
    // A format named by code is looked up in the list of signed formats; one described by masks is
    // known by its bump flags.
    const bool isSigned = named ? std::find(std::begin(kSignedFormats), std::end(kSignedFormats),
                                            static_cast<D3DFORMAT>(code)) != std::end(kSignedFormats)
                                : (flags & (kPixelBumpDuDv | kPixelBumpLuminance)) != 0;
    if (isSigned) {
        logLine(
            "D3DX: DDS texture of signed format '%s' (flags 0x%x, %u bits) is not read: its bump-map offsets "
            "are for a texture stage operation this device does not have",
            name, static_cast<unsigned>(flags), static_cast<unsigned>(word(bytes, 88)));
        return;
    }
    logLine("D3DX: DDS texture of format '%s' (flags 0x%x, %u bits) is not read", name, static_cast<unsigned>(flags),
            static_cast<unsigned>(word(bytes, 88)));
}

// A channel of `bits` bits in 8: fewer widened by repeating their bits, more rounded to the
// nearest.
std::uint32_t widen(std::uint32_t value, int bits) {
    if (bits > 8) {
        // Scales by 255 over the largest value with rounding: 512 in 10 bits gives (130560 + 511)
        // / 1023 = 128.
        const std::uint64_t largest = (std::uint64_t{1} << bits) - 1;
        return static_cast<std::uint32_t>((value * std::uint64_t{255} + largest / 2) / largest);
    }
    // Repeating the bits makes full scale reach 255. The 5-bit value 22 (10110) becomes 176 after
    // the first shift, then 22 >> 2 = 5 is added at the bottom, giving 181. `bits` must be at
    // least 1, or the loop would not end.
    int shift = 8 - bits;
    std::uint32_t out = value << shift;
    while (shift > 0) {
        shift -= bits;
        out |= shift >= 0 ? value << shift : value >> -shift;
    }
    return out & 0xFF;
}

std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
    // The mask must be non-zero and its bits adjacent. For R5G6B5 green, 0x7E0, the pixel is
    // shifted down by 5 and the 6 bits are widened, so 63 becomes 255.
    return widen((pixel & mask) >> std::countr_zero(mask), std::popcount(mask));
}

// A floating-point channel in 8 bits, clamped to 0..1; not-a-number reads 0.
std::uint32_t clamped(double value) {
    // Written as a negation because every comparison with not-a-number is false; this sends it to
    // 0 together with negative values.
    if (!(value > 0)) return 0;
    if (value >= 1) return 255;
    return static_cast<std::uint32_t>(value * 255 + 0.5);
}

float halfValue(std::uint32_t half) {
    const int exponent = static_cast<int>((half >> 10) & 31);
    const auto mantissa = static_cast<float>(half & 1023);
    float magnitude;
    // Exponent 0 has no implied leading bit, so the mantissa counts in steps of 2 to the power of
    // -24. Otherwise 1024 is added for that bit: 0x3800 has exponent 14 and mantissa 0, giving
    // 1024 / 2048 = 0.5.
    if (exponent == 0) magnitude = std::ldexp(mantissa, -24);
    else if (exponent == 31)
        magnitude = (half & 1023) ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    else magnitude = std::ldexp(mantissa + 1024, exponent - 25);
    return (half & 0x8000) ? -magnitude : magnitude;
}

// Each channel must already fit in 8 bits, since a larger value would spill into its neighbour.
std::uint32_t argb(std::uint32_t alpha, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// A colour from studio-range BT.601 luma and chroma (luma 16 to 235, chroma 16 to 240 around 128).
std::uint32_t fromYuv(int y, int u, int v) {
    constexpr double kr = 0.299, kb = 0.114, kg = 1 - kr - kb;
    // Luma maps to 0..1 and chroma to -0.5..0.5. Red and blue follow directly, and green is what
    // remains of the luma after their shares. With neutral chroma of 128, a luma of 16 gives
    // black, 126 gives grey 128 and 235 gives white.
    const double luma = (y - 16) / 219.0, pb = (u - 128) / 224.0, pr = (v - 128) / 224.0;
    const double red = luma + 2 * (1 - kr) * pr;
    const double blue = luma + 2 * (1 - kb) * pb;
    const double green = luma - (2 * kb * (1 - kb) / kg) * pb - (2 * kr * (1 - kr) / kg) * pr;
    return argb(0xFF, clamped(red), clamped(green), clamped(blue));
}

// One texel of a format of one pixel a texel (all but the two-pixel formats).
std::uint32_t texel(const DdsFile& file, const std::uint8_t* at) {
    // Needs a layout, so it must not be called for DXT data.
    const DdsPixelLayout& l = *file.layout;
    switch (l.texels) {
        case masks:
        case luminance: {
            std::uint32_t pixel = 0;
            for (UINT b = 0; b < l.bits / 8; ++b) pixel |= std::uint32_t{at[b]} << (8 * b);
            // A channel the format lacks reads 1, but an alpha format has no colour.
            const std::uint32_t lacking = l.red ? 0xFF : 0;
            // The blue that G16R16 lacks reads 255, while A8, which has no red mask, gives black
            // with its alpha.
            const std::uint32_t red = l.red ? channel(pixel, l.red) : lacking;
            const std::uint32_t green = l.texels == luminance ? red : (l.green ? channel(pixel, l.green) : lacking);
            const std::uint32_t blue = l.texels == luminance ? red : (l.blue ? channel(pixel, l.blue) : lacking);
            return argb(l.alpha ? channel(pixel, l.alpha) : 0xFF, red, green, blue);
        }
        case unorm16:
        case half:
        case single: {
            const UINT size = l.texels == single ? 4 : 2;
            std::uint32_t c[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // red, green, blue, alpha
            // Fills as many channels as the pixel holds, red first. G32R32F has 64 / 32 = 2, so
            // its blue and alpha keep the 255 they start with.
            for (UINT i = 0; i < l.bits / (8 * size); ++i) {
                const std::uint8_t* value = at + i * size;
                c[i] = l.texels == unorm16 ? widen(halfWord(value), 16)
                       : l.texels == half  ? clamped(halfValue(halfWord(value)))
                                           : clamped(std::bit_cast<float>(word(value, 0)));
            }
            return argb(c[3], c[0], c[1], c[2]);
        }
        case palette: {
            std::uint32_t pixel = at[0];
            if (l.bits == 16) pixel |= std::uint32_t{at[1]} << 8;
            // The mask limits the index to 0..255, so the entry lies inside the 256 that readDds
            // has made sure of.
            const std::uint8_t* entry = file.palette + 4 * (pixel & l.red);
            // A8P8 takes its alpha from the pixel's second byte, P8 from the entry's fourth.
            return argb(l.alpha ? channel(pixel, l.alpha) : entry[3], entry[0], entry[1], entry[2]);
        }
        // A pair cannot be read one pixel at a time; decodeDdsLevel handles these formats before
        // it gets here.
        case pairs:
            break;
    }
    return 0;
}

// Where the two-pixel formats keep their bytes: each pixel's own, then the two shared.
struct PairBytes {
    // Offsets within the four bytes that hold two pixels.
    int first, second, sharedA, sharedB;
    bool yuv;  // luma and chroma (U, V); else green, and red and blue
};

PairBytes pairBytes(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_YUY2:
            return {0, 2, 1, 3, true};  // Y0 U Y1 V
        case D3DFMT_UYVY:
            return {1, 3, 0, 2, true};  // U Y0 V Y1
        case D3DFMT_G8R8_G8B8:
            return {1, 3, 0, 2, false};  // R G0 B G1
        default:
            return {0, 2, 1, 3, false};  // R8G8_B8G8: G0 R G1 B
    }
}

}  // namespace

bool isDdsData(const void* data, UINT size) { return data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

bool readDds(const void* data, UINT size, DdsFile* out) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The order matters: the signature and the size are checked before the header fields are read.
    if (!isDdsData(data, size) || size < kDdsHeaderSize || word(bytes, 4) != kDescriptionSize ||
        word(bytes, 76) != kPixelFormatSize) {
        logLine("D3DX: DDS texture data has no valid header");
        return false;
    }
    const std::uint32_t flags = word(bytes, 8);
    const UINT height = word(bytes, 12);
    const UINT width = word(bytes, 16);
    const std::uint32_t caps2 = word(bytes, 112);
    // Filled locally and copied to `out` only on success, so a failed call leaves the caller's
    // description untouched.
    DdsFile file;
    if (!pixelFormat(bytes, &file.format, &file.layout)) {
        logUnreadFormat(bytes);
        return false;
    }
    if (caps2 & (kCaps2CubeMap | kCaps2Volume)) {
        logLine("D3DX: DDS cube maps and volume textures are not read");
        return false;
    }
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) {
        logLine("D3DX: DDS texture of %ux%u is not a texture size", width, height);
        return false;
    }
    // The count field is used only when its flag is set; a missing or zero count means just the
    // top level.
    UINT levels = (flags & kFlagMipMapCount) ? word(bytes, 28) : 1;
    if (levels == 0) levels = 1;
    // Also bounds the loops over levels and the shifts by level, which would otherwise depend on a
    // number from the file.
    if (levels > fullChain(width, height)) {
        logLine("D3DX: DDS texture of %ux%u announces %u levels", width, height, levels);
        return false;
    }
    std::size_t available = size - kDdsHeaderSize;
    const std::uint8_t* at = bytes + kDdsHeaderSize;
    // The palette stands between the header and the first level, so both the position and the
    // remaining size move past it.
    if (file.layout && file.layout->texels == palette) {
        if (available < kDdsPaletteSize) {
            logLine("D3DX: DDS texture holds %zu bytes of its palette of 256 entries", available);
            return false;
        }
        file.palette = at;
        at += kDdsPaletteSize;
        available -= kDdsPaletteSize;
    }
    file.width = width;
    file.height = height;
    file.levels = levels;
    file.data = at;
    std::size_t needed = 0;
    // Adds up every level, so later reads need no bounds check. A 4x4 A8R8G8B8 texture with three
    // levels needs 64 + 16 + 4 = 84 bytes; extra bytes at the end are accepted.
    for (UINT i = 0; i < levels; ++i) needed += ddsLevelBytes(file, i);
    if (available < needed) {
        logLine("D3DX: DDS texture holds %zu of the %zu bytes of its levels", available, needed);
        return false;
    }
    *out = file;
    return true;
}

bool ddsHasAlpha(const DdsFile& file) {
    // Block formats count as having alpha without a look at their blocks.
    if (!file.layout) return true;
    switch (file.layout->texels) {
        case unorm16:
        case half:
        case single:
            // These kinds have alpha exactly when they hold four channels: A32B32G32R32F gives 128
            // / 32 = 4, G16R16F gives 32 / 16 = 2.
            return file.layout->bits / (file.layout->texels == single ? 32 : 16) == 4;
        case palette:
            return true;
        default:
            return file.layout->alpha != 0;
    }
}

// Sides halve independently and stop at 1: level 2 of an 8x2 texture is 2x1.
UINT ddsLevelWidth(const DdsFile& file, UINT level) { return std::max(1u, file.width >> level); }

UINT ddsLevelHeight(const DdsFile& file, UINT level) { return std::max(1u, file.height >> level); }

std::size_t ddsLevelBytes(const DdsFile& file, UINT level) {
    const UINT width = ddsLevelWidth(file, level), height = ddsLevelHeight(file, level);
    if (!file.layout) return dxtLevelBytes(file.format, width, height);
    // An odd width still stores its last pair whole, so a row of 5 pixels takes 3 * 4 = 12 bytes.
    if (file.layout->texels == pairs) return std::size_t{(width + 1) / 2} * 4 * height;
    // Rows follow each other without padding; the header's pitch field is not used.
    return std::size_t{width} * (file.layout->bits / 8) * height;
}

const std::uint8_t* ddsLevelData(const DdsFile& file, UINT level) {
    const std::uint8_t* at = file.data;
    // Levels lie one after another, largest first, so the start is the sum of those before it.
    // `level` must be below file.levels.
    for (UINT i = 0; i < level; ++i) at += ddsLevelBytes(file, i);
    return at;
}

// `outPitchPixels` counts pixels, not bytes, and must be at least the level's width; `out` needs
// room for every row.
void decodeDdsLevel(const DdsFile& file, UINT level, std::uint32_t* out, UINT outPitchPixels) {
    const UINT width = ddsLevelWidth(file, level), height = ddsLevelHeight(file, level);
    const std::uint8_t* data = ddsLevelData(file, level);
    if (!file.layout) {
        // The size of a level four pixels high is one row of blocks, which is the pitch the block
        // decoder takes.
        const UINT blockPitch = static_cast<UINT>(dxtLevelBytes(file.format, width, 4));
        decodeDxt(file.format, data, blockPitch, width, height, out, outPitchPixels);
        return;
    }
    if (file.layout->texels == pairs) {
        const PairBytes at = pairBytes(file.format);
        for (UINT y = 0; y < height; ++y) {
            std::uint32_t* row = out + static_cast<std::size_t>(y) * outPitchPixels;
            // `data` moves on by whole pairs and is not reset per row, in step with the size
            // ddsLevelBytes computes.
            for (UINT x = 0; x < width; x += 2, data += 4) {
                const int own[2] = {data[at.first], data[at.second]};
                // The second test drops the unused half of the last pair when the width is odd.
                for (UINT i = 0; i < 2 && x + i < width; ++i) {
                    row[x + i] =
                        at.yuv ? fromYuv(own[i], data[at.sharedA], data[at.sharedB])
                               : argb(0xFF, data[at.sharedA], static_cast<std::uint32_t>(own[i]), data[at.sharedB]);
                }
            }
        }
        return;
    }
    const UINT bytesPerPixel = file.layout->bits / 8;
    for (UINT y = 0; y < height; ++y) {
        std::uint32_t* row = out + static_cast<std::size_t>(y) * outPitchPixels;
        // `data` runs on from one row into the next, which works because the rows are packed.
        for (UINT x = 0; x < width; ++x, data += bytesPerPixel) row[x] = texel(file, data);
    }
}

}  // namespace d3d9
