// Scene nodes (resource kind 1): a vertex store, the meshes that index into it with one material
// each, and a world matrix that comes from the record, a transform animation, a parent node or a
// bone. SceneNodeBase is shared with the particle emitter; SceneNode draws through FMeshDX9.
// Loaded by the thread that loads the resources (completions in its alertable waits: the load
// state and flags are atomic); updated, prepared and drawn by the thread that draws 3D content.
//
// Record (little-endian; the package form starts with 4 bytes that are skipped):
//   u32 positions, normals, colours, texture coordinates; the four arrays (12, 12, 4, 8 bytes
//   each); u32 one-, two-, three-bone vertex counts; their u16 vertex indices; their u16 bone
//   indices (1, 2 or 3 each); their f32 weights (two-bone and three-bone vertices);
//   16 f32 world matrix; u32 meshes, u32 materials, u32 bone name key, u32 parent name key;
//   the mesh records (FMeshDX9.h); the zero-terminated material names; u32 flag.
#pragma once

#include "Graphics3D/Animations.h"
#include "Graphics3D/FrameRenderer3D.h"
#include "Graphics3D/GraphicsResource.h"
#include "Graphics3D/Skeleton.h"
#include "Graphics3D/StagedFileLoad.h"
#include "Graphics3D/ValueController.h"

#include "Stage/AGMatrix.h"
#include "Utilities/FSyncWindows.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

class EffectMaterial;
class FMeshDX9;
class MaterialBase;
class SceneCamera;

class SceneNodeBase : public GraphicsResource, public NodeDrawInterface, public ColorMixerOwner, public StagedFileLoad {
public:
    static constexpr std::int32_t k_renderKindUnset = INT_MAX;
    static constexpr float k_centreUnset = -100000.0f;

    SceneNodeBase();
    ~SceneNodeBase() override;

    void onReadDone(std::uint32_t error, std::uint32_t bytes) override;
    void commit() override;
    // Read with every material ready, and a render kind chosen.
    bool isReady() override;
    void loadFromPackage(std::uint32_t id, ResourcePackage& package) override;
    void loadFromFile(const std::string& name, bool asynchronous) override;
    void release() override;

    // Once per frame before drawing: parent first, controllers, transform animation, parent,
    // bone and skin, colours, dynamic streams, texture flip-books.
    virtual void update(FrameRenderer3D& frame);
    void applyColours(VertexColorAnimation& animation, std::vector<std::vector<std::uint32_t>>* buffers) override = 0;
    virtual void writeBaseColours(FrameRenderer3D& frame) = 0;
    void fillBaseColours(std::vector<std::vector<std::uint32_t>>& buffers) override = 0;
    // Replaces material `index` by `name` (shared or a private instance); the same name changes
    // nothing.
    virtual void setMaterial(std::uint32_t index, const std::string& name, bool shared);
    virtual void setTexture(std::uint32_t materialIndex, std::uint32_t slot, const std::string& name, bool shared);

    // Camera slots: an existing entry succeeds; otherwise the highest-numbered empty slot; full
    // fails. Removing tells the camera to let go.
    bool addMountedCamera(SceneCamera* camera);
    void removeMountedCamera(SceneCamera* camera);
    bool addFollowingCamera(SceneCamera* camera);
    void removeFollowingCamera(SceneCamera* camera);

    // ColorMixerOwner
    std::size_t meshCount() const override { return m_meshes.size(); }
    std::uint32_t meshVertexCount(std::size_t mesh) const override;
    void takeMeshColours(const std::vector<std::vector<std::uint32_t>>& buffers) override;
    void setColourAnimation(VertexColorAnimation* animation) override { m_colourAnimation = animation; }

    // The record from a cursor (file form, or a package block after its first 4 bytes).
    void readRecord(ResourceCursor& cursor, ResourcePackage* package);

    VertexColorAnimation* m_colourAnimation = nullptr;
    AGVector3 m_centre{k_centreUnset, k_centreUnset, k_centreUnset};
    std::vector<MaterialBase*> m_materials;
    std::vector<std::unique_ptr<FMeshDX9>> m_meshes;
    SkinnedVertexStore m_store;
    ColorAnimationMixer m_colourMixer{this};
    TransformAnimation* m_transformAnimation = nullptr;
    SkeletalAnimation* m_skeletalAnimation = nullptr;
    Skeleton* m_skeleton = nullptr;
    MaterialBase* m_overrideMaterial = nullptr;
    ValueController* m_overrideController = nullptr;
    ValueController m_skinController;
    ValueController m_transformController;
    AGMatrix m_world;
    SceneNodeBase* m_parent = nullptr;
    std::int32_t m_renderKind = k_renderKindUnset;
    std::uint64_t m_boneKey = 0;  // name key in the high word
    std::uint64_t m_parentKey = 0;
    std::uint8_t m_materialsChanged = 0;
    std::uint8_t m_texturesChanged = 0;
    std::uint8_t m_coloursDirty = 0;
    std::uint8_t m_drawnMark = 0;
    std::uint8_t m_registered = 0;
    std::atomic<bool> m_removed{false};  // the owner is done with it: the render list drops it
    FMutexWindows m_lock;  // the materials while they are rebound
    std::array<SceneCamera*, 4> m_mountedCameras{};
    std::array<SceneCamera*, 4> m_followingCameras{};

protected:
    // The frame state's store, world and override material for this node.
    void enterFrame(FrameRenderer3D& frame);
    void updateColours(float elapsed);

    void parseRecord(ResourceCursor& values) override;

private:
    // The deepest chain of parents a node follows (each level is one call deep in update).
    static constexpr std::size_t k_maxParentChain = 256;
    // Whether the chain through parent is short enough, counting parent's chain of parents and
    // the nodes that hang below this one already, and never comes back to this node.
    bool canFollow(const SceneNodeBase& parent) const;
    // Links the node to parent; the nodes above learn how deep the chain below them now is.
    void follow(SceneNodeBase& parent);

    // The longest chain of nodes that follow this one (0: none), as far as they have linked.
    std::size_t m_linksBelow = 0;

    bool addCamera(std::array<SceneCamera*, 4>& slots, SceneCamera* camera);
};

class SceneNode : public SceneNodeBase {
public:
    void prepare(FrameRenderer3D& frame) override;
    void draw(FrameRenderer3D& frame) override;
    void applyColours(VertexColorAnimation& animation, std::vector<std::vector<std::uint32_t>>* buffers) override;
    void writeBaseColours(FrameRenderer3D& frame) override;
    void fillBaseColours(std::vector<std::vector<std::uint32_t>>& buffers) override;

    // Whether the meshes are drawn with light 0 (the device's lighting state at draw time).
    bool m_lit = true;
};
