/*
 * Loads a model's vertex arrays and deforms them on the CPU. Load reads the arrays, checks the
 * influence indices and prepares output copies; skin then overwrites the influenced entries of
 * those copies from the current bones. The loaded positions and normals stay as the rest pose, so
 * each call to skin starts from them and deformation does not build up from frame to frame. Load
 * has to come first, since skin relies on its checks.
 */
#include "Stage/AGVertexBuffer.h"

#include "Stage/AGMatrix.h"
#include "Stage/AGMemBuffer.h"
#include "Stage/AGSkin.h"
#include "Utilities/FDebug.h"

#include <algorithm>

namespace {

// Named locals fix the order of the x and y reads, and the braced list reads z last.
AGVector3 readVector(AGMemBuffer& buffer) {
    const float x = buffer.readF32();
    const float y = buffer.readF32();
    return {x, y, buffer.readF32()};
}

AGVector3 scaled(const AGVector3& v, float w) { return {v.x * w, v.y * w, v.z * w}; }

AGVector3 operator+(const AGVector3& a, const AGVector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

}  // namespace

void AGVertexBuffer::Load(AGMemBuffer& buffer) {
    // The four counts stand together ahead of the arrays, so all are read before the first
    // element.
    const std::uint32_t a = buffer.readCount(12);
    const std::uint32_t b = buffer.readCount(12);
    const std::uint32_t c = buffer.readCount(4);
    const std::uint32_t d = buffer.readCount(8);
    m_positions.resize(a);
    for (AGVector3& p : m_positions) p = readVector(buffer);
    m_normals.resize(b);
    for (AGVector3& n : m_normals) n = readVector(buffer);
    m_colours.resize(c);
    for (std::uint32_t& colour : m_colours) colour = buffer.readU32();
    m_uvs.resize(d);
    for (AGVector2& uv : m_uvs) {
        uv.u = buffer.readF32();
        uv.v = buffer.readF32();
    }

    // The arguments are the bytes one vertex of the group takes: its 2-byte index, 2 for each bone
    // index and 4 for each weight. One-bone vertices carry no weight.
    m_oneBone = buffer.readCount(2 + 2);
    m_twoBone = buffer.readCount(2 + 4 + 8);
    m_threeBone = buffer.readCount(2 + 6 + 12);
    // Summed in 64 bits so that three large counts cannot wrap round and pass the comparison with
    // the position count.
    const std::uint64_t influenced = std::uint64_t{m_oneBone} + m_twoBone + m_threeBone;
    if (influenced > a)
        buffer.raiseFormatError(std::to_string(influenced) + " skinned vertices of " + std::to_string(a));
    m_influenced = static_cast<std::uint32_t>(influenced);
    m_skinVertices.resize(m_influenced);
    for (std::uint16_t& v : m_skinVertices) {
        v = buffer.readU16();
        // An influenced vertex needs both a position and a normal, because skin reads both arrays
        // at this index without a further check.
        if (v >= a || v >= b)
            buffer.raiseFormatError("skinned vertex " + std::to_string(v) + " past " + std::to_string(std::min(a, b)) +
                                    " positions and normals");
    }
    // With 10, 5 and 2 vertices in the groups there are 10 + 10 + 6 = 26 bone indices and, below,
    // 10 + 6 = 16 weights.
    m_boneIndices.resize(std::size_t{m_oneBone} + 2u * m_twoBone + 3u * m_threeBone);
    m_bonesNeeded = 0;
    for (std::uint16_t& bone : m_boneIndices) {
        bone = buffer.readU16();
        m_bonesNeeded = std::max<std::uint32_t>(m_bonesNeeded, bone + 1u);
    }
    m_weights.resize(2u * std::size_t{m_twoBone} + 3u * m_threeBone);
    for (float& w : m_weights) w = buffer.readF32();

    if (m_influenced > 0) {
        m_skinnedPositions = m_positions;
        // Sized by positions, not normals: a position without a normal keeps a zero vector, and
        // surplus normals are dropped.
        m_skinnedNormals.assign(a, AGVector3{});
        std::copy_n(m_normals.begin(), std::min(a, b), m_skinnedNormals.begin());
    } else {
        m_skinnedPositions.clear();
        m_skinnedNormals.clear();
    }
}

void AGVertexBuffer::skin(const AGSkin& skin, const std::string& fileName) {
    if (m_influenced == 0) return;
    // This one comparison covers every bone index used below, as m_bonesNeeded is one past the
    // highest. It is made here because Load does not know the skin.
    if (m_bonesNeeded > skin.boneCount())
        F_RAISE(9, "Invalid stage file " << fileName << ": influence on bone " << m_bonesNeeded - 1 << " of a skin of "
                                         << skin.boneCount() << " bones");
    const std::vector<AGBone>& bones = skin.m_bones;
    // Three cursors run through all three loops without being reset, so the groups must be handled
    // in file order, each step moving on by its own number of bones and weights.
    const std::uint16_t* vertex = m_skinVertices.data();
    const std::uint16_t* bone = m_boneIndices.data();
    const float* weight = m_weights.data();
    for (std::uint32_t i = 0; i < m_oneBone; ++i, ++vertex, ++bone) {
        const AGBone& b = bones[*bone];
        m_skinnedPositions[*vertex] = transformPoint(m_positions[*vertex], b.m_skinning);
        m_skinnedNormals[*vertex] = rotateByColumns(m_normals[*vertex], b.m_inverse);
    }
    for (std::uint32_t i = 0; i < m_twoBone; ++i, ++vertex, bone += 2, weight += 2) {
        const AGVector3& p = m_positions[*vertex];
        const AGVector3& n = m_normals[*vertex];
        const AGBone& b1 = bones[bone[0]];
        const AGBone& b2 = bones[bone[1]];
        // The weights are used as read: they are not scaled to a sum of 1, and the blended normal
        // is not brought back to unit length.
        m_skinnedPositions[*vertex] =
            scaled(transformPoint(p, b1.m_skinning), weight[0]) + scaled(transformPoint(p, b2.m_skinning), weight[1]);
        m_skinnedNormals[*vertex] =
            scaled(rotateByColumns(n, b1.m_inverse), weight[0]) + scaled(rotateByColumns(n, b2.m_inverse), weight[1]);
    }
    for (std::uint32_t i = 0; i < m_threeBone; ++i, ++vertex, bone += 3, weight += 3) {
        const AGVector3& p = m_positions[*vertex];
        const AGVector3& n = m_normals[*vertex];
        const AGBone& b1 = bones[bone[0]];
        const AGBone& b2 = bones[bone[1]];
        const AGBone& b3 = bones[bone[2]];
        m_skinnedPositions[*vertex] = scaled(transformPoint(p, b1.m_skinning), weight[0]) +
                                      scaled(transformPoint(p, b2.m_skinning), weight[1]) +
                                      scaled(transformPoint(p, b3.m_skinning), weight[2]);
        m_skinnedNormals[*vertex] = scaled(rotateByColumns(n, b1.m_inverse), weight[0]) +
                                    scaled(rotateByColumns(n, b2.m_inverse), weight[1]) +
                                    scaled(rotateByColumns(n, b3.m_inverse), weight[2]);
    }
}
