// The keyframe tracks of the 3D back end: a key-time table (times in frames, a search cursor that
// only runs forward) with one value per key. They are the 3D stage's tracks: the same search and
// blending; the two kinds the stage has no use for are added here.
//
// Record (little-endian, in files and package blocks alike): u32 n, n f32 times, then n values
// (4, 12, 16 or 20 bytes, single bytes for weights, zero-terminated strings for names).
#pragma once

#include "Graphics3D/ResourceCursor.h"

#include "Stage/AGTrackCrc.h"
#include "Stage/AGTrackFloat.h"
#include "Stage/AGTrackPosition.h"
#include "Stage/AGTrackRotation.h"
#include "Stage/AGTrackUV.h"

#include <cstdint>
#include <vector>

// The key-time table with its cursor (index0, index1, fraction): AGTrack::search is its seek.
using KeyTimeTable = AGTrack;
using FloatTrack = AGTrackFloat;  // 0 without keys
using VectorTrack = AGTrackPosition;  // leaves the output alone without keys
using QuaternionTrack = AGTrackRotation;  // short-arc spherical blend; plain blend above dot 0.9
using NameTrack = AGTrackCrc;  // step: the name of index0; empty without keys

// The texture-transform block a UV track writes (pivot, rotation, scale, offset); the defaults
// are what a slot without a track holds.
using UvParameters = AGUVParameters;

// Scale u, v, offset u, v, rotation (radians): linear, the rotation brought into [-pi, pi].
class UvTransformTrack : public AGTrackUV {
public:
    void read(AGMemBuffer& buffer);
    // Leaves `out` alone without keys.
    void evaluate(float time, UvParameters& out);
};

// A weight 0..255 per key, blended on value / 255 and capped at 1.
class WeightTrack : public AGTrack {
public:
    void read(AGMemBuffer& buffer);
    // Leaves both alone without keys.
    void evaluate(float time, float& weight, float& complement);
    std::vector<std::uint8_t> m_values;
};

// A default UV block: pivot (0.5, 0.5), rotation 0, scale (1, 1), offset (0, 0).
inline UvParameters defaultUvParameters() {
    UvParameters p;
    p.a = p.b = 1.0f;
    return p;
}
