// What the video fuzz targets share: a video asset over the fuzzer's bytes, played through one
// player from its header to a few frames back and forth.
#pragma once

#include "Graph/FVideoAsset.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FMemoryStreambuf.h"

#include <cstddef>
#include <cstdint>
#include <memory>

template <class Player>
void fuzzVideoPlayer(const std::uint8_t* data, std::size_t size, bool onDemand) {
    // Only the first error of a run is reported; every later one unwinds as TreatedException.
    static const bool quiet = [] {
        FErrorReporter::instance().reportNarrow("fuzzing");
        return true;
    }();
    (void)quiet;
    FSharedPtr<FVideoAsset> video = makeSharedPtr<FVideoAsset>();
    video->m_deferLoad = true;
    video->m_streamOnDemand = onDemand;
    video->setSource(makeAsyncResult<FInStreambuf>(new FMemoryStreambuf(data, size)));
    auto owned = std::make_unique<Player>(*video);
    Player& player = *owned;
    video->setPlayer(std::move(owned));
    try {
        video->load();
        player.open();
        FVideoConsumer consumer;
        for (const std::int32_t n : {0, 1, 2, 5, 3, 0, 1}) {
            if (player.showFrame(consumer, n, false) == FVideoPlayer::k_endOfVideo) break;
            consumer.m_currentFrame = n;
        }
        player.releaseConsumer(consumer);
    } catch (const FDebug::wruntime_error&) {}
}
