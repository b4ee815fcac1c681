/*
 * Keeps the key times common to the keyed tracks and turns a frame into two key indices and a
 * blend factor. A subclass calls readKeys and then reads one value per key; its evaluate calls
 * search before using m_i0, m_i1 and m_t.
 */
#include "Stage/AGTrack.h"

#include "Stage/AGMemBuffer.h"

#include <string>

void AGTrack::readKeys(AGMemBuffer& buffer, std::size_t bytesPerValue) {
    const std::uint32_t n = buffer.readCount(4 + bytesPerValue);
    // Key indices are stored in 16 bits, so the last one may be 65535.
    if (n > 65536) buffer.raiseFormatError("track of " + std::to_string(n) + " keys");
    m_times.resize(n);
    for (float& time : m_times) time = buffer.readF32();
    m_i0 = m_i1 = 0;
    m_t = 0.0f;
}

void AGTrack::search(float x) {
    const std::size_t n = m_times.size();
    if (n == 0) return;
    std::size_t i = m_i0 < n ? m_i0 : 0;
    if (m_times[i] > x) i = 0;
    for (;;) {
        if (m_times[i] == x) {
            m_i0 = m_i1 = static_cast<std::uint16_t>(i);
            m_t = 0.0f;
            return;
        }
        if (i + 1 >= n) {
            m_i0 = 0;
            m_t = 0.0f;
            return;
        }
        if (m_times[i] < x && x < m_times[i + 1]) {
            m_i0 = static_cast<std::uint16_t>(i);
            m_i1 = static_cast<std::uint16_t>(i + 1);
            // With keys at 10 and 20, frame 15 gives 5 / 10 = 0.5.
            m_t = (x - m_times[i]) / (m_times[i + 1] - m_times[i]);
            return;
        }
        ++i;
    }
}
