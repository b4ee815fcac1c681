// The Ogg sync feed: moves stream bytes into libogg's page reader. Shared by the Theora player
// and the Vorbis sound codec.
#pragma once

#include "Utilities/FInStreambuf.h"
#include "Utilities/FSyncWindows.h"

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>

// Bytes asked of the stream per feed.
constexpr std::size_t k_oggReadSize = 4096;

// A reading position of its own in a shared stream, so that several readers of one stream do not
// disturb each other. Each read seeks to the position and reads under `lock`.
struct FOggReadCursor {
    FInStreambuf* stream = nullptr;
    FMutexWindows* lock = nullptr;  // guards the stream
    std::int64_t position = 0;
};

// Reads up to readSize bytes (fewer at the end of the stream) into the sync state's buffer and
// tells it how many arrived; answers the count, 0 once the stream is exhausted.
std::size_t oggSyncFeed(ogg_sync_state& sync, FOggReadCursor& cursor, std::size_t readSize = k_oggReadSize);

// The stream position of the first byte the sync state holds but has not handed out yet.
std::int64_t oggUnconsumedPosition(const ogg_sync_state& sync, const FOggReadCursor& cursor);
