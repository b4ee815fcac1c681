/*
 * Blends two quaternions by weights taken from the angle between them.
 */
#include "Stage/AGVector.h"

AGQuaternion slerpAG(const AGQuaternion& q0, AGQuaternion q1, float t) {
    float c = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
    if (c < 0.0f) {
        // Negating all four components keeps the same rotation but makes the dot product positive,
        // so a dot product of -0.95 becomes 0.95 and takes the plain blend.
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
