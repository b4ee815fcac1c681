/*
 * Loads a node's vertices, meshes and material references, moves its animations on and draws it.
 * An update starts with the parent, then settles the world matrix, the skeleton pose, skinned
 * vertices, vertex colours and animated textures in that order, as later steps use earlier
 * results. setMaterial and setTexture leave marks that commit turns into a node flag, and draw
 * answers the flag by creating textures. Links to parents and cameras are plain pointers; the
 * destructor tells the cameras in its slots to let go.
 */
#include "Graphics3D/SceneNode.h"

#include "Graphics3D/EffectMaterial.h"
#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/FMeshDX9.h"
#include "Graphics3D/GraphicsResourceManager.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/SceneCamera.h"
#include "Graphics3D/StreamManager.h"

#include <algorithm>

namespace {

void readVectors(ResourceCursor& cursor, std::vector<AGVector3>& out, std::uint32_t count) {
    // readStore has already checked the count against the remaining bytes, so a damaged file
    // cannot cause a huge allocation here.
    out.resize(count);
    for (AGVector3& v : out) {
        v.x = cursor.readF32();
        v.y = cursor.readF32();
        v.z = cursor.readF32();
    }
}

// The vertex store block; every count must fit in what is left of the data.
void readStore(ResourceCursor& cursor, SkinnedVertexStore& store) {
    const std::uint32_t positions = cursor.readU32(), normals = cursor.readU32(), colours = cursor.readU32(),
                        texCoords = cursor.readU32();
    // The sum is kept in 64 bits because 32 would wrap: 0x15555556 positions need 0x100000008
    // bytes, which would look like 8 and pass the check.
    const std::uint64_t bytes = 12ull * positions + 12ull * normals + 4ull * colours + 8ull * texCoords;
    if (bytes > cursor.remaining()) cursor.raiseFormatError("vertex store longer than the data");
    readVectors(cursor, store.m_positions, positions);
    readVectors(cursor, store.m_normals, normals);
    store.m_colours.resize(colours);
    for (auto& c : store.m_colours) c = cursor.readU32();
    store.m_texCoords.resize(2ull * texCoords);
    for (auto& t : store.m_texCoords) t = cursor.readF32();
    store.m_oneBoneCount = cursor.readU32();
    store.m_twoBoneCount = cursor.readU32();
    store.m_threeBoneCount = cursor.readU32();
    const std::uint64_t skinned =
        std::uint64_t{store.m_oneBoneCount} + store.m_twoBoneCount + std::uint64_t{store.m_threeBoneCount};
    // A vertex stores one index per bone, and weights when it has more than one bone. With 10, 5
    // and 2 vertices of one, two and three bones there are 17 vertex indices, 10 + 10 + 6 = 26
    // bone indices and 10 + 6 = 16 weights, or 34 + 52 + 64 = 150 bytes.
    const std::uint64_t bones =
        std::uint64_t{store.m_oneBoneCount} + 2ull * store.m_twoBoneCount + 3ull * store.m_threeBoneCount;
    const std::uint64_t weights = 2ull * store.m_twoBoneCount + 3ull * store.m_threeBoneCount;
    if (2 * skinned + 2 * bones + 4 * weights > cursor.remaining())
        cursor.raiseFormatError("skinned vertices longer than the data");
    store.m_skinnedIndices.resize(skinned);
    for (auto& i : store.m_skinnedIndices) i = cursor.readU16();
    store.m_boneIndices.resize(bones);
    for (auto& i : store.m_boneIndices) i = cursor.readU16();
    store.m_weights.resize(weights);
    for (auto& w : store.m_weights) w = cursor.readF32();
    // Bone indices are checked against the skeleton when skinning; vertices here.
    store.checkIndices(cursor, 0x10000);
    store.m_skinnedPositions.clear();
    store.m_skinnedNormals.clear();
    // The skinned positions start as a full copy, so a vertex that is not listed in
    // m_skinnedIndices has its position there too. An unskinned store leaves both arrays empty.
    if (skinned != 0) {
        store.m_skinnedPositions = store.m_positions;
        store.m_skinnedNormals.resize(store.m_positions.size());
        // A record may hold more or fewer normals than positions, so the smaller count bounds the
        // copy: 100 positions with 80 normals copy 80.
        std::copy_n(store.m_normals.begin(), std::min(store.m_normals.size(), store.m_positions.size()),
                    store.m_skinnedNormals.begin());
    }
}

// Effect parameters keep their values between meshes. Without this reset, a mesh lacking one of
// these textures would be drawn with the switch left on by the mesh before it.
void switchTexturesOff(FEffectPool3DDX9& state) {
    ID3DXEffect* effect = state.effect();
    if (!effect) return;
    using H = EffectHandles;
    for (H::Parameter p : {H::k_bBaseTex, H::k_bBaseTex2, H::k_bOpacTex, H::k_bMaskTex, H::k_bWarpTex})
        effect->SetBool(state.parameter(p), FALSE);
}

void setUpMaterial(MaterialBase* material, FrameRenderer3D& frame) {
    if (!material) return;
    material->createTextures(frame.state());
    material->applyTextures(frame.state());
}

}  // namespace

