// Writes the seeds of the StageFiles fuzz target into the folder given: the writers' sample set
// as one ".dir" archive, and each of its members alone.
//   StageFilesSeeds <folder>
#include "Writers/StageWriters.h"

#include <cstdio>
#include <string>

namespace {

bool write(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const auto sample = stageSampleFiles();
    bool ok = write(folder + "/sample.dir", writeDirArchive(sample));
    int n = 0;
    for (const auto& member : sample) ok = write(folder + "/member" + std::to_string(n++), member.second) && ok;
    if (!ok) std::fprintf(stderr, "could not write the seeds into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
