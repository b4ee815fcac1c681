/*
 * Loads UV keys once per track and blends their five numbers at a frame, wrapping the angle to one
 * turn.
 */
#include "Stage/AGTrackUV.h"

#include "Stage/AGMemBuffer.h"

#include <cmath>
#include <numbers>

void AGTrackUV::read(AGMemBuffer& buffer) {
    if (!m_values.empty()) {
        // A skipped key is 24 bytes, 4 of time and 20 of value; the buffer must still move past
        // them for whatever is read next.
        const std::uint32_t n = buffer.readCount(24);
        buffer.skip(std::size_t{n} * 24);
        return;
    }
    readKeys(buffer, 20);
    m_values.resize(m_times.size());
    for (AGUVKey& k : m_values)
        k = {buffer.readF32(), buffer.readF32(), buffer.readF32(), buffer.readF32(), buffer.readF32()};
}

AGUVParameters AGTrackUV::evaluate(float x) {
    AGUVParameters p;
    if (m_times.empty()) return p;
    search(x);
    const AGUVKey& k0 = m_values[m_i0];
    const AGUVKey& k1 = m_values[m_i1];
    p.a = blend(k0.a, k1.a, m_t);
    p.b = blend(k0.b, k1.b, m_t);
    p.c = blend(k0.c, k1.c, m_t);
    p.d = blend(k0.d, k1.d, m_t);
    float angle = blend(k0.angle, k1.angle, m_t);
    constexpr float pi = std::numbers::pi_v<float>;
    if (std::isfinite(angle)) {
        // Brings the angle into -pi to pi: 7.0 becomes about 0.717.
        angle = std::remainder(angle, 2.0f * pi);
    }
    p.angle = angle;
    return p;
}
