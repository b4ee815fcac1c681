/*
 * Loads one vector per key and blends each component between the two keys that search picks.
 */
#include "Stage/AGTrackPosition.h"

#include "Stage/AGMemBuffer.h"

void AGTrackPosition::read(AGMemBuffer& buffer) {
    readKeys(buffer, 12);
    m_values.resize(m_times.size());
    // A braced list is evaluated left to right, so x, y and z are read in file order.
    for (AGVector3& v : m_values) v = {buffer.readF32(), buffer.readF32(), buffer.readF32()};
}

void AGTrackPosition::evaluate(float x, AGVector3& out) {
    if (m_times.empty()) return;
    search(x);
    const AGVector3& a = m_values[m_i0];
    const AGVector3& b = m_values[m_i1];
    out = {blend(a.x, b.x, m_t), blend(a.y, b.y, m_t), blend(a.z, b.z, m_t)};
}
