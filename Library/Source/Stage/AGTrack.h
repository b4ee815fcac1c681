// Keyed animation tracks: key times in frames with one value per key, evaluated at an animation
// controller's current frame. The key search resumes from the keys found last time, so one
// track object is evaluated by one animation at a time.
//
// File layout (little-endian): u32 n, n f32 key times, n values (12 bytes for a position, 16 for
// a quaternion x, y, z, w, 4 for a float, 20 for a UV key, zero-terminated names for a name
// track). Event tracks: u32 n, n u16 event ids, n u16 frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AGMemBuffer;

struct AGVector3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const AGVector3&) const = default;
};
struct AGQuaternion {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const AGQuaternion&) const = default;
};

// The spherical blend from q0 towards q1 by t, along the short way; a plain blend (not
// renormalised) when the two are close.
AGQuaternion slerpAG(const AGQuaternion& q0, AGQuaternion q1, float t);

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
};

class AGTrackPosition : public AGTrack {
public:
    void read(AGMemBuffer& buffer);
    // Writes the value at frame x; without keys the output is left alone.
    void evaluate(float x, AGVector3& out);
    std::vector<AGVector3> m_values;
};

class AGTrackRotation : public AGTrack {
public:
    void read(AGMemBuffer& buffer);
    // Spherical blend, along the short way; plain blend when the keys are close.
    void evaluate(float x, AGQuaternion& out);
    std::vector<AGQuaternion> m_values;
};

class AGTrackFloat : public AGTrack {
public:
    void read(AGMemBuffer& buffer);
    // 0 without keys.
    float evaluate(float x);
    std::vector<float> m_values;
};

// Texture-coordinate animation keys: two pairs and an angle in radians.
struct AGUVKey {
    float a = 0, b = 0, c = 0, d = 0, angle = 0;
};
// The evaluated UV parameter set.
struct AGUVParameters {
    float centreX = 0.5f, centreY = 0.5f;
    float angle = 0;
    float a = 0, b = 0;
    float c = 0, d = 0;
};

class AGTrackUV : public AGTrack {
public:
    // A track that already holds keys skips the data (a texture shared by a second material).
    void read(AGMemBuffer& buffer);
    AGUVParameters evaluate(float x);
    std::vector<AGUVKey> m_values;
};

// Resource names at frames ("Crc" track): no blending, the name of key i0.
class AGTrackCrc : public AGTrack {
public:
    void read(AGMemBuffer& buffer);
    // The empty name without keys.
    virtual void evaluate(float x, std::string& out);
    std::vector<std::string> m_values;
};

class AGTrackEvent {
public:
    void read(AGMemBuffer& buffer);
    bool hasEvent(std::uint32_t id) const;
    // The frame of the first event with the id, 65535 when there is none.
    std::uint16_t eventFrame(std::uint32_t id) const;

    std::vector<std::uint32_t> m_ids;
    std::vector<std::uint16_t> m_frames;
};
