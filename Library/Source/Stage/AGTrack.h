// Keyed animation tracks: key times in frames with one value per key, evaluated at an animation
// controller's current frame. The key search resumes from the keys found last time, so one
// track object is evaluated by one animation at a time.
//
// File layout (little-endian): u32 n, n f32 key times, n values (12 bytes for a position, 16 for
// a quaternion x, y, z, w, 4 for a float, 20 for a UV key, zero-terminated names for a name
// track). Event tracks: u32 n, n u16 event ids, n u16 frames.
#pragma once

#include "Stage/AGVector.h"

#include <cstdint>
#include <vector>

class AGMemBuffer;

// The key part shared by every keyed track.
class AGTrack {
public:
    virtual ~AGTrack() = default;

    // Reads n and the key times.
    void readKeys(AGMemBuffer& buffer, std::size_t bytesPerValue);
    // Finds the keys around frame x (n > 0): i0, i1 and the blend factor t. A frame after the
    // last key or before the first gives the first key.
    void search(float x);

    std::uint32_t keyCount() const { return static_cast<std::uint32_t>(m_times.size()); }

    std::vector<float> m_times;
    std::uint16_t m_i0 = 0;
    std::uint16_t m_i1 = 0;
    float m_t = 0.0f;

protected:
    static float blend(float a, float b, float t) { return a + t * (b - a); }
};
