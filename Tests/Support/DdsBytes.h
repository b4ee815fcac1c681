// DDS files for the texture readers' tests and the fuzz seeds: the 128-byte header of a 2D
// texture in any pixel format the header can name (a four-character code or format number, or a
// bit count with channel masks), followed by the data given; the pixels of the uncompressed
// formats from channel values; palettes and their indices; single-colour DXT1 blocks.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// How a format's pixels are written.
enum class DdsStorage {
    masks,  // a little-endian word, each channel under its mask (a luminance under red's)
    unorm16,  // 16-bit unsigned normalised red, green, blue, alpha
    half,  // bits / 16 floating-point channels of 16 bits: red, green, blue, alpha
    single,  // bits / 32 floating-point channels of 32 bits
    palette,  // an 8-bit index (and, with an alpha mask, 8 bits of alpha above it)
    pairs,  // two pixels in four bytes (written by the caller)
    blocks,  // DXT blocks (written by the caller)
};

// A pixel format as the header writes it.
struct DdsFormat {
    const char* name;
    std::uint32_t flags;  // 0x4 code, 0x40 RGB, 0x20000 luminance, 0x2 alpha only, 0x20 palette; 0x1 alpha mask
    const char* fourCc;  // with 0x4: four bytes
    std::uint32_t bits, red, green, blue, alpha;  // without 0x4 (a luminance mask is in `red`)
    DdsStorage storage = DdsStorage::masks;
};

// A pixel's channels as the format stores them: 0 to 1 for normalised channels (rounded to the
// channel's steps), any value for floating-point ones.
struct DdsTexel {
    double red, green, blue, alpha;
};

