/*
 * Turns bone poses into matrices and uses them to deform a vertex store. Each bone's rotation and
 * translation become a world matrix through its parent, and from that updateHierarchy derives the
 * skin and normal matrices. applySkin and skinMatrixOf read those stored results, so
 * updateHierarchy has to run after a pose change and before them. boneWorldMatrix recomputes the
 * worlds it needs by itself.
 */
#include "Graphics3D/Skeleton.h"

#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/StreamManager.h"

#include <algorithm>
#include <memory>

void Bone::readFromStream(ResourceCursor& cursor) {
    m_id = cursor.readU32();
    for (auto& row : m_inverseBind.m)
        for (float& v : row) v = cursor.readF32();
    m_parent = cursor.readU16();
}

void Skeleton::readBones(ResourceCursor& cursor) {
    const std::uint32_t count = cursor.readCountAtMost(k_boneRecordSize, 65535);
    // The bones are read into a local vector and moved in at the end, so a record that raises
    // midway leaves the current bones as they were.
    std::vector<Bone> bones(count);
    for (Bone& bone : bones) {
        bone.readFromStream(cursor);
        // The root mark is exempt from the range check: a skeleton of 20 bones accepts parents 0
        // to 19 and 255.
        if (bone.m_parent != Bone::k_root) cursor.checkIndex(bone.m_parent, count, "bone parent");
    }
    m_bones = std::move(bones);
}

void Skeleton::loadFromFile(const std::string& name, bool) {
    // A file that cannot be opened leaves the skeleton empty.
    const StreamHolder stream = readWholeFile(name);
    if (!stream) return;
    readBones(stream->values());
}

void Skeleton::loadFromPackage(std::uint32_t id, ResourcePackage& package) {
    auto block = package.findBlock(id);
    if (!block) return;
    // After these bytes the block has the same layout as the file, so both forms share readBones.
    block->skip(12);
    readBones(*block);
}

void Skeleton::computeWorld(std::size_t i) {
    Bone& bone = m_bones[i];
    bone.m_world = matrixFromRotation(bone.m_rotation, bone.m_translation);
    // Vectors are rows here, so the local matrix stands left of the parent's world. The parent's
    // m_world is taken as it is, which is why callers walk the array upwards from 0.
    if (i >= 1 && bone.m_parent != Bone::k_root)
        bone.m_world = multiplyAffine(bone.m_world, m_bones[bone.m_parent].m_world);
}

void Skeleton::updateHierarchy() {
    for (std::size_t i = 0; i < m_bones.size(); ++i) {
        computeWorld(i);
        Bone& bone = m_bones[i];
        // The inverse bind matrix comes first: it takes a vertex into the bone's own space, and
        // the world matrix then carries it to the posed place.
        bone.m_skin = multiplyAffine(bone.m_inverseBind, bone.m_world);
        // A plain inverse is enough, because normalBy dots its rows with the normal and so does
        // the transposing.
        bone.m_normal = inverse(bone.m_skin);
    }
}

Bone* Skeleton::findBone(std::uint32_t id) {
    for (Bone& bone : m_bones)
        if (bone.m_id == id) return &bone;
    return nullptr;
}

AGMatrix Skeleton::skinMatrixOf(std::uint32_t id) {
    if (const Bone* bone = findBone(id)) return bone->m_skin;
    return m_bones.empty() ? AGMatrix{} : m_bones.front().m_world;
}

AGMatrix Skeleton::boneWorldMatrix(std::uint32_t id) {
    // The walk stops at the bone found, so later bones keep their old worlds. Skin and normal
    // matrices are not touched, even for the bones passed.
    for (std::size_t i = 0; i < m_bones.size(); ++i) {
        computeWorld(i);
        if (m_bones[i].m_id == id) return m_bones[i].m_world;
    }
    return m_bones.empty() ? AGMatrix{} : m_bones.front().m_world;
}

