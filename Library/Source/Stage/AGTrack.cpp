#include "Stage/AGTrack.h"

#include "Stage/AGMemBuffer.h"

#include <cmath>
#include <numbers>

void AGTrack::readKeys(AGMemBuffer& buffer, std::size_t bytesPerValue) {
    const std::uint32_t n = buffer.readCount(4 + bytesPerValue);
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
            m_t = (x - m_times[i]) / (m_times[i + 1] - m_times[i]);
            return;
        }
        ++i;
    }
}

namespace {

float lerp(float a, float b, float t) { return a + t * (b - a); }

}  // namespace

void AGTrackPosition::read(AGMemBuffer& buffer) {
    readKeys(buffer, 12);
    m_values.resize(m_times.size());
    for (AGVector3& v : m_values) v = {buffer.readF32(), buffer.readF32(), buffer.readF32()};
}

void AGTrackPosition::evaluate(float x, AGVector3& out) {
    if (m_times.empty()) return;
    search(x);
    const AGVector3& a = m_values[m_i0];
    const AGVector3& b = m_values[m_i1];
    out = {lerp(a.x, b.x, m_t), lerp(a.y, b.y, m_t), lerp(a.z, b.z, m_t)};
}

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

AGQuaternion slerpAG(const AGQuaternion& q0, AGQuaternion q1, float t) {
    float c = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    if (c < 0.0f) {
        q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
        c = -c;
    } else if (c > 1.0f) {
        c = 1.0f;
    }
    float w0, w1;
    if (c > 0.9f) {
        w0 = 1.0f - t;
        w1 = t;
    } else {
        const float a = std::acos(c);
        const float s = std::sin(a);
        if (s == 0.0f) return q0;
        w0 = std::sin(a * (1.0f - t)) / s;
        w1 = std::sin(a * t) / s;
    }
    return {w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w};
}

void AGTrackFloat::read(AGMemBuffer& buffer) {
    readKeys(buffer, 4);
    m_values.resize(m_times.size());
    for (float& v : m_values) v = buffer.readF32();
}

float AGTrackFloat::evaluate(float x) {
    if (m_times.empty()) return 0.0f;
    search(x);
    return lerp(m_values[m_i0], m_values[m_i1], m_t);
}

void AGTrackUV::read(AGMemBuffer& buffer) {
    if (!m_values.empty()) {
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
    p.a = lerp(k0.a, k1.a, m_t);
    p.b = lerp(k0.b, k1.b, m_t);
    p.c = lerp(k0.c, k1.c, m_t);
    p.d = lerp(k0.d, k1.d, m_t);
    float angle = lerp(k0.angle, k1.angle, m_t);
    constexpr float pi = std::numbers::pi_v<float>;
    if (std::isfinite(angle)) {
        angle = std::remainder(angle, 2.0f * pi);
    }
    p.angle = angle;
    return p;
}

void AGTrackCrc::read(AGMemBuffer& buffer) {
    readKeys(buffer, 1);
    m_values.resize(m_times.size());
    for (std::string& name : m_values) name = buffer.readString();
}

void AGTrackCrc::evaluate(float x, std::string& out) {
    if (m_times.empty()) {
        out.clear();
        return;
    }
    search(x);
    out = m_values[m_i0];
}

void AGTrackEvent::read(AGMemBuffer& buffer) {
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