namespace ddsformat {
using enum DdsStorage;
inline constexpr DdsFormat dxt1{"DXT1", 0x4, "DXT1", 0, 0, 0, 0, 0, blocks};
inline constexpr DdsFormat dxt2{"DXT2", 0x4, "DXT2", 0, 0, 0, 0, 0, blocks};
inline constexpr DdsFormat dxt3{"DXT3", 0x4, "DXT3", 0, 0, 0, 0, 0, blocks};
inline constexpr DdsFormat dxt4{"DXT4", 0x4, "DXT4", 0, 0, 0, 0, 0, blocks};
inline constexpr DdsFormat dxt5{"DXT5", 0x4, "DXT5", 0, 0, 0, 0, 0, blocks};
inline constexpr DdsFormat a8r8g8b8{"A8R8G8B8", 0x41, "", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
inline constexpr DdsFormat x8r8g8b8{"X8R8G8B8", 0x40, "", 32, 0xFF0000, 0xFF00, 0xFF, 0};
inline constexpr DdsFormat a8b8g8r8{"A8B8G8R8", 0x41, "", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
inline constexpr DdsFormat x8b8g8r8{"X8B8G8R8", 0x40, "", 32, 0xFF, 0xFF00, 0xFF0000, 0};
inline constexpr DdsFormat a2r10g10b10{"A2R10G10B10", 0x41, "", 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000};
inline constexpr DdsFormat a2b10g10r10{"A2B10G10R10", 0x41, "", 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000};
inline constexpr DdsFormat g16r16{"G16R16", 0x40, "", 32, 0xFFFF, 0xFFFF0000, 0, 0};
inline constexpr DdsFormat r8g8b8{"R8G8B8", 0x40, "", 24, 0xFF0000, 0xFF00, 0xFF, 0};
inline constexpr DdsFormat r5g6b5{"R5G6B5", 0x40, "", 16, 0xF800, 0x7E0, 0x1F, 0};
inline constexpr DdsFormat x1r5g5b5{"X1R5G5B5", 0x40, "", 16, 0x7C00, 0x3E0, 0x1F, 0};
inline constexpr DdsFormat a1r5g5b5{"A1R5G5B5", 0x41, "", 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
inline constexpr DdsFormat a4r4g4b4{"A4R4G4B4", 0x41, "", 16, 0xF00, 0xF0, 0xF, 0xF000};
inline constexpr DdsFormat x4r4g4b4{"X4R4G4B4", 0x40, "", 16, 0xF00, 0xF0, 0xF, 0};
inline constexpr DdsFormat a8r3g3b2{"A8R3G3B2", 0x41, "", 16, 0xE0, 0x1C, 0x3, 0xFF00};
inline constexpr DdsFormat r3g3b2{"R3G3B2", 0x40, "", 8, 0xE0, 0x1C, 0x3, 0};
inline constexpr DdsFormat l8{"L8", 0x20000, "", 8, 0xFF, 0, 0, 0};
inline constexpr DdsFormat a8l8{"A8L8", 0x20001, "", 16, 0xFF, 0, 0, 0xFF00};
inline constexpr DdsFormat a4l4{"A4L4", 0x20001, "", 8, 0xF, 0, 0, 0xF0};
inline constexpr DdsFormat l16{"L16", 0x20000, "", 16, 0xFFFF, 0, 0, 0};
inline constexpr DdsFormat a8{"A8", 0x2, "", 8, 0, 0, 0, 0xFF};
// A palette of 8-bit indices, without and with alpha of their own; the palette precedes the levels.
inline constexpr DdsFormat p8{"P8", 0x20, "", 8, 0, 0, 0, 0, palette};
inline constexpr DdsFormat a8p8{"A8P8", 0x21, "", 16, 0, 0, 0, 0xFF00, palette};
// Named by their format numbers.
inline constexpr DdsFormat a16b16g16r16{"A16B16G16R16", 0x4, "\x24\0\0", 64, 0, 0, 0, 0, unorm16};
inline constexpr DdsFormat r16f{"R16F", 0x4, "\x6F\0\0", 16, 0, 0, 0, 0, half};
inline constexpr DdsFormat g16r16f{"G16R16F", 0x4, "\x70\0\0", 32, 0, 0, 0, 0, half};
inline constexpr DdsFormat a16b16g16r16f{"A16B16G16R16F", 0x4, "\x71\0\0", 64, 0, 0, 0, 0, half};
inline constexpr DdsFormat r32f{"R32F", 0x4, "\x72\0\0", 32, 0, 0, 0, 0, single};
inline constexpr DdsFormat g32r32f{"G32R32F", 0x4, "\x73\0\0", 64, 0, 0, 0, 0, single};
inline constexpr DdsFormat a32b32g32r32f{"A32B32G32R32F", 0x4, "\x74\0\0", 128, 0, 0, 0, 0, single};
// Two pixels in four bytes: YUY2 (Y0 U Y1 V), UYVY (U Y0 V Y1), R8G8_B8G8 (G0 R G1 B),
// G8R8_G8B8 (R G0 B G1).
inline constexpr DdsFormat yuy2{"YUY2", 0x4, "YUY2", 16, 0, 0, 0, 0, pairs};
inline constexpr DdsFormat uyvy{"UYVY", 0x4, "UYVY", 16, 0, 0, 0, 0, pairs};
inline constexpr DdsFormat r8g8_b8g8{"R8G8_B8G8", 0x4, "RGBG", 16, 0, 0, 0, 0, pairs};
inline constexpr DdsFormat g8r8_g8b8{"G8R8_G8B8", 0x4, "GRGB", 16, 0, 0, 0, 0, pairs};
// A8R8G8B8 named by its format number (21) in place of a four-character code.
inline constexpr DdsFormat a8r8g8b8ByNumber{"A8R8G8B8-as-21", 0x4, "\x15\0\0", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
// Every format above, which the readers read.
inline constexpr const DdsFormat* readable[] = {&dxt1,
                                                &dxt2,
                                                &dxt3,
                                                &dxt4,
                                                &dxt5,
                                                &a8r8g8b8,
                                                &x8r8g8b8,
                                                &a8b8g8r8,
                                                &x8b8g8r8,
                                                &a2r10g10b10,
                                                &a2b10g10r10,
                                                &g16r16,
                                                &r8g8b8,
                                                &r5g6b5,
                                                &x1r5g5b5,
                                                &a1r5g5b5,
                                                &a4r4g4b4,
                                                &x4r4g4b4,
                                                &a8r3g3b2,
                                                &r3g3b2,
                                                &l8,
                                                &a8l8,
                                                &a4l4,
                                                &l16,
                                                &a8,
                                                &p8,
                                                &a8p8,
                                                &a16b16g16r16,
                                                &r16f,
                                                &g16r16f,
                                                &a16b16g16r16f,
                                                &r32f,
                                                &g32r32f,
                                                &a32b32g32r32f,
                                                &yuy2,
                                                &uyvy,
                                                &r8g8_b8g8,
                                                &g8r8_g8b8,
                                                &a8r8g8b8ByNumber};
// A format that names itself by a code the readers do not know.
inline constexpr DdsFormat unknownCode{"ATI2", 0x4, "ATI2", 0, 0, 0, 0, 0, blocks};
// Signed (bump-map) formats, which the readers do not read: V8U8 by its masks, and by its number.
inline constexpr DdsFormat v8u8{"V8U8", 0x80000, "", 16, 0xFF, 0xFF00, 0, 0};
inline constexpr DdsFormat v8u8ByNumber{"V8U8-as-60", 0x4, "\x3C\0\0", 16, 0, 0, 0, 0};
}  // namespace ddsformat

// `levels` 0 leaves the mip count unannounced (one level); `caps2` marks cube maps (0x200) and
// volumes (0x200000).
inline std::string ddsHeader(std::uint32_t width, std::uint32_t height, std::uint32_t levels, const DdsFormat& format,
                             std::uint32_t caps2 = 0) {
    std::string out(128, '\0');
    const auto put = [&out](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(value >> (8 * i));
    };
    std::memcpy(out.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1007 | (levels ? 0x20000u : 0u));  // caps, height, width, pixel format (and mip count)
    put(12, height);
    put(16, width);
    put(28, levels);
    put(76, 32);
    put(80, format.flags);
    if (format.flags & 0x4) std::memcpy(out.data() + 84, format.fourCc, 4);
    put(88, format.bits);
    put(92, format.red);
    put(96, format.green);
    put(100, format.blue);
    put(104, format.alpha);
    put(108, 0x1000 | (levels > 1 ? 0x400008u : 0u));
    put(112, caps2);
    return out;
}

// A file whose pixel format is the four-character code `fourCc`.
inline std::string ddsBytes(std::uint32_t width, std::uint32_t height, std::uint32_t levels, const char* fourCc,
                            const std::string& data, std::uint32_t caps2 = 0) {
    return ddsHeader(width, height, levels, DdsFormat{fourCc, 0x4, fourCc, 0, 0, 0, 0, 0}, caps2) + data;
}

// Bytes of a level of that size in the format: whole blocks, whole pairs, or pixels.
inline std::size_t ddsLevelBytes(const DdsFormat& format, std::uint32_t width, std::uint32_t height) {
    if (format.storage == DdsStorage::blocks) {
        const std::size_t block = std::string(format.fourCc) == "DXT1" ? 8 : 16;
        return std::size_t{(width + 3) / 4} * ((height + 3) / 4) * block;
    }
    if (format.storage == DdsStorage::pairs) return std::size_t{(width + 1) / 2} * 4 * height;
    return std::size_t{width} * height * (format.bits / 8);
}

// A 16-bit floating-point value: the nearest to `value` (values past the largest are infinite).
inline std::uint16_t ddsHalf(double value) {
    const std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    value = std::fabs(value);
    if (std::isnan(value)) return 0x7E00;
    if (value >= 65520) return sign | 0x7C00;
    if (value < std::ldexp(1.0, -14)) return static_cast<std::uint16_t>(sign | std::lround(std::ldexp(value, 24)));
    int exponent = 0;
    std::frexp(value, &exponent);  // value = f * 2^exponent, f in [0.5, 1)
    const long mantissa = std::lround(std::ldexp(value, 11 - exponent)) - 1024;  // 1024 carries into the exponent
    return static_cast<std::uint16_t>(sign | (((exponent + 14) << 10) + mantissa));
}

// The pixels of an uncompressed format (not the palette or pair formats), row after row without
// padding.
inline std::string ddsPixels(const DdsFormat& format, const std::vector<DdsTexel>& texels) {
    const auto put = [](std::string& out, std::uint64_t value, int bytes) {
        for (int b = 0; b < bytes; ++b) out += static_cast<char>(value >> (8 * b));
    };
    const auto steps = [](double value, std::uint64_t largest) {
        return static_cast<std::uint64_t>(std::lround(std::clamp(value, 0.0, 1.0) * static_cast<double>(largest)));
    };
    std::string out;
    for (const DdsTexel& t : texels) {
        const double channels[4] = {t.red, t.green, t.blue, t.alpha};
        switch (format.storage) {
            case DdsStorage::unorm16:
                for (const double c : channels) put(out, steps(c, 0xFFFF), 2);
                break;
            case DdsStorage::half:
                for (std::uint32_t i = 0; i < format.bits / 16; ++i) put(out, ddsHalf(channels[i]), 2);
                break;
            case DdsStorage::single:
                for (std::uint32_t i = 0; i < format.bits / 32; ++i)
                    put(out, std::bit_cast<std::uint32_t>(static_cast<float>(channels[i])), 4);
                break;
            default: {
                const std::uint32_t masks[4] = {format.red, format.green, format.blue, format.alpha};
                std::uint64_t word = 0;
                for (int i = 0; i < 4; ++i) {
                    if (masks[i] == 0) continue;
                    word |= steps(channels[i], masks[i] >> std::countr_zero(masks[i])) << std::countr_zero(masks[i]);
                }
                put(out, word, static_cast<int>(format.bits / 8));
            }
        }
    }
    return out;
}

// The same from A8R8G8B8 words, each channel taken as its value in 255ths.
inline std::string ddsPixels(const DdsFormat& format, const std::vector<std::uint32_t>& argb) {
    std::vector<DdsTexel> texels;
    for (const std::uint32_t p : argb)
        texels.push_back({(p >> 16 & 0xFF) / 255.0, (p >> 8 & 0xFF) / 255.0, (p & 0xFF) / 255.0, (p >> 24) / 255.0});
    return ddsPixels(format, texels);
}

// A palette as the file holds it: each A8R8G8B8 entry as red, green, blue and alpha bytes. The
// readers expect 256 entries.
inline std::string ddsPalette(const std::vector<std::uint32_t>& argb) {
    std::string out;
    for (const std::uint32_t e : argb) {
        out +=
            {static_cast<char>(e >> 16), static_cast<char>(e >> 8), static_cast<char>(e), static_cast<char>(e >> 24)};
    }
    return out;
}

// The pixels of a palette format: each index, with its alpha when the format has alpha.
inline std::string ddsIndices(const DdsFormat& format, const std::vector<std::uint8_t>& indices,
                              const std::vector<std::uint8_t>& alphas = {}) {
    std::string out;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        out += static_cast<char>(indices[i]);
        if (format.alpha) out += static_cast<char>(alphas.at(i));
    }
    return out;
}

// One DXT1 block whose 16 pixels all take `colour` (RGB 5:6:5): colour 0, colour 1 black, every
// index 0.
inline std::string dxt1Block(std::uint16_t colour) {
    return std::string{static_cast<char>(colour & 0xFF), static_cast<char>(colour >> 8), 0, 0, 0, 0, 0, 0};
}

}  // namespace testsupport
