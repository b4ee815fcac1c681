// Mounts the input as a zip archive and reads every entry, with seeks, through the archive's
// streams. Any engine error is an expected outcome; crashes, hangs and sanitizer reports are
// not. Encrypted entries use the key of the password "fuzz" (as the seed archives do).
// Every input's first error is printed; -close_fd_mask=2 keeps them out of the fuzzer's report.
// Seeds: Tests/Fixtures/Fuzz/ZipArchive.
#include "Modules/Core/FEngine.h"
#include "Modules/Files/FZLibModule.h"
#include "Modules/Files/FZipModule.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FMemoryStreambuf.h"

#include <cstddef>
#include <cstdint>

namespace {

FZipKeyMaterial fuzzKey() {
    std::uint32_t keys[3] = {0x12345678, 0x23456789, 0x34567890};
    for (char c : {'f', 'u', 'z', 'z'}) FZipCryptStreambuf::updateKeys(keys, static_cast<std::uint8_t>(c));
    FZipKeyMaterial key;
    key.words = {keys[0], keys[1], keys[2]};
    return key;
}

void readEntry(FFileArchive& archive, const FFile& record) {
    const auto stream = archive.open(record);
    if (!stream) return;
    char chunk[4096];
    std::int64_t total = 0;
    // Bounded: a directory may announce far more than the input holds.
    while (total < (1 << 22)) {
        const std::streamsize got = stream->sgetn(chunk, sizeof chunk);
        if (got <= 0) break;
        total += got;
    }
    stream->pubseekpos(stream->dataSize() / 2);
    stream->sbumpc();
    stream->pubseekpos(0);
    stream->sbumpc();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static FEngine engine;
    static FZLibModule zlib;
    static FZipModule zip;
    static const FZipKeyMaterial key = fuzzKey();
    FErrorReporter::instance().resetForTest();
    try {
        const auto archive = zip.mount(nullptr, FSharedPtr<FInStreambuf>::wrap(new FMemoryStreambuf(data, size)), key);
        for (const char16_t* pattern : {u"*", u"*.*", u"*/*", u"*/*.*", u"*/*/*.*"}) {
            for (const FFilePtr& record : archive->list(pattern)) {
                try {
                    readEntry(*archive, *record);
                } catch (const FDebug::wruntime_error&) {}
            }
        }
        for (std::int32_t id : {0, 1, 12, 123}) {
            try {
                if (const FFilePtr record = archive->findNumbered(id, 3)) readEntry(*archive, *record);
            } catch (const FDebug::wruntime_error&) {}
        }
    } catch (const FDebug::wruntime_error&) {}
    return 0;
}
