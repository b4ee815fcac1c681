// What the sound fuzz targets share: a sound asset of one loader over the fuzzer's bytes, decoded
// whole or streamed through the chunk ring.
#pragma once

#include "Audio/FAudioSoundState.h"
#include "Audio/FSoundAsset.h"
#include "Audio/FSoundLoader.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FMemoryStreambuf.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>

// Plays a streamed sound's chunks as the refill worker does, reading every byte of each, until
// its decoder ends or (a looping sound streams for ever) a few chunks have been played. An error
// the decoder reported ends the playing as it ends the worker's: the next wait raises.
inline void playStream(FSoundAsset& sound) {
    if (sound.decoded() || !sound.hasStreamDecoder()) return;
    FAudioSoundState state(sound);
    FAudioStreamRing* ring = state.m_ring;
    if (!ring) return;
    constexpr int k_mostChunks = 6;
    volatile std::uint8_t sum = 0;
    try {
        for (int chunks = 0; chunks < k_mostChunks;) {
            // While the decoder's error is being shown every engine wait stands still for a
            // second; the box here closes at once, so look again instead.
            if (FErrorReporter::instance().state() == FErrorReporter::k_stateBoxShown) {
                std::this_thread::yield();
                continue;
            }
            const bool ended = ring->m_ended.load() != 0;
            if (const FSharedPtr<FAudioSampleFormat> chunk = ring->currentChunk()) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(chunk->samples16());
                for (std::int32_t i = 0; i < chunk->bytes(); ++i) sum = sum + bytes[i];
                ring->m_underrun = 1;
                ++chunks;
                continue;
            }
            if (ended) break;
            std::this_thread::yield();
        }
    } catch (const FDebug::TreatedException&) {}
}

// Loads the bytes as a sound of `kind`, kept as its source and streamed when `streamed`: the
// loader and the stream decoder must raise their engine error or decode, never crash, read out
// of bounds or allocate without limit.
template <SoundLoader::Kind kind>
void fuzzSoundLoader(const std::uint8_t* data, std::size_t size, bool streamed = false) {
    // Every run starts as a fresh program does: its first error is reported (to a box that shows
    // nothing), and only then do the engine's waits raise.
    static const bool quiet = [] {
        FErrorReporter::instance().setMessageBoxForTest([](const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    FErrorReporter::instance().resetForTest();
    static SoundLoader loader(kind);
    void* block = FHeapRegistry::allocate(size + 1);
    if (size) std::memcpy(block, data, size);
    const FSharedPtr<void> owner = wrapBuffer(block);
    auto asset = makeSharedPtr<FSoundAsset>();
    asset->m_keepSource = streamed;
    asset->setLoader(&loader.service());
    try {
        asset->setSource(makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(block, size, owner)));
    } catch (const FDebug::wruntime_error&) {
        return;
    }
    if (streamed) playStream(*asset);
}
