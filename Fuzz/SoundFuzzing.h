// What the sound fuzz targets share: a sound asset of one loader over the fuzzer's bytes.
#pragma once

#include "Audio/FSoundAsset.h"
#include "Audio/FSoundLoader.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FMemoryStreambuf.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Loads the bytes as a sound of `kind`: the loader must raise its engine error or decode, never
// crash, read out of bounds or allocate without limit.
template <SoundLoader::Kind kind>
void fuzzSoundLoader(const std::uint8_t* data, std::size_t size) {
    // Only the first error of a run is reported; every later one unwinds as TreatedException.
    static const bool quiet = [] {
        FErrorReporter::instance().reportNarrow("fuzzing");
        return true;
    }();
    (void)quiet;
    static SoundLoader loader(kind);
    void* block = FHeapRegistry::allocate(size + 1);
    if (size) std::memcpy(block, data, size);
    const FSharedPtr<void> owner = wrapBuffer(block);
    auto asset = makeSharedPtr<FSoundAsset>();
    asset->setLoader(&loader.service());
    try {
        asset->setSource(makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(block, size, owner)));
    } catch (const FDebug::wruntime_error&) {}
}
