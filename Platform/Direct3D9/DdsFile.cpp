#include "Direct3D9/DdsFile.h"

#include "Direct3D9/Adapter.h"
#include "Direct3D9/DxtBlocks.h"
#include "Direct3D9/Log.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace d3d9 {

namespace {

constexpr UINT kDescriptionSize = 124;
constexpr UINT kPixelFormatSize = 32;
constexpr std::uint32_t kFlagMipMapCount = 0x20000;  // the mip count field is valid
// Pixel format flags.
constexpr std::uint32_t kPixelAlphaPixels = 0x1;  // the alpha mask is valid
constexpr std::uint32_t kPixelAlpha = 0x2;  // alpha only
constexpr std::uint32_t kPixelFourCc = 0x4;  // named by its four-character code (or format number)
constexpr std::uint32_t kPixelRgb = 0x40;
constexpr std::uint32_t kPixelLuminance = 0x20000;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;

constexpr DdsPixelLayout kLayouts[] = {
    {D3DFMT_A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false},
    {D3DFMT_X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0, false},
    {D3DFMT_A8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, false},
    {D3DFMT_X8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0, false},
    {D3DFMT_R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0, false},
    {D3DFMT_R5G6B5, 16, 0xF800, 0x7E0, 0x1F, 0, false},
    {D3DFMT_X1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0, false},
    {D3DFMT_A1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, false},
    {D3DFMT_A4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0xF000, false},
    {D3DFMT_X4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0, false},
    {D3DFMT_L8, 8, 0xFF, 0, 0, 0, true},
    {D3DFMT_A8L8, 16, 0xFF, 0, 0, 0xFF00, true},
    {D3DFMT_A8, 8, 0, 0, 0, 0xFF, false},
};

std::uint32_t word(const std::uint8_t* bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

UINT fullChain(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

// The format the pixel format (at `at` in the header) describes; false when none read here.
bool pixelFormat(const std::uint8_t* bytes, D3DFORMAT* format, const DdsPixelLayout** layout) {
    const std::uint32_t flags = word(bytes, 80);
    const std::uint32_t code = word(bytes, 84);
    *layout = nullptr;
    if (flags & kPixelFourCc) {
        *format = static_cast<D3DFORMAT>(code);
        if (isDxtFormat(*format)) return true;
        // Uncompressed formats may be named by their format number too.
        for (const DdsPixelLayout& l : kLayouts) {
            if (l.format == *format) *layout = &l;
        }
        return *layout != nullptr;
    }
    const UINT bits = word(bytes, 88);
    const std::uint32_t red = word(bytes, 92), green = word(bytes, 96), blue = word(bytes, 100);
    const std::uint32_t alpha = (flags & (kPixelAlphaPixels | kPixelAlpha)) ? word(bytes, 104) : 0;
    for (const DdsPixelLayout& l : kLayouts) {
        const bool kind = (flags & kPixelRgb)         ? !l.luminance && l.red != 0
                          : (flags & kPixelLuminance) ? l.luminance
                          : (flags & kPixelAlpha)     ? !l.luminance && l.red == 0
                                                      : false;
        const bool colours = l.luminance || (green == l.green && blue == l.blue);
        if (kind && bits == l.bits && red == l.red && colours && alpha == l.alpha) {
            *format = l.format;
            *layout = &l;
            return true;
        }
    }
    return false;
}

// A channel of `bits` bits widened to 8 by repeating its bits.
std::uint32_t widen(std::uint32_t value, int bits) {
    if (bits >= 8) return value >> (bits - 8);
    int shift = 8 - bits;
    std::uint32_t out = value << shift;
    while (shift > 0) {
        shift -= bits;
        out |= shift >= 0 ? value << shift : value >> -shift;
    }
    return out & 0xFF;
}

std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0) return 0;
    return widen((pixel & mask) >> std::countr_zero(mask), std::popcount(mask));
}

}  // namespace