SceneNodeBase::SceneNodeBase() {
    m_skinController.m_mode = ValueController::k_loop;
    m_transformController.m_mode = ValueController::k_loop;
}

SceneNodeBase::~SceneNodeBase() {
    // nodeGone touches the camera's pointers and not these arrays, so the slots stay unchanged
    // while they are walked.
    for (SceneCamera* camera : m_mountedCameras)
        if (camera) camera->nodeGone(this);
    for (SceneCamera* camera : m_followingCameras)
        if (camera) camera->nodeGone(this);
    closeStream();
}

void SceneNodeBase::readRecord(ResourceCursor& cursor, ResourcePackage* package) {
    readStore(cursor, m_store);
    for (auto& row : m_world.m)
        for (float& v : row) v = cursor.readF32();
    const std::uint32_t meshCount = cursor.readCount(28);
    const std::uint32_t materialCount = cursor.readCount(1);
    // The 32-bit value goes into the high half: 0x1234 becomes 0x0000123400000000, and update
    // shifts it down again. Zero means no bone or no parent.
    m_boneKey = std::uint64_t{cursor.readU32()} << 32;
    m_parentKey = std::uint64_t{cursor.readU32()} << 32;
    m_meshes.clear();
    for (std::uint32_t i = 0; i < meshCount; ++i) {
        auto mesh = std::make_unique<FMeshDX9>();
        // Meshes are read against m_store, which is why the store has to be complete before this
        // loop.
        mesh->readRecord(cursor, m_store);
        m_meshes.push_back(std::move(mesh));
    }
    auto& manager = GraphicsResourceManager::instance();
    for (std::uint32_t i = 0; i < materialCount; ++i) {
        const std::string name = cursor.readString();
        // In a package the material is found by the hash of its name; otherwise it is fetched by
        // the name itself and shared with other users.
        GraphicsResource* material =
            package ? manager.createFromPackage(k_kindEffectMaterial, HashResourceName(name), *package)
                    : manager.getOrCreateShared(k_kindEffectMaterial, name);
        // The result is stored even when null, so that material i stays paired with mesh i.
        m_materials.push_back(static_cast<MaterialBase*>(material));
    }
    if (cursor.readU32() != 0) setFlag(k_nodeRecordFlag);
    // The centre is the mean of the vertices, not the middle of their extent: x values 0, 0 and 9
    // give 3, not 4.5. An empty store would divide by zero, so it keeps the old centre.
    if (!m_store.m_positions.empty()) {
        AGVector3 sum{};
        for (const AGVector3& p : m_store.m_positions) {
            sum.x += p.x;
            sum.y += p.y;
            sum.z += p.z;
        }
        const float n = static_cast<float>(m_store.m_positions.size());
        m_centre = {sum.x / n, sum.y / n, sum.z / n};
    }
}

void SceneNodeBase::parseRecord(ResourceCursor& values) { readRecord(values, nullptr); }

void SceneNodeBase::loadFromFile(const std::string& name, bool asynchronous) {
    loadWhole(name, asynchronous ? this : nullptr);
}

void SceneNodeBase::onReadDone(std::uint32_t error, std::uint32_t) {
    // Once the record is parsed (or has failed) the file is let go, while the materials may
    // still be loading.
    try {
        readDone(error);
    } catch (...) {
        closeStream();
        throw;
    }
    closeStream();
}

