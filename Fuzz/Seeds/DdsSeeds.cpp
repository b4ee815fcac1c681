// Writes the starting inputs of the DdsTexture fuzz target with the DDS writer of the tests: an
// 8 x 4 file with its whole chain in each format read (a palette before the levels of the palette
// formats), a cube map and a signed format, which are refused.
// Usage: DdsSeeds <folder>; the seeds land in <folder>/DdsTexture.
#include "SeedWriting.h"
#include "Support/DdsBytes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    return seeds::run(argc, argv, "DdsSeeds", [](const std::filesystem::path& folder) {
        using testsupport::DdsFormat;
        namespace ddsformat = testsupport::ddsformat;
        const auto pattern = [](std::size_t bytes, int step) {
            std::string data;
            for (std::size_t i = 0; i < bytes; ++i) data += static_cast<char>(i * step + 11);
            return data;
        };
        for (const DdsFormat* format : ddsformat::readable) {
            // 8 x 4, 4 x 2, 2 x 1, 1 x 1.
            std::size_t bytes = 0;
            for (std::uint32_t level = 0; level < 4; ++level)
                bytes += testsupport::ddsLevelBytes(*format, 8 >> level, std::max(1u, 4u >> level));
            std::string palette;
            if (format->storage == testsupport::DdsStorage::palette) {
                std::vector<std::uint32_t> entries;
                for (std::uint32_t i = 0; i < 256; ++i) entries.push_back(i * 0x01030507u);
                palette = testsupport::ddsPalette(entries);
            }
            seeds::write(folder, "DdsTexture", (std::string(format->name) + ".dds").c_str(),
                         testsupport::ddsHeader(8, 4, 4, *format) + palette + pattern(bytes, 37));
        }
        seeds::write(folder, "DdsTexture", "cube.dds",
                     testsupport::ddsHeader(4, 4, 1, ddsformat::dxt1, 0x200) + std::string(8, '\x55'));
        seeds::write(folder, "DdsTexture", "V8U8.dds",
                     testsupport::ddsHeader(4, 4, 1, ddsformat::v8u8) + pattern(32, 13));
    });
}
