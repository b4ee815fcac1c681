#include "Graphics3D/Tracks.h"

#include <cmath>

void UvTransformTrack::read(AGMemBuffer& buffer) {
    readKeys(buffer, 20);
    m_values.resize(m_times.size());
    for (AGUVKey& k : m_values)
        k = {buffer.readF32(), buffer.readF32(), buffer.readF32(), buffer.readF32(), buffer.readF32()};
}

void UvTransformTrack::evaluate(float time, UvParameters& out) {
    if (m_times.empty()) return;
    out = AGTrackUV::evaluate(time);
    // The blended rotation is brought into [-pi, pi] a turn at a time. The stage's remainder
    // differs at odd multiples of pi (5 pi gives -pi there, pi here), so it is blended again.
    constexpr float pi = 3.1415927f, twoPi = 6.2831855f;
    out.angle = blend(m_values[m_i0].angle, m_values[m_i1].angle, m_t);
    if (std::isfinite(out.angle)) {
        while (out.angle > pi) out.angle -= twoPi;
        while (out.angle < -pi) out.angle += twoPi;
    }
}

void WeightTrack::read(AGMemBuffer& buffer) {
    readKeys(buffer, 1);
    m_values.resize(m_times.size());
    buffer.readBytes(m_values.data(), m_values.size());
}

void WeightTrack::evaluate(float time, float& weight, float& complement) {
    if (m_times.empty()) return;
    search(time);
    constexpr float k_step = 0.0039215684f;
    const float w0 = m_values[m_i0] * k_step;
    const float w1 = m_values[m_i1] * k_step;
    float w = w0 + (w1 - w0) * m_t;
    if (w > 1.0f) w = 1.0f;
    weight = w;
    complement = 1.0f - w;
}
