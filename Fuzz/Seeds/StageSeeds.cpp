// Writes the starting inputs of the StageFiles fuzz target with the stage writers: the writers'
// sample sets (stage and models) as one ".dir" archive, and each of its members alone.
// Usage: StageSeeds <folder>; the seeds land in <folder>/StageFiles.
#include "Writers/ModelWriters.h"
#include "Writers/StageWriters.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

bool write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / "StageFiles";
    std::error_code error;
    fs::create_directories(folder, error);
    auto sample = stageSampleFiles();
    for (auto& file : modelSampleFiles()) sample.push_back(std::move(file));
    for (auto& file : sceneSampleFiles()) sample.push_back(std::move(file));
    bool ok = write(folder / "sample.dir", writeDirArchive(sample));
    int n = 0;
    for (const auto& member : sample) ok = write(folder / ("member" + std::to_string(n++)), member.second) && ok;
    if (!ok) std::fprintf(stderr, "could not write the seeds into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
