// The geometry block of a model file: positions, normals, colours, texture coordinates and the
// skinning influences, with the software skinning that deforms it by a skin's bones.
//
// Layout (little-endian): u32 position count a, normal count b, colour count c, UV count d;
// a positions (3 f32), b normals (3 f32), c colours (u32 ARGB), d UVs (2 f32); u32 p, q, r (the
// vertices moved by one, two and three bones); (p + q + r) u16 vertex indices, one-bone vertices
// first; (p + 2q + 3r) u16 bone indices; (2q + 3r) f32 weights.
#pragma once

#include "Stage/AGVector.h"

#include <cstdint>
#include <string>
#include <vector>

class AGMemBuffer;
class AGSkin;

struct AGVector2 {
    float u = 0, v = 0;
    bool operator==(const AGVector2&) const = default;
};

class AGVertexBuffer {
public:
    virtual ~AGVertexBuffer() = default;

    // Reads the block and checks every influence against the counts: an index past the
    // positions or normals raises the format error naming the file.
    void Load(AGMemBuffer& buffer);
    // Writes the skinned positions and normals from the skin's current bones. Raises the format
    // error, naming `fileName`, when an influence names a bone the skin does not have.
    void skin(const AGSkin& skin, const std::string& fileName);

    bool hasInfluences() const { return m_influenced > 0; }
    // The bones the influences need: one past the highest bone index.
    std::uint32_t bonesNeeded() const { return m_bonesNeeded; }

    std::vector<AGVector3> m_positions;
    std::vector<AGVector3> m_normals;
    std::vector<std::uint32_t> m_colours;
    std::vector<AGVector2> m_uvs;
    // One per position, only with influences.
    std::vector<AGVector3> m_skinnedPositions;
    std::vector<AGVector3> m_skinnedNormals;
    std::vector<std::uint16_t> m_skinVertices;
    std::vector<std::uint16_t> m_boneIndices;
    std::vector<float> m_weights;
    std::uint32_t m_oneBone = 0;
    std::uint32_t m_twoBone = 0;
    std::uint32_t m_threeBone = 0;
    std::uint32_t m_influenced = 0;

private:
    std::uint32_t m_bonesNeeded = 0;
};