void SceneNodeBase::loadFromPackage(std::uint32_t id, ResourcePackage& package) {
    m_loadState = k_loadLoading;
    auto block = package.findBlock(id);
    if (!block) {
        m_loadState = k_loadFailed;
        return;
    }
    // The first four bytes of a packaged block are not part of the layout that readRecord expects.
    block->skip(4);
    readRecord(*block, &package);
    // This path goes straight to ready and does not pass through k_loadRead, so isReady does not
    // wait for the materials here.
    m_loadState = k_loadReady;
}

// Asking also drives the load: in state k_loadRead, the call that finds the non-null materials
// ready runs finishLoad. Even a loaded node counts as not ready until its render kind is set.
bool SceneNodeBase::isReady() {
    if (m_loadState == k_loadRead) {
        bool all = true;
        // Once one material is not ready, the && keeps the remaining ones from being asked in this
        // call.
        for (MaterialBase* m : m_materials) all = all && (!m || m->isReady());
        if (all) finishLoad();
    }
    return m_loadState == k_loadReady && m_renderKind != k_renderKindUnset;
}

void SceneNodeBase::release() {
    auto& manager = GraphicsResourceManager::instance();
    for (MaterialBase* m : m_materials) manager.release(m);
    m_materials.clear();
    manager.release(m_transformAnimation);
    manager.release(m_skeletalAnimation);
    m_transformAnimation = nullptr;
    m_skeletalAnimation = nullptr;
    m_meshes.clear();
    m_colourAnimation = nullptr;
}

void SceneNodeBase::commit() {
    if (m_materialsChanged) {
        FScopedLock lock(m_lock);
        for (MaterialBase* m : m_materials)
            if (m) m->commit();
        m_materialsChanged = 0;
        // draw looks at this flag, creates the textures of the new materials and clears it.
        setFlag(k_nodeMaterialsChanged);
    }
    if (m_texturesChanged) {
        FScopedLock lock(m_lock);
        for (MaterialBase* m : m_materials) {
            if (!m) continue;
            m->takeOverReplacedTextures();
            // Replaced textures that are ready need nothing more; the flag makes draw create those
            // that are not.
            if (!m->texturesReady()) setFlag(k_nodeMaterialsChanged);
        }
        m_texturesChanged = 0;
    }
}

void SceneNodeBase::setMaterial(std::uint32_t index, const std::string& name, bool shared) {
    if (name.empty()) return;
    MaterialBase* current = index < m_materials.size() ? m_materials[index] : nullptr;
    // The high half of a material's key is the hash of its name. Setting the same name again does
    // nothing, even when the shared argument differs.
    if (current && current->m_key.high == HashResourceName(name)) return;
    auto& manager = GraphicsResourceManager::instance();
    // An occupied slot is replaced through its old key; an empty one gets a shared or a unique
    // material as asked.
    GraphicsResource* material = current  ? manager.replace(current->m_key, shared, k_kindEffectMaterial, name)
                                 : shared ? manager.getOrCreateShared(k_kindEffectMaterial, name)
                                          : manager.createUnique(k_kindEffectMaterial, name);
    if (!material) return;
    // Slots skipped by a high index become null: index 3 on a node with one material leaves 1 and
    // 2 empty. Loops over the materials therefore have to expect null.
    if (index >= m_materials.size()) m_materials.resize(index + 1, nullptr);
    m_materials[index] = static_cast<MaterialBase*>(material);
    m_materialsChanged = 1;
}

void SceneNodeBase::setTexture(std::uint32_t materialIndex, std::uint32_t slot, const std::string& name, bool shared) {
    if (materialIndex >= m_materials.size() || !m_materials[materialIndex]) return;
    if (m_materials[materialIndex]->setTexture(slot, name, shared)) m_texturesChanged = 1;
}

bool SceneNodeBase::addCamera(std::array<SceneCamera*, 4>& slots, SceneCamera* camera) {
    // A camera that already has a slot counts as added and does not take a second one.
    if (std::find(slots.begin(), slots.end(), camera) != slots.end()) return true;
    // The index is tested before it is lowered, so the body sees 3, 2, 1, 0 and the unsigned
    // counter never indexes below zero.
    for (std::size_t i = slots.size(); i-- > 0;)
        if (!slots[i]) {
            slots[i] = camera;
            return true;
        }
    return false;
}

bool SceneNodeBase::addMountedCamera(SceneCamera* camera) { return addCamera(m_mountedCameras, camera); }
bool SceneNodeBase::addFollowingCamera(SceneCamera* camera) { return addCamera(m_followingCameras, camera); }

