// Feeds arbitrary bytes to the music loader: it must raise its engine error or load, never crash,
// read out of bounds or allocate without limit. Samples are not looked up (each sample file
// answers no sound), so only the song itself is read.
#include "Audio/FMusicAsset.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FMemoryStreambuf.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Only the first error of a run is reported; every later one unwinds as TreatedException.
    static const bool quiet = [] {
        FErrorReporter::instance().reportNarrow("fuzzing");
        return true;
    }();
    (void)quiet;
    FMemoryStreambuf stream(data, size);
    try {
        FAudioGWMusicModule::read(stream, [](const FString&) { return FSharedPtr<FSoundAsset>(); });
    } catch (const FDebug::wruntime_error&) {}
    return 0;
}