bool isDdsData(const void* data, UINT size) { return data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

bool readDds(const void* data, UINT size, DdsFile* out) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!isDdsData(data, size) || size < kDdsHeaderSize || word(bytes, 4) != kDescriptionSize ||
        word(bytes, 76) != kPixelFormatSize) {
        logLine("D3DX: DDS texture data has no valid header");
        return false;
    }
    const std::uint32_t flags = word(bytes, 8);
    const UINT height = word(bytes, 12);
    const UINT width = word(bytes, 16);
    const std::uint32_t caps2 = word(bytes, 112);
    DdsFile file;
    if (!pixelFormat(bytes, &file.format, &file.layout)) {
        char name[5] = {};
        if (word(bytes, 80) & kPixelFourCc) {
            std::memcpy(name, bytes + 84, 4);
            for (char& c : name) c = (c >= 0x20 && c < 0x7F) ? c : (c ? '?' : '\0');
        }
        logLine("D3DX: DDS texture of format '%s' (flags 0x%x, %u bits) is not read", name,
                static_cast<unsigned>(word(bytes, 80)), static_cast<unsigned>(word(bytes, 88)));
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
    UINT levels = (flags & kFlagMipMapCount) ? word(bytes, 28) : 1;
    if (levels == 0) levels = 1;
    if (levels > fullChain(width, height)) {
        logLine("D3DX: DDS texture of %ux%u announces %u levels", width, height, levels);
        return false;
    }
    file.width = width;
    file.height = height;
    file.levels = levels;
    file.data = bytes + kDdsHeaderSize;
    std::size_t needed = 0;
    for (UINT i = 0; i < levels; ++i) needed += ddsLevelBytes(file, i);
    if (size - kDdsHeaderSize < needed) {
        logLine("D3DX: DDS texture holds %zu of the %zu bytes of its levels", size - kDdsHeaderSize, needed);
        return false;
    }
    *out = file;
    return true;
}

bool ddsHasAlpha(const DdsFile& file) { return file.layout ? file.layout->alpha != 0 : true; }

UINT ddsLevelWidth(const DdsFile& file, UINT level) { return std::max(1u, file.width >> level); }

UINT ddsLevelHeight(const DdsFile& file, UINT level) { return std::max(1u, file.height >> level); }

std::size_t ddsLevelBytes(const DdsFile& file, UINT level) {
    const UINT width = ddsLevelWidth(file, level), height = ddsLevelHeight(file, level);
    if (!file.layout) return dxtLevelBytes(file.format, width, height);
    return std::size_t{width} * (file.layout->bits / 8) * height;
}

const std::uint8_t* ddsLevelData(const DdsFile& file, UINT level) {
    const std::uint8_t* at = file.data;
    for (UINT i = 0; i < level; ++i) at += ddsLevelBytes(file, i);
    return at;
}

void decodeDdsLevel(const DdsFile& file, UINT level, std::uint32_t* out, UINT outPitchPixels) {
    const UINT width = ddsLevelWidth(file, level), height = ddsLevelHeight(file, level);
    const std::uint8_t* data = ddsLevelData(file, level);
    if (!file.layout) {
        const UINT blockPitch = static_cast<UINT>(dxtLevelBytes(file.format, width, 4));
        decodeDxt(file.format, data, blockPitch, width, height, out, outPitchPixels);
        return;
    }
    const DdsPixelLayout& l = *file.layout;
    const UINT bytesPerPixel = l.bits / 8;
    for (UINT y = 0; y < height; ++y) {
        std::uint32_t* row = out + static_cast<std::size_t>(y) * outPitchPixels;
        for (UINT x = 0; x < width; ++x, data += bytesPerPixel) {
            std::uint32_t pixel = 0;
            for (UINT b = 0; b < bytesPerPixel; ++b) pixel |= std::uint32_t{data[b]} << (8 * b);
            const std::uint32_t red = channel(pixel, l.red);
            const std::uint32_t green = l.luminance ? red : channel(pixel, l.green);
            const std::uint32_t blue = l.luminance ? red : channel(pixel, l.blue);
            const std::uint32_t alpha = l.alpha ? channel(pixel, l.alpha) : 0xFF;
            row[x] = alpha << 24 | red << 16 | green << 8 | blue;
        }
    }
}

}  // namespace d3d9
