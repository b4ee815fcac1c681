#include "Utilities/FOggSyncFeed.h"

#include <algorithm>
#include <ios>

std::size_t oggSyncFeed(ogg_sync_state& sync, FOggReadCursor& cursor, std::size_t readSize) {
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(readSize));
    if (!buffer || !cursor.stream || !cursor.lock) return 0;
    FScopedLock guard(*cursor.lock);
    FInStreambuf& stream = *cursor.stream;
    const std::int64_t available = std::max<std::int64_t>(stream.dataSize() - cursor.position, 0);
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::int64_t>(available, static_cast<std::int64_t>(readSize)));
    if (wanted == 0) return 0;
    if (stream.position() != cursor.position) stream.pubseekpos(cursor.position, std::ios_base::in);
    const std::size_t got = static_cast<std::size_t>(stream.sgetn(buffer, static_cast<std::streamsize>(wanted)));
    cursor.position += static_cast<std::int64_t>(got);
    if (got > 0) ogg_sync_wrote(&sync, static_cast<long>(got));
    return got;
}

std::int64_t oggUnconsumedPosition(const ogg_sync_state& sync, const FOggReadCursor& cursor) {
    return cursor.position - (sync.fill - sync.returned);
}