void SceneNodeBase::removeMountedCamera(SceneCamera* camera) {
    for (SceneCamera*& c : m_mountedCameras)
        if (c && c == camera) {
            // The slot is emptied before the camera is told, so neither side still names the other
            // when the callback returns. The same path serves a camera that detaches itself.
            c = nullptr;
            camera->mountRemoved(this);
        }
}

void SceneNodeBase::removeFollowingCamera(SceneCamera* camera) {
    for (SceneCamera*& c : m_followingCameras)
        if (c && c == camera) {
            c = nullptr;
            camera->followRemoved(this);
        }
}

std::uint32_t SceneNodeBase::meshVertexCount(std::size_t mesh) const {
    return mesh < m_meshes.size() ? m_meshes[mesh]->vertexCount() : 0;
}

void SceneNodeBase::takeMeshColours(const std::vector<std::vector<std::uint32_t>>& buffers) {
    for (std::size_t i = 0; i < m_meshes.size() && i < buffers.size(); ++i) {
        FMeshDX9& mesh = *m_meshes[i];
        std::uint8_t* colours = mesh.lockColours();
        if (!colours) continue;
        // The smaller count bounds the copy, so a short buffer leaves the rest of the mesh's
        // colours alone and a long one does not run past the locked memory.
        const std::size_t n = std::min<std::size_t>(mesh.vertexCount(), buffers[i].size());
        std::copy_n(buffers[i].begin(), n, reinterpret_cast<std::uint32_t*>(colours));
        mesh.unlockColours();
    }
}

void SceneNodeBase::enterFrame(FrameRenderer3D& frame) {
    FEffectPool3DDX9& state = frame.state();
    // The frame state receives pointers into this node, not copies. They hold until another node
    // enters, and the node has to outlive their use.
    state.m_vertexStore = &m_store;
    state.m_worldMatrix = &m_world;
    state.m_overrideMaterial = m_overrideMaterial;
}

void SceneNodeBase::updateColours(float elapsed) {
    // A running mix takes precedence: the colour animation is not evaluated until the mixer has no
    // active entries.
    if (m_colourMixer.m_activeCount > 0) {
        if (m_colourMixer.update(m_store, elapsed)) m_colourMixer.settle();
        return;
    }
    if (m_colourAnimation && m_colourAnimation->hasKeys()) {
        const ValueController& controller = m_overrideController ? *m_overrideController : m_transformController;
        // The results go into two variables so that both evaluations run; joining the calls with
        // || would skip the second whenever the first returned true.
        const bool layers = m_colourAnimation->evaluateLayers(m_store, controller, false);
        const bool keys = m_colourAnimation->evaluateKeys(controller);
        if (layers || keys) applyColours(*m_colourAnimation, nullptr);
    }
}

// A node updates its parent first, and that one its own: a parent key that leads back to the
// node (files naming each other), or a chain deeper than any scene has, is not followed. Nodes
// link in whatever order they are updated, so the chain's depth counts the nodes already linked
// below this one as well as those above the parent.
bool SceneNodeBase::canFollow(const SceneNodeBase& parent) const {
    // With 2 links below this node and a parent that has one node above it, depth goes from 2 to 3
    // and then 4, and the link is refused once it exceeds k_maxParentChain.
    std::size_t depth = m_linksBelow;
    for (const SceneNodeBase* above = &parent; above; above = above->m_parent) {
        if (above == this || ++depth > k_maxParentChain) return false;
    }
    return true;
}

void SceneNodeBase::follow(SceneNodeBase& parent) {
    m_parent = &parent;
    // A node with 2 links below it gives its parent at least 3 and the grandparent at least 4.
    // canFollow must have ruled out a cycle first, as this walk would not end on one.
    std::size_t below = m_linksBelow;
    for (SceneNodeBase* above = &parent; above; above = above->m_parent) {
        // A node with as long a chain below it already: so have the nodes above it.
        if (above->m_linksBelow > below) break;
        above->m_linksBelow = ++below;
    }
}

