// Skeleton (resource kind 4): a flat array of bones with parent links, posed by a skeletal
// animation and recomputed in array order (world, skin = inverseBind x world, normal =
// inverse(skin)). Used by the thread that draws 3D content.
//
// Record (little-endian): u32 boneCount, then boneCount bones of 70 bytes: u32 id (name key),
// 16 f32 inverse bind matrix (row-major), u16 parent (255 = root). The package form has 12 bytes
// first that are skipped.
#pragma once

#include "Graphics3D/GraphicsResource.h"
#include "Graphics3D/ResourceCursor.h"

#include "Stage/AGMatrix.h"

#include <cstdint>
#include <vector>

class Bone {
public:
    static constexpr std::uint16_t k_root = 255;

    virtual ~Bone() = default;
    virtual void readFromStream(ResourceCursor& cursor);

    std::uint32_t m_id = 0;
    std::uint16_t m_parent = k_root;
    AGMatrix m_world;
    AGMatrix m_inverseBind;
    AGMatrix m_skin;
    AGMatrix m_normal;
    // Written by the skeletal animation; the bind pose (no rotation, no move) until then.
    AGQuaternion m_rotation;
    AGVector3 m_translation;
};

class Skeleton : public GraphicsResource {
public:
    static constexpr std::uint32_t k_boneRecordSize = 70;

    void loadFromFile(const std::string& name, bool asynchronous) override;
    void loadFromPackage(std::uint32_t id, ResourcePackage& package) override;
    void release() override {}

    // Every bone's matrices, parents first (a child listed before its parent takes the parent's
    // world of the previous update). The first bone is always a root.
    virtual void updateHierarchy();

    Bone* findBone(std::uint32_t id);
    // The skin matrix of the bone with that id; the first bone's world matrix when none has it.
    AGMatrix skinMatrixOf(std::uint32_t id);
    // World matrices recomputed along the array up to the bone with that id, and its world; the
    // first bone's when none has it.
    AGMatrix boneWorldMatrix(std::uint32_t id);

    // Reads a bone count and the bones; parents must name a bone of the skeleton.
    void readBones(ResourceCursor& cursor);

    std::vector<Bone> m_bones;

private:
    void computeWorld(std::size_t i);
};

// The vertices of a node that a skeleton deforms, and their deformed copies.
class SkinnedVertexStore {
public:
    virtual ~SkinnedVertexStore() = default;

    // Deforms the skinned vertices: one, two or three weighted bones each (weights as stored,
    // normals through the normal matrices and not renormalised). Indices were checked on reading.
    void applySkin(const Skeleton& skeleton);
    // Raises the format error through `cursor` when a vertex or bone index is out of range or the
    // lists are shorter than the counts say.
    void checkIndices(const ResourceCursor& cursor, std::uint32_t boneCount) const;

    std::vector<AGVector3> m_positions;
    std::vector<AGVector3> m_normals;
    std::vector<std::uint32_t> m_colours;
    std::vector<float> m_texCoords;  // u, v pairs
    std::vector<AGVector3> m_skinnedPositions;
    std::vector<AGVector3> m_skinnedNormals;
    std::vector<std::uint16_t> m_skinnedIndices;  // one-bone vertices, then two-bone, then three-bone
    std::vector<std::uint16_t> m_boneIndices;
    std::vector<float> m_weights;
    std::uint32_t m_oneBoneCount = 0;
    std::uint32_t m_twoBoneCount = 0;
    std::uint32_t m_threeBoneCount = 0;

    std::uint32_t skinnedCount() const { return m_oneBoneCount + m_twoBoneCount + m_threeBoneCount; }
};
