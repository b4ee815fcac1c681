// DDS files for the texture readers' tests and the fuzz seeds: the 128-byte header of a 2D
// texture in any pixel format the header can name (a four-character code, or a bit count with
// channel masks), followed by the data given; the pixels of the uncompressed formats from
// A8R8G8B8 words; single-colour DXT1 blocks.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

// A pixel format as the header writes it.
struct DdsFormat {
    const char* name;
    std::uint32_t flags;  // 0x4 four-character code, 0x40 RGB, 0x20000 luminance, 0x2 alpha only; 0x1 alpha mask
    const char* fourCc;  // with 0x4: four bytes
    std::uint32_t bits, red, green, blue, alpha;  // without 0x4 (a luminance mask is in `red`)
};

namespace ddsformat {
inline constexpr DdsFormat dxt1{"DXT1", 0x4, "DXT1", 0, 0, 0, 0, 0};
inline constexpr DdsFormat dxt2{"DXT2", 0x4, "DXT2", 0, 0, 0, 0, 0};
inline constexpr DdsFormat dxt3{"DXT3", 0x4, "DXT3", 0, 0, 0, 0, 0};
inline constexpr DdsFormat dxt4{"DXT4", 0x4, "DXT4", 0, 0, 0, 0, 0};
inline constexpr DdsFormat dxt5{"DXT5", 0x4, "DXT5", 0, 0, 0, 0, 0};
inline constexpr DdsFormat a8r8g8b8{"A8R8G8B8", 0x41, "", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
inline constexpr DdsFormat x8r8g8b8{"X8R8G8B8", 0x40, "", 32, 0xFF0000, 0xFF00, 0xFF, 0};
inline constexpr DdsFormat a8b8g8r8{"A8B8G8R8", 0x41, "", 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000};
inline constexpr DdsFormat r8g8b8{"R8G8B8", 0x40, "", 24, 0xFF0000, 0xFF00, 0xFF, 0};
inline constexpr DdsFormat r5g6b5{"R5G6B5", 0x40, "", 16, 0xF800, 0x7E0, 0x1F, 0};
inline constexpr DdsFormat x1r5g5b5{"X1R5G5B5", 0x40, "", 16, 0x7C00, 0x3E0, 0x1F, 0};
inline constexpr DdsFormat a1r5g5b5{"A1R5G5B5", 0x41, "", 16, 0x7C00, 0x3E0, 0x1F, 0x8000};
inline constexpr DdsFormat a4r4g4b4{"A4R4G4B4", 0x41, "", 16, 0xF00, 0xF0, 0xF, 0xF000};
inline constexpr DdsFormat l8{"L8", 0x20000, "", 8, 0xFF, 0, 0, 0};
inline constexpr DdsFormat a8l8{"A8L8", 0x20001, "", 16, 0xFF, 0, 0, 0xFF00};
inline constexpr DdsFormat a8{"A8", 0x2, "", 8, 0, 0, 0, 0xFF};
// A8R8G8B8 named by its format number (21) in place of a four-character code.
inline constexpr DdsFormat a8r8g8b8ByNumber{"A8R8G8B8-as-21", 0x4, "\x15\0\0", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};
// Every format above, which the readers read.
inline constexpr const DdsFormat* readable[] = {
    &dxt1,   &dxt2,     &dxt3,     &dxt4,     &dxt5, &a8r8g8b8, &x8r8g8b8, &a8b8g8r8,        &r8g8b8,
    &r5g6b5, &x1r5g5b5, &a1r5g5b5, &a4r4g4b4, &l8,   &a8l8,     &a8,       &a8r8g8b8ByNumber};
// A format that names itself by a code the readers do not know.
inline constexpr DdsFormat unknownCode{"ATI2", 0x4, "ATI2", 0, 0, 0, 0, 0};
// A palette of 8-bit indices.
inline constexpr DdsFormat p8{"P8", 0x20, "", 8, 0, 0, 0, 0};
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

// The pixels of an uncompressed format, row after row without padding: each channel the top bits
// of the A8R8G8B8 word's (a luminance those of red).
inline std::string ddsPixels(const DdsFormat& format, const std::vector<std::uint32_t>& argb) {
    const auto place = [](std::uint32_t value8, std::uint32_t mask) -> std::uint32_t {
        if (mask == 0) return 0;
        const int bits = std::popcount(mask);
        return ((value8 >> (8 - bits)) << std::countr_zero(mask)) & mask;
    };
    std::string out;
    for (const std::uint32_t p : argb) {
        const std::uint32_t word = place(p >> 16 & 0xFF, format.red) | place(p >> 8 & 0xFF, format.green) |
                                   place(p & 0xFF, format.blue) | place(p >> 24, format.alpha);
        for (std::uint32_t b = 0; b < format.bits / 8; ++b) out += static_cast<char>(word >> (8 * b));
    }
    return out;
}

// One DXT1 block whose 16 pixels all take `colour` (RGB 5:6:5): colour 0, colour 1 black, every
// index 0.
inline std::string dxt1Block(std::uint16_t colour) {
    return std::string{static_cast<char>(colour & 0xFF), static_cast<char>(colour >> 8), 0, 0, 0, 0, 0, 0};
}

}  // namespace testsupport
