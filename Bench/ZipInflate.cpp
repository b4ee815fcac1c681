// Reading a large deflated zip entry through the archive's inflate stream (its CRC check
// included), beside plain zlib inflating the same compressed bytes in one call and beside
// libdeflate doing the same with its CRC-32. All report bytes of inflated output.
#include "PeerRatio.h"
#include "Modules/Core/FThreadPoolModule.h"
#include "Modules/Files/FZLibModule.h"
#include "Modules/Files/FZipModule.h"
#include "Utilities/FMemoryStreambuf.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

constexpr std::size_t k_size = 32u << 20;

// Text-like data that compresses about three to one.
const std::string& inflated() {
    static const std::string data = [] {
        std::mt19937 random(7);
        static const char* const words[] = {"glint ", "moor ", "stage ", "lights ", "score ", "round "};
        std::string bytes;
        while (bytes.size() < k_size) {
            bytes += words[random() % 6];
            if (random() % 3 == 0) bytes.push_back(static_cast<char>(random()));
        }
        bytes.resize(k_size);
        return bytes;
    }();
    return data;
}

std::string deflate(const std::string& plain) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

const std::string& deflated() {
    static const std::string data = deflate(inflated());
    return data;
}

// A small asset: the first 16 KiB of the data.
constexpr std::size_t k_smallSize = 16384;
const std::string& smallInflated() {
    static const std::string data = inflated().substr(0, k_smallSize);
    return data;
}
const std::string& smallDeflated() {
    static const std::string data = deflate(smallInflated());
    return data;
}

void put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// A one-entry zip file holding `packedData` (`plain` deflated) as `name`.
std::string makeArchive(const std::string& name, const std::string& plain, const std::string& packedData) {
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size())));
    const auto packed = static_cast<std::uint32_t>(packedData.size());
    const auto size = static_cast<std::uint32_t>(plain.size());
    const auto nameSize = static_cast<std::uint32_t>(name.size());
    std::string out;
    put(out, 0x04034B50, 4), put(out, 20, 2), put(out, 0, 2), put(out, 8, 2), put(out, 0, 4);
    put(out, crc, 4), put(out, packed, 4), put(out, size, 4), put(out, nameSize, 2), put(out, 0, 2);
    out += name + packedData;
    const auto directory = static_cast<std::uint32_t>(out.size());
    put(out, 0x02014B50, 4), put(out, 20, 2), put(out, 20, 2), put(out, 0, 2), put(out, 8, 2), put(out, 0, 4);
    put(out, crc, 4), put(out, packed, 4), put(out, size, 4), put(out, nameSize, 2), put(out, 0, 2), put(out, 0, 2);
    put(out, 0, 2), put(out, 0, 2), put(out, 0, 4), put(out, 0, 4);
    out += name;
    const auto directorySize = static_cast<std::uint32_t>(out.size()) - directory;
    put(out, 0x06054B50, 4), put(out, 0, 4), put(out, 1, 2), put(out, 1, 2);
    put(out, directorySize, 4), put(out, directory, 4), put(out, 0, 2);
    return out;
}

const std::string& archive() {
    static const std::string zip = makeArchive("big.bin", inflated(), deflated());
    return zip;
}
const std::string& smallArchive() {
    static const std::string zip = makeArchive("small.bin", smallInflated(), smallDeflated());
    return zip;
}

// Opens the first `size` bytes of the archive's one entry `name` and reads them.
void readEntry(benchmark::State& state, const std::string& zipFile, const char16_t* name, std::int64_t size) {
    // Inflate streams take their worker threads from the pool, as in the program.
    FEngine engine;
    FThreadPoolModule pool;
    FZLibModule zlib;
    FZipModule zip;
    const auto archiveFile = FSharedPtr<FInStreambuf>::wrap(new FMemoryStreambuf(zipFile.data(), zipFile.size()));
    const auto mounted = zip.mount(nullptr, archiveFile, std::nullopt);
    const FFilePtr entry = *mounted->list(name).begin();
    std::string buffer(64 * 1024, '\0');
    for (auto _ : state) {
        const auto stream = mounted->open(*entry);
        std::int64_t total = 0;
        while (total < size) {
            const auto want = std::min<std::int64_t>(size - total, static_cast<std::int64_t>(buffer.size()));
            const std::streamsize n = stream->sgetn(buffer.data(), want);
            if (n <= 0) break;
            total += n;
        }
        if (total != size) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

// Raw zlib inflating `packed` to `size` bytes in one call, per iteration.
void inflateWithZlib(benchmark::State& state, const std::string& packed, std::size_t size) {
    std::string out(size, '\0');
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(size));
}

void ArchiveEntry(benchmark::State& state) {
    readEntry(state, archive(), u"big.bin", static_cast<std::int64_t>(k_size));
}

// What starting to read a large entry costs: the worker's start and first hand-over.
void ArchiveEntryFirst4KB(benchmark::State& state) { readEntry(state, archive(), u"big.bin", 4096); }
BENCHMARK(ArchiveEntryFirst4KB)->UseRealTime();

// A small asset read whole (inflated on the reader's thread), beside zlib inflating it.
void SmallEntry(benchmark::State& state) {
    readEntry(state, smallArchive(), u"small.bin", static_cast<std::int64_t>(k_smallSize));
}
BENCHMARK(SmallEntry)->UseRealTime();

void SmallEntryZlib(benchmark::State& state) { inflateWithZlib(state, smallDeflated(), k_smallSize); }
BENCHMARK(SmallEntryZlib)->UseRealTime();
// The inflating happens on the stream's worker thread: the CPU time counted is that of every
// thread of the process, beside the wall time.
BENCHMARK(ArchiveEntry)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void PlainZlib(benchmark::State& state) { inflateWithZlib(state, deflated(), k_size); }
BENCHMARK(PlainZlib)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void Libdeflate(benchmark::State& state) {
    std::string out(k_size, '\0');
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        std::size_t size = 0;
        if (libdeflate_deflate_decompress(decompressor, deflated().data(), deflated().size(), out.data(), out.size(),
                                          &size) != LIBDEFLATE_SUCCESS ||
            size != k_size)
            state.SkipWithError("libdeflate failed");
        benchmark::DoNotOptimize(libdeflate_crc32(0, out.data(), out.size()));
    }
    libdeflate_free_decompressor(decompressor);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(k_size));
}
BENCHMARK(Libdeflate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return peerbench::runWithRatios(
        argc, argv,
        {{"ArchiveEntry/process_time/real_time", "PlainZlib/process_time/real_time", "zlib"},
         {"ArchiveEntry/process_time/real_time", "PlainZlib/process_time/real_time", "zlib (wall time)",
          peerbench::Clock::wall},
         {"ArchiveEntry/process_time/real_time", "Libdeflate/process_time/real_time", "libdeflate"},
         {"SmallEntry/real_time", "SmallEntryZlib/real_time", "zlib (16 KiB entry)", peerbench::Clock::wall}});
}
