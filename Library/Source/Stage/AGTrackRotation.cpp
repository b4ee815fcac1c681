/*
 * Loads one quaternion per key and has slerpAG blend the two that search picks; without keys the
 * caller's rotation is untouched.
 */
#include "Stage/AGTrackRotation.h"

#include "Stage/AGMemBuffer.h"

void AGTrackRotation::read(AGMemBuffer& buffer) {
    readKeys(buffer, 16);
    m_values.resize(m_times.size());
    for (AGQuaternion& q : m_values) q = {buffer.readF32(), buffer.readF32(), buffer.readF32(), buffer.readF32()};
}

void AGTrackRotation::evaluate(float x, AGQuaternion& out) {
    if (m_times.empty()) return;
    search(x);
    out = slerpAG(m_values[m_i0], m_values[m_i1], m_t);
}
