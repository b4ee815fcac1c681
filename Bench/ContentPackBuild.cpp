// The whole content pack built in memory on one thread: every step of the builder, then the
// archive written to a temporary file. Reports the archive's size as a counter (the pack is
// meant to stay well under 30 s and 50 MB).
#include "PackBuilder.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void BM_BuildContentPack(benchmark::State& state) {
    const std::filesystem::path out = std::filesystem::temp_directory_path() / "glintmoor-bench-pack.zip";
    std::uintmax_t size = 0;
    for (auto _ : state) {
        content::buildPackEntries(CONTENT_FONT_DIR).write(out);
        size = std::filesystem::file_size(out);
    }
    std::filesystem::remove(out);
    state.counters["pack_MB"] = static_cast<double>(size) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BuildContentPack)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
