// DDS files for the texture readers' tests: the 128-byte header of a 2D texture whose pixel
// format is a four-character code, followed by the data given, and single-colour DXT1 blocks.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace testsupport {

// `levels` 0 leaves the mip count unannounced (one level); `caps2` marks cube maps (0x200) and
// volumes (0x200000).
inline std::string ddsBytes(std::uint32_t width, std::uint32_t height, std::uint32_t levels, const char* fourCc,
                            const std::string& data, std::uint32_t caps2 = 0) {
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
    put(80, 0x4);  // the pixel format is a four-character code
    std::memcpy(out.data() + 84, fourCc, 4);
    put(108, 0x1000 | (levels > 1 ? 0x400008u : 0u));
    put(112, caps2);
    return out + data;
}

// One DXT1 block whose 16 pixels all take `colour` (RGB 5:6:5): colour 0, colour 1 black, every
// index 0.
inline std::string dxt1Block(std::uint16_t colour) {
    return std::string{static_cast<char>(colour & 0xFF), static_cast<char>(colour >> 8), 0, 0, 0, 0, 0, 0};
}

}  // namespace testsupport
