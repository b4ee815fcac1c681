// Writes the starting inputs of the Graphics3DFiles fuzz target: one sample of each record form
// of the older 3D back end. Usage: Graphics3DSeeds <folder>; the seeds land in
// <folder>/Graphics3DFiles.
#include "Writers/Graphics3DWriters.h"
#include "Writers/ModelWriters.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "Graphics3DFiles";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    bool ok = true;
    for (const auto& [name, bytes] : graphics3dSampleFiles()) {
        std::ofstream out(folder / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ok = static_cast<bool>(out.flush()) && ok;
    }
    if (!ok) std::fprintf(stderr, "could not write the seeds into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
