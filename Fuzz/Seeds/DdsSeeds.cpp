// Writes the starting inputs of the DdsTexture fuzz target with the DDS writer of the tests: an
// 8 x 4 file with its whole chain in each format read, and a cube map.
// Usage: DdsSeeds <folder>; the seeds land in <folder>/DdsTexture.
#include "SeedWriting.h"
#include "Support/DdsBytes.h"

#include <string>

int main(int argc, char** argv) {
    return seeds::run(argc, argv, "DdsSeeds", [](const std::filesystem::path& folder) {
        using testsupport::DdsFormat;
        for (const DdsFormat* format : testsupport::ddsformat::readable) {
            // 8 x 4, 4 x 2, 2 x 1, 1 x 1: five blocks, or 43 pixels.
            const std::string code = format->fourCc;
            const bool blocks = code.starts_with("DXT");
            const std::size_t bytes = blocks ? 5 * (code == "DXT1" ? 8 : 16) : 43 * (format->bits / 8);
            std::string data;
            for (std::size_t i = 0; i < bytes; ++i) data += static_cast<char>(i * 37 + 11);
            seeds::write(folder, "DdsTexture", (std::string(format->name) + ".dds").c_str(),
                         testsupport::ddsHeader(8, 4, 4, *format) + data);
        }
        seeds::write(folder, "DdsTexture", "cube.dds",
                     testsupport::ddsHeader(4, 4, 1, testsupport::ddsformat::dxt1, 0x200) + std::string(8, '\x55'));
    });
}
