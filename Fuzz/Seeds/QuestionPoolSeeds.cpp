// Writes the starting inputs of the QuestionPool fuzz target with the pool's writer: a pool of
// three questions, one with empty texts and one of a single question.
// Usage: QuestionPoolSeeds <folder>; the seeds land in <folder>/QuestionPool.
#include "Writers/QuestionPoolWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "QuestionPool";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::vector<PoolQuestion> three = {{1, "Which planet is red?", "Mars", {"Venus", "Earth", "Saturn"}},
                                             {2, "", "", {"", "", ""}},
                                             {5, "Caf\xc3\xa9?\n", "Yes", {"No", "Maybe", "Never"}}};
    bool ok = true;
    int n = 0;
    for (const std::vector<PoolQuestion>& pool : {three, std::vector<PoolQuestion>(three.begin(), three.begin() + 1)}) {
        const std::vector<std::uint8_t> bytes = writeQuestionPool(pool);
        std::ofstream out(folder / ("pool" + std::to_string(n++)), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ok = static_cast<bool>(out.flush()) && ok;
    }
    if (!ok) std::fprintf(stderr, "could not write the seeds into %s\n", folder.c_str());
    return ok ? 0 : 1;
}