namespace {

AGVector3 normalBy(const AGVector3& n, const AGMatrix& m) {
    // Row k of the normal matrix dotted with the normal (the inverse-transpose rule).
    return {m.m[0][0] * n.x + m.m[0][1] * n.y + m.m[0][2] * n.z, m.m[1][0] * n.x + m.m[1][1] * n.y + m.m[1][2] * n.z,
            m.m[2][0] * n.x + m.m[2][1] * n.y + m.m[2][2] * n.z};
}

void addScaled(AGVector3& sum, const AGVector3& v, float w) {
    sum.x += w * v.x;
    sum.y += w * v.y;
    sum.z += w * v.z;
}

}  // namespace

void SkinnedVertexStore::checkIndices(const ResourceCursor& cursor, std::uint32_t boneCount) const {
    // Summed in 64 bits so the multiples cannot wrap. With 10 one-bone, 5 two-bone and 2
    // three-bone vertices, 10 + 10 + 6 = 26 bone indices and 10 + 6 = 16 weights are needed.
    const std::uint64_t bones = std::uint64_t{m_oneBoneCount} + 2ull * m_twoBoneCount + 3ull * m_threeBoneCount;
    const std::uint64_t weights = 2ull * m_twoBoneCount + 3ull * m_threeBoneCount;
    if (m_skinnedIndices.size() < skinnedCount() || m_boneIndices.size() < bones || m_weights.size() < weights)
        cursor.raiseFormatError("skinned vertex lists shorter than their counts");
    // A skinned vertex reads both its position and its normal, so the shorter array sets the
    // limit.
    const auto vertices = static_cast<std::uint32_t>(std::min(m_positions.size(), m_normals.size()));
    for (std::uint32_t i = 0; i < skinnedCount(); ++i)
        cursor.checkIndex(m_skinnedIndices[i], vertices, "skinned vertex");
    for (std::uint64_t i = 0; i < bones; ++i) cursor.checkIndex(m_boneIndices[i], boneCount, "bone index");
}

void SkinnedVertexStore::applySkin(const Skeleton& skeleton) {
    const auto& bones = skeleton.m_bones;
    const std::size_t vertices = std::min(m_positions.size(), m_normals.size());
    // The copies grow but never shrink here, and only the vertices listed as skinned are written
    // below; other entries keep what they held.
    if (m_skinnedPositions.size() < m_positions.size()) m_skinnedPositions.resize(m_positions.size());
    if (m_skinnedNormals.size() < m_normals.size()) m_skinnedNormals.resize(m_normals.size());
    // One-bone vertices take a bone each and no weight; the others a bone and a weight per bone.
    std::size_t vertex = 0, bone = 0, weight = 0;
    const std::uint32_t groups[3] = {m_oneBoneCount, m_twoBoneCount, m_threeBoneCount};
    for (std::size_t influences = 1; influences <= 3; ++influences) {
        const std::size_t weightsPerVertex = influences == 1 ? 0 : influences;
        for (std::uint32_t n = 0; n < groups[influences - 1]; ++n) {
            // The three cursors run on across the groups. After 4 one-bone vertices, the first
            // two-bone vertex reads bone indices 4 and 5 but weights 0 and 1. If a list runs out,
            // the remaining vertices keep their earlier copies.
            if (vertex >= m_skinnedIndices.size() || bone + influences > m_boneIndices.size() ||
                weight + weightsPerVertex > m_weights.size())
                return;
            const std::uint16_t v = m_skinnedIndices[vertex++];
            AGVector3 position{}, normal{};
            bool valid = v < vertices;
            for (std::size_t k = 0; k < influences && valid; ++k) {
                const std::uint16_t b = m_boneIndices[bone + k];
                if (b >= bones.size()) {
                    valid = false;
                    break;
                }
                const float w = weightsPerVertex ? m_weights[weight + k] : 1.0f;
                addScaled(position, transformPoint(m_positions[v], bones[b].m_skin), w);
                addScaled(normal, normalBy(m_normals[v], bones[b].m_normal), w);
            }
            // Both cursors move on even for a skipped vertex; otherwise every later vertex would
            // read its neighbour's bones and weights.
            bone += influences;
            weight += weightsPerVertex;
            if (!valid) continue;
            m_skinnedPositions[v] = position;
            m_skinnedNormals[v] = normal;
        }
    }
}