void SceneNodeBase::update(FrameRenderer3D& frame) {
    if (m_parent) m_parent->update(frame);
    // The parent's update leaves the shared state pointing at the parent, so this node has to
    // enter after it.
    enterFrame(frame);
    const std::uint32_t t = frame.state().m_elapsed;
    // An override controller is read but not advanced here, and the node's own controllers stand
    // still while it is set.
    if (!m_overrideController) {
        // Colour animation shares the transform controller, so that has to run for it even without
        // a transform animation. A running colour mix does not need it.
        if (m_transformAnimation || (m_colourAnimation && m_colourMixer.m_activeCount == 0))
            m_transformController.advance(t);
        if (m_skeletalAnimation) m_skinController.advance(t);
    }
    const ValueController& transform = m_overrideController ? *m_overrideController : m_transformController;
    const ValueController& skin = m_overrideController ? *m_overrideController : m_skinController;
    if (m_transformAnimation) m_world = m_transformAnimation->worldAt(transform.currentFrame());
    if (m_parentKey != 0) {
        // The search is repeated at later updates until it succeeds, since the parent may be
        // loaded after this node.
        if (!m_parent) {
            GraphicsResource* found =
                GraphicsResourceManager::instance().find({0, static_cast<std::uint32_t>(m_parentKey >> 32)});
            auto* parent = dynamic_cast<SceneNodeBase*>(found);
            if (parent && canFollow(*parent)) follow(*parent);
        }
        // The parent's matrix replaces the one computed above; the two are not combined.
        if (m_parent) m_world = m_parent->m_world;
    }
    // A node attached to a bone borrows its parent's skeleton, so this can succeed only after the
    // parent has been linked.
    if (m_boneKey != 0 && !m_skeleton && m_parent) m_skeleton = m_parent->m_skeleton;
    if (m_skeleton) {
        if (m_boneKey != 0) {
            // The attached node reads the skeleton without posing it, as posing belongs to the
            // branch for nodes without a bone key. With row vectors the bone matrix stands first
            // and is applied before the world.
            m_world = multiplyAffine(m_skeleton->skinMatrixOf(static_cast<std::uint32_t>(m_boneKey >> 32)), m_world);
        } else if (m_skeletalAnimation) {
            m_skeletalAnimation->pose(skin, *m_skeleton);
            m_skeleton->updateHierarchy();
        }
        // Skinning waits until the hierarchy is updated; earlier it would use the bones of the
        // previous pose.
        if (m_store.skinnedCount() > 0) m_store.applySkin(*m_skeleton);
    }
    updateColours(static_cast<float>(t));
    // The streams are refreshed after skinning so that they carry this update's vertices.
    for (auto& mesh : m_meshes) mesh->updateDynamicStreams(m_store);
    for (std::size_t m = 0; m < m_materials.size(); ++m) {
        MaterialBase* material = m_materials[m];
        if (!material) continue;
        for (std::size_t a = 0; a < material->m_textureAnimations.size(); ++a) {
            TextureAnimation* animation = material->m_textureAnimations[a];
            if (!animation) continue;
            animation->m_controller.advance(t);
            // A fixed m_textureFrame picks that frame, while k_followAnimation hands the choice to
            // the controller, which advances in both cases.
            float f = static_cast<float>(material->m_textureFrame);
            if (material->m_textureFrame == MaterialBase::k_followAnimation) f = animation->m_controller.currentFrame();
            std::string name;
            animation->m_frames.evaluate(f, name);
            // The position in the animation list is also the texture slot. An empty name keeps the
            // current texture, and a change becomes visible to draw through the next commit.
            if (!name.empty()) setTexture(static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(a), name, true);
        }
    }
}

// ---- SceneNode

void SceneNode::prepare(FrameRenderer3D& frame) {
    enterFrame(frame);
    FEffectPool3DDX9& state = frame.state();
    for (std::size_t i = 0; i < m_meshes.size(); ++i) {
        FMeshDX9& mesh = *m_meshes[i];
        mesh.m_meshKind = m_renderKind;
        switchTexturesOff(state);
        setUpMaterial(i < m_materials.size() ? m_materials[i] : nullptr, frame);
        // The override material comes after the mesh's own, so its settings win where both set the
        // same one.
        if (m_overrideMaterial) setUpMaterial(m_overrideMaterial, frame);
        mesh.createBuffers(frame, m_store);
    }
    // Zero elapsed time writes the current colours without moving a mix on. It follows the loop
    // because the colours go into the buffers created there.
    updateColours(0.0f);
    setFlag(k_nodePrepared);
    clearFlag(k_nodeQueued);
}

