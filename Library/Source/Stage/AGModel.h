// Models (".mdl", kind 8, never cached): the drawable unit of the 3D stage. A model holds its
// geometry, its local matrix, its meshes (one material each), and links to a bone of a skin and
// to a parent model of the stage that owns it.
//
// ".mdl" (little-endian): the geometry block (AGVertexBuffer.h), 16 f32 local matrix, u32 mesh
// count m, u32 material count, u32 bone key (hashAGName of a bone, 0: none), u32 parent key (path
// key of a model, 0: none), m mesh records (AGMesh.h), m material names, u32 layered flag.
//
// Used by the thread that drains the call queue (it updates and draws the stage).
#pragma once

#include "Stage/AGController.h"
#include "Stage/AGMatrix.h"
#include "Stage/AGMesh.h"
#include "Stage/AGRenderable.h"
#include "Stage/AGResource.h"
#include "Stage/AGVertexBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

class AGLight;
class AGMaterial;
class AGModel;
class AGModelAnimation;
class AGSkin;

// The drawing context's slots (PCContextManager::m_contexts).
constexpr int k_contextCamera = 2;
constexpr int k_contextLight = 3;
constexpr int k_contextModel = 4;

// What holds a stage's models (the stage background): finds a model by its path key.
class AGModelOwner {
public:
    virtual AGModel* findModel(std::uint32_t pathKey) = 0;

protected:
    ~AGModelOwner() = default;
};

class AGModel : public AGResource, public AGRenderable {
public:
    enum Flags : std::uint32_t { k_visible = 2, k_initialised = 4, k_layered = 8 };

    ~AGModel() override;
    // Reads the file, loading one material per mesh through the manager. Raises the format
    // error naming the file when a mesh map or index list does not fit the geometry.
    void Load(AGMemBuffer& buffer) override;

    // The frame's update: animation, skinning, bone, parent and world = bone x local x view.
    void update() override;
    // Deletes the materials and meshes.
    void free() override;

    // The model's animation clock, handed to every texture of a material without texture animations.
    void setController(AGController* controller);
    AGMaterial* findMaterial(std::uint32_t pathKey) const;
    bool hasTextureAnimation() const;
    // Stores the animation (releasing the old one through the manager when asked); `start` 1
    // also starts it on the model's controller (made when missing).
    void setModelAnimation(AGModelAnimation* animation, std::uint32_t start, bool releaseOld);
    void startAnimation();

    bool isVisible() const { return (m_flags & k_visible) != 0; }
    bool isLayered() const { return (m_flags & k_layered) != 0; }
    void setVisible(bool visible) { m_flags = visible ? (m_flags | k_visible) : (m_flags & ~k_visible); }

    std::uint32_t m_flags = 0;
    AGVertexBuffer m_geometry;
    AGModelAnimation* m_animation = nullptr;
    // The animation clock: the owner's (setController) or the model's own, made on first use.
    AGController* m_controller = nullptr;
    std::unique_ptr<AGController> m_ownController;
    AGModelOwner* m_owner = nullptr;
    std::vector<AGMaterial*> m_materials;  // owned: released with the model
    const AGMatrix* m_boneMatrix = nullptr;
    AGMatrix m_local;
    AGMatrix m_world;
    AGModel* m_parent = nullptr;
    bool m_parentSearched = false;
    std::vector<std::unique_ptr<AGMesh>> m_meshes;
    std::uint32_t m_meshCount = 0;
    std::uint32_t m_materialCount = 0;
    AGLight* m_light = nullptr;  // not owned
    AGSkin* m_skin = nullptr;  // not owned
    std::uint32_t m_boneKey = 0;
    std::uint32_t m_parentKey = 0;
};
