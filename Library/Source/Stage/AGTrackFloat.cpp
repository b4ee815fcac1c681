/*
 * Loads one float per key and blends the two that search picks around the frame.
 */
#include "Stage/AGTrackFloat.h"

#include "Stage/AGMemBuffer.h"

void AGTrackFloat::read(AGMemBuffer& buffer) {
    readKeys(buffer, 4);
    m_values.resize(m_times.size());
    for (float& v : m_values) v = buffer.readF32();
}

float AGTrackFloat::evaluate(float x) {
    if (m_times.empty()) return 0.0f;
    search(x);
    return blend(m_values[m_i0], m_values[m_i1], m_t);
}