void SceneNode::draw(FrameRenderer3D& frame) {
    IDirect3DDevice9* device = frame.device();
    FEffectPool3DDX9& state = frame.state();
    D3DMATRIX savedView{};
    if (device) device->GetTransform(D3DTS_VIEW, &savedView);
    const AGMatrix identity;
    AGMatrix view;
    std::copy(&savedView.m[0][0], &savedView.m[0][0] + 16, &view.m[0][0]);
    // The view is folded into the world matrix and the view slot gets the identity, which leaves
    // the product unchanged. This relies on a default-constructed AGMatrix being the identity.
    const AGMatrix worldView = multiply(m_world, view);
    frame.setTransform(D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(&identity));
    frame.setTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(&worldView));
    if (hasFlag(k_nodeMaterialsChanged)) {
        FScopedLock lock(m_lock);
        for (MaterialBase* m : m_materials)
            if (m) m->createTextures(state);
        clearFlag(k_nodeMaterialsChanged);
    }
    for (std::size_t i = 0; i < m_meshes.size(); ++i) {
        switchTexturesOff(state);
        {
            // The inner block releases the lock before the mesh is drawn, so changes to the
            // materials wait just for the textures to be applied.
            FScopedLock lock(m_lock);
            if (i < m_materials.size() && m_materials[i]) m_materials[i]->applyTextures(state);
        }
        if (m_overrideMaterial) m_overrideMaterial->applyTextures(state);
        m_meshes[i]->draw(frame, m_lit);
    }
    // A node without materials has no fade-out to finish: it stays visible.
    bool faded = !m_materials.empty();
    // The node is hidden when its materials have all finished fading; a single null entry keeps it
    // visible.
    for (MaterialBase* m : m_materials) faded = faded && m && m->m_fadeDone;
    if (faded) clearFlag(k_nodeVisible);
    // The next node reads the view back from the device at the start of its draw, and would find
    // the identity if this were not restored.
    frame.setTransform(D3DTS_VIEW, &savedView);
    clearFlag(k_nodeQueued);
}

void SceneNode::applyColours(VertexColorAnimation& animation, std::vector<std::vector<std::uint32_t>>* buffers) {
    for (std::size_t i = 0; i < m_meshes.size(); ++i) {
        // With buffers given, the colours are added to memory and no mesh is locked; otherwise
        // they are written straight into the locked colours of each mesh.
        if (buffers) {
            if (i >= buffers->size()) break;
            animation.addRuns(i, (*buffers)[i]);
            animation.addKeyLists(i, (*buffers)[i]);
            continue;
        }
        FMeshDX9& mesh = *m_meshes[i];
        std::uint8_t* colours = mesh.lockColours();
        // A mesh whose colours cannot be locked is passed over and the others are still written.
        if (!colours) continue;
        animation.writeRuns(i, colours, 4, mesh.vertexCount());
        animation.writeKeyLists(i, colours, 4, mesh.vertexCount());
        mesh.unlockColours();
    }
}

void SceneNode::writeBaseColours(FrameRenderer3D&) {
    for (auto& mesh : m_meshes) {
        std::uint8_t* colours = mesh->lockColours();
        if (!colours) continue;
        auto* out = reinterpret_cast<std::uint32_t*>(colours);
        // m_remap leads from a mesh vertex to its vertex in the store: if m_remap[j] is 7, vertex
        // j takes store colour 7. Where the store has no colour at that index, opaque white is
        // used.
        for (std::uint32_t j = 0; j < mesh->vertexCount(); ++j)
            out[j] = mesh->m_remap[j] < m_store.m_colours.size() ? m_store.m_colours[mesh->m_remap[j]] : 0xFFFFFFFFu;
        mesh->unlockColours();
    }
}

void SceneNode::fillBaseColours(std::vector<std::vector<std::uint32_t>>& buffers) {
    // The caller sizes the outer vector, and meshes beyond it are skipped; the inner ones are
    // sized here. The colours match those of writeBaseColours, but go to memory that applyColours
    // can add to and takeMeshColours can copy into the meshes.
    for (std::size_t i = 0; i < m_meshes.size() && i < buffers.size(); ++i) {
        const FMeshDX9& mesh = *m_meshes[i];
        buffers[i].resize(mesh.vertexCount());
        for (std::uint32_t j = 0; j < mesh.vertexCount(); ++j)
            buffers[i][j] =
                mesh.m_remap[j] < m_store.m_colours.size() ? m_store.m_colours[mesh.m_remap[j]] : 0xFFFFFFFFu;
    }
}
