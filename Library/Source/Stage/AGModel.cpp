/*
 * Loads a model with its meshes and materials, and once a frame brings its matrices, skinned
 * geometry and materials up to date. Load fills two parallel lists, so material i belongs to mesh
 * i. update first settles the local matrix from the animation or the parent, then derives the
 * world matrix from it, and last hands the skinned geometry to the meshes. Materials and
 * animations are released through the resource manager, while meshes belong to the model.
 */
#include "Stage/AGModel.h"

#include "Stage/AGCamera.h"
#include "Stage/AGLight.h"
#include "Stage/AGMaterial.h"
#include "Stage/AGMemBuffer.h"
#include "Stage/AGSkin.h"
#include "Stage/AGTexture.h"
#include "Stage/PCEngine.h"
#include "Utilities/FDebug.h"

namespace {

AGResourceManager& manager() {
    AGResourceManager* resources = AGResourceManager::instance();
    if (!resources) F_RAISE(3, "No 3D resource manager");
    return *resources;
}

// The smallest mesh record: eight u32 and empty lists.
constexpr std::size_t k_meshRecordSize = 32;

}  // namespace

AGModel::~AGModel() { AGModel::free(); }

void AGModel::Load(AGMemBuffer& buffer) {
    // Drops what an earlier load left, since the lists below are only appended to.
    free();
    m_geometry.Load(buffer);
    for (auto& row : m_local.m)
        for (float& v : row) v = buffer.readF32();
    m_meshCount = buffer.readCount(k_meshRecordSize);
    m_materialCount = buffer.readU32();
    m_boneKey = buffer.readU32();
    m_parentKey = buffer.readU32();
    AGResourceManager& resources = manager();
    m_meshes.reserve(m_meshCount);
    for (std::uint32_t i = 0; i < m_meshCount; ++i) {
        // The object stays with made until the cast succeeds, so a wrong type is deleted when the
        // error is raised. It enters m_meshes before it reads its record, so a format error there
        // leaks nothing either.
        std::unique_ptr<AGResource> made = resources.createMesh();
        auto* mesh = dynamic_cast<AGMesh*>(made.get());
        if (!mesh) F_RAISE(3, "The 3D resource manager made no mesh");
        made.release();
        m_meshes.emplace_back(mesh);
        mesh->Load(buffer);
        mesh->validate(m_geometry, buffer);
    }
    m_materials.reserve(m_meshCount);
    // One name is read per mesh; m_materialCount is stored but does not drive the loop.
    for (std::uint32_t i = 0; i < m_meshCount; ++i) {
        const std::string name = buffer.readString();
        m_materials.push_back(static_cast<AGMaterial*>(resources.get(name, nullptr, ResourceKind::material)));
    }
    if (buffer.readU32() != 0) {
        m_flags |= k_layered;
        for (auto& mesh : m_meshes) mesh->m_fileFlag = 1;
    }
}

void AGModel::update() {
    // Runs even for a hidden model, and the flag is set only once init has returned.
    if (!(m_flags & k_initialised)) {
        init();
        m_flags |= k_initialised;
    }
    if (!(m_flags & k_visible)) return;
    PCContextManager* context = PCContextManager::instance();
    if (context) context->m_contexts[k_contextModel] = this;

    if (m_animation && m_controller) {
        AGQuaternion rotation;
        AGVector3 position;
        m_animation->m_rotation.evaluate(m_controller->m_currentFrame, rotation);
        m_animation->m_position.evaluate(m_controller->m_currentFrame, position);
        // Replaces the whole local matrix, including the one read from the file.
        m_local = matrixFromRotation(rotation, position);
    }
    if (m_skin) {
        // The skin moves first, because both the geometry and the bone lookup read its result.
        m_skin->update();
        m_geometry.skin(*m_skin, m_directory + m_fileName);
        if (m_boneKey != 0) m_boneMatrix = findBoneMatrix(m_boneKey, *m_skin);
    }
    if (m_parentKey != 0 && m_owner) {
        // The search happens once, and a parent that was not found is not looked for again.
        if (!m_parentSearched) {
            m_parent = m_owner->findModel(m_parentKey);
            m_parentSearched = true;
        }
        // The parent's local matrix replaces this model's own, animated or not. It is taken as it
        // stands now, so it is this frame's only if the parent was updated earlier.
        if (m_parent) m_local = m_parent->m_local;
    }
    // A point goes through the bone first, then the local matrix: a bone at (0, 1, 0) and a local
    // offset of (5, 0, 0) put the origin at (5, 1, 0). With a camera in the context the view
    // follows, so m_world then ends in view space.
    m_world = m_boneMatrix ? multiplyAffine(*m_boneMatrix, m_local) : m_local;
    if (context && context->m_contexts[k_contextCamera])
        m_world = multiplyAffine(m_world, static_cast<AGCamera*>(context->m_contexts[k_contextCamera])->m_view);

    if (m_light) m_light->update();
    const PCTimerManager* timer = PCTimerManager::instance();
    const std::uint32_t elapsed = timer ? timer->m_delta : 0;
    const bool skinned = m_geometry.hasInfluences();
    for (std::size_t i = 0; i < m_meshes.size(); ++i) {
        if (i < m_materials.size() && m_materials[i]) m_materials[i]->update(elapsed);
        if (skinned) m_meshes[i]->updateDynamicVertices(m_geometry);
    }
}

void AGModel::free() {
    // Asks for the instance directly because manager() raises when there is none, and the
    // destructor comes through here.
    if (AGResourceManager* resources = AGResourceManager::instance())
        for (AGMaterial* material : m_materials) resources->release(material);
    m_materials.clear();
    m_meshes.clear();
    m_meshCount = 0;
    m_materialCount = 0;
}

void AGModel::setController(AGController* controller) {
    m_controller = controller;
    // Reaches only the materials present now, so it belongs after Load. Materials with texture
    // animations are passed over, as those play on controllers of their own.
    for (AGMaterial* material : m_materials)
        if (material && material->m_animations.empty())
            for (AGTexture* texture : material->m_textures)
                if (texture) texture->m_controller = controller;
}

AGMaterial* AGModel::findMaterial(std::uint32_t pathKey) const {
    for (AGMaterial* material : m_materials)
        if (material && material->m_pathKey == pathKey) return material;
    return nullptr;
}

bool AGModel::hasTextureAnimation() const {
    for (const AGMaterial* material : m_materials)
        if (material && !material->m_animations.empty()) return true;
    return false;
}

void AGModel::setModelAnimation(AGModelAnimation* animation, std::uint32_t start, bool releaseOld) {
    if (releaseOld && m_animation)
        if (AGResourceManager* resources = AGResourceManager::instance()) resources->release(m_animation);
    m_animation = animation;
    // Any other value only stores the animation; startAnimation can start it later, once a
    // controller is set.
    if (start != 1) return;
    // A controller already set is kept and restarted, so others sharing it restart too.
    if (!m_controller) {
        m_ownController = std::make_unique<AGController>();
        m_controller = m_ownController.get();
    }
    startAnimation();
}

void AGModel::startAnimation() {
    if (!m_controller || !m_animation) return;
    startAnimationClock(*m_controller, m_animation->m_frames, m_animation->m_fps, m_animation->m_speed);
}
