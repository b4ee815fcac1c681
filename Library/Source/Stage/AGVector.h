// The vectors and rotations of the 3D stage, with the few operations on them that cameras,
// tracks and skins share. Any thread.
#pragma once

#include <cmath>

struct AGVector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const AGVector3&) const = default;
};
struct AGQuaternion {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const AGQuaternion&) const = default;
};

inline AGVector3 subtract(const AGVector3& a, const AGVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline AGVector3 cross(const AGVector3& a, const AGVector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float dot(const AGVector3& a, const AGVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The unit vector along v; a zero (or not finite) length gives v itself.
inline AGVector3 normalise(const AGVector3& v) {
    const float length = std::sqrt(dot(v, v));
    if (!(length > 0.0f)) return v;
    return {v.x / length, v.y / length, v.z / length};
}

// The spherical blend from q0 towards q1 by t, along the short way; a plain blend (not
// renormalised) when the two are close.
AGQuaternion slerpAG(const AGQuaternion& q0, AGQuaternion q1, float t);
