/*
 * Loads event ids and their frames into two parallel arrays and finds an id by scanning from the
 * front.
 */
#include "Stage/AGTrackEvent.h"

#include "Stage/AGMemBuffer.h"

void AGTrackEvent::read(AGMemBuffer& buffer) {
    // One event takes 4 bytes: a 2-byte id and a 2-byte frame.
    const std::uint32_t n = buffer.readCount(4);
    m_ids.resize(n);
    m_frames.resize(n);
    for (auto& id : m_ids) id = buffer.readU16();
    for (auto& frame : m_frames) frame = buffer.readU16();
}

bool AGTrackEvent::hasEvent(std::uint32_t id) const {
    for (const std::uint32_t e : m_ids)
        if (e == id) return true;
    return false;
}

std::uint16_t AGTrackEvent::eventFrame(std::uint32_t id) const {
    for (std::size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i] == id) return m_frames[i];
    return 0xFFFF;
}
