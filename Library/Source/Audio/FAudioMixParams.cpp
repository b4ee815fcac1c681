/*
 * Manages the components a parameter block holds: it releases, exchanges and refills them, and
 * follows the chain to its last block.
 */
#include "Audio/FAudioMixParams.h"

#include "Audio/FAudioSampleFormat.h"

#include <utility>

// FAudioCursor is only declared in the header, so creating and deleting it belongs here, where the
// type is complete.
FAudioBus::FAudioBus() : m_cursor(new FAudioCursor), m_inputRange(makeSharedPtr<FAudioRange>()) {}

FAudioBus::~FAudioBus() { delete m_cursor; }

// The components go last kind first (a reset empties them in its own order).
FAudioMixParams::~FAudioMixParams() {
    m_volumeState.release();
    m_bus.release();
    m_musicState.release();
    m_soundState.release();
    m_format.release();
    m_range.release();
    m_position.release();
}

void FAudioMixParams::reset() {
    m_range.release();
    m_format.release();
    m_soundState.release();
    m_musicState.release();
    m_bus.release();
    m_volumeState.release();
    m_position.release();
    m_volume = 64;
}

// The volume, the link and the counters stay behind. Swapping with an empty block lets a caller
// detach components under a lock and release them later.
void FAudioMixParams::swapComponents(FAudioMixParams& other) {
    std::swap(m_position, other.m_position);
    std::swap(m_range, other.m_range);
    std::swap(m_format, other.m_format);
    std::swap(m_soundState, other.m_soundState);
    std::swap(m_musicState, other.m_musicState);
    std::swap(m_bus, other.m_bus);
    std::swap(m_volumeState, other.m_volumeState);
}

void FAudioMixParams::setRange(std::int32_t start, std::int32_t count) {
    if (!m_range) m_range = makeSharedPtr<FAudioRange>();
    if (!m_range) throw std::bad_alloc();
    // Reusing the record keeps range pointers obtained earlier valid.
    FAudioRange& range = *m_range;
    range.m_start = start;
    range.m_count = count;
    range.m_third = 0;
    range.m_done = 0;
    range.m_writeCursor = 0;
}

FAudioMixParams& FAudioMixParams::root() {
    FAudioMixParams* block = this;
    while (block->m_next) block = block->m_next;
    // Voices add to the counters of this block.
    return *block;
}
