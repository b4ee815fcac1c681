/*
 * Runs one view's frame from the tick clock to the draw calls. The updater computes the elapsed
 * milliseconds and brackets the pass with the frame's begin and end. The pass promotes ready
 * nodes, advances controllers, owned objects and active cameras, then settles resource
 * replacements before sorting, so no replaced or unused node reaches the sorter. Nodes arrive in a
 * pending list and enter the drawn list only through the pass. Teardown lets go of both lists
 * through the resource manager.
 */
#include "Graphics3D/RenderList.h"

#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/FrameRenderer3D.h"
#include "Graphics3D/GraphicsResourceManager.h"
#include "Graphics3D/ParticleEmitter.h"
#include "Graphics3D/ParticleSystem.h"
#include "Graphics3D/RadixSortFloatKeys.h"
#include "Graphics3D/RenderSettings.h"
#include "Graphics3D/SceneCamera.h"
#include "Graphics3D/SceneNode.h"
#include "Graphics3D/ValueController.h"

#include "Win32/Windows.h"

#include <algorithm>
#include <utility>

RenderList::RenderList()
    : m_particleDescriptors(std::make_unique<ParticleDescriptorSet>()),
      m_parameters(std::make_unique<RenderSettings>()),
      m_controllerSlots(5) {
    GraphicsResourceManager::instance();
}

RenderList::~RenderList() { clear(); }

void RenderList::addNode(SceneNodeBase* node) {
    if (!node) return;
    // A node handed to the list is to be seen until its materials fade out.
    node->setFlag(k_nodeVisible);
    m_pending.push_back(node);
}

void RenderList::addCamera(SceneCamera* camera) {
    if (camera) m_cameras.push_back(camera);
}

void RenderList::addResource(GraphicsResource* resource) {
    if (resource) m_resources.push_back(resource);
}

ValueController& RenderList::addController() {
    // The constructor makes five slots, so the sixth call is the first to grow the vector. Growth
    // moves only the owning pointers, so references returned earlier stay valid.
    if (m_slotsInUse == m_controllerSlots.size()) m_controllerSlots.emplace_back();
    ControllerSlot& slot = m_controllerSlots[m_slotsInUse++];
    slot.controller = std::make_unique<ValueController>();
    return *slot.controller;
}

void RenderList::copyParticleRegistry(FrameRenderer3D& frame) { frame.state().m_particleRegistry = m_particleRegistry; }

void RenderList::clear() {
    // Owned objects go first, so their destructors run before the list lets go of its nodes,
    // cameras and resources.
    m_owned.clear();
    auto& manager = GraphicsResourceManager::instance();
    manager.settleReplacements(nullptr);
    // The pending nodes hold their use as well; they are let go the same way.
    for (SceneNodeBase* node : m_nodes) manager.release(node);
    for (SceneNodeBase* node : m_pending) manager.release(node);
    m_nodes.clear();
    m_pending.clear();
    manager.release(m_mainResource);
    m_mainResource = nullptr;
    for (SceneCamera* camera : m_cameras) manager.release(camera);
    m_cameras.clear();
    for (GraphicsResource* resource : m_resources) manager.release(resource);
    m_resources.clear();
    m_particleDescriptors.reset();
    m_parameters.reset();
    m_currentCamera = nullptr;
    // The exchange nulls the manager's pointer before the deletion starts, so the manager does not
    // point at a registry being destroyed.
    delete std::exchange(manager.m_particleRegistry, nullptr);
}

void RenderList::framePass(FrameRenderer3D& frame) {
    FEffectPool3DDX9& state = frame.state();
    bool cameraActive = false;
    for (SceneCamera* camera : m_cameras) cameraActive = cameraActive || camera->m_active == 1;
    // Without an active camera and a main resource nothing is updated or drawn. The queued flags
    // are still cleared, since a queued node would otherwise be held back by the next full pass.
    if (!cameraActive || !m_mainResource) {
        for (SceneNodeBase* node : m_pending) node->clearFlag(k_nodeQueued);
        for (SceneNodeBase* node : m_nodes) node->clearFlag(k_nodeQueued);
        return;
    }
    state.m_renderSettings = m_parameters.get();
    const std::uint32_t elapsed = state.m_elapsed;

    for (auto it = m_pending.begin(); it != m_pending.end();) {
        SceneNodeBase* node = *it;
        if (node->m_removed) {
            GraphicsResourceManager::instance().release(node);
            it = m_pending.erase(it);
            continue;
        }
        // A queued or unready node stays pending and is tried again on the next pass.
        if (node->hasFlag(k_nodeQueued) || !node->isReady()) {
            ++it;
            continue;
        }
        if (!node->hasFlag(k_nodePrepared)) frame.prepareNode(*node);
        node->m_registered = 1;
        m_nodes.push_back(node);
        it = m_pending.erase(it);
    }
    for (SceneNodeBase* node : m_nodes) node->m_drawnMark = 0;

    for (std::size_t i = 0; i < m_slotsInUse; ++i)
        if (m_controllerSlots[i].controller) m_controllerSlots[i].controller->advance(elapsed);
    for (auto& object : m_owned) object->update(elapsed);

    m_currentCamera = nullptr;
    // Every active camera is updated and applied in list order, so with several active the last
    // one is current and sets the sort axis.
    for (SceneCamera* camera : m_cameras) {
        if (camera->m_active != 1) continue;
        camera->update(elapsed);
        camera->applyToFrame(frame);
        m_currentCamera = camera;
    }
    state.m_currentCamera = m_currentCamera;

    {
        FScopedLock lock(m_lock);
        auto& manager = GraphicsResourceManager::instance();
        std::vector<GraphicsResource*> removed;
        manager.settleReplacements(&removed);
        // This must come before the use counts are read below: removed nodes are matched by
        // address alone, without being dereferenced.
        if (!removed.empty())
            std::erase_if(m_nodes, [&](SceneNodeBase* node) {
                return std::find(removed.begin(), removed.end(), node) != removed.end();
            });
        // Nodes are gathered first and destroyed after the erase, so the drawn list holds no
        // pointer to them by then.
        std::vector<SceneNodeBase*> unused;
        std::erase_if(m_nodes, [&](SceneNodeBase* node) {
            if (node->m_useCount > 0) return false;
            unused.push_back(node);
            return true;
        });
        for (SceneNodeBase* node : unused) manager.destroyIfUnused(node->m_key);

        if (m_currentCamera) {
            RadixSortFloatKeys& sorter = RadixSortFloatKeys::instance();
            sorter.resize(static_cast<std::uint32_t>(m_nodes.size()));
            const AGMatrix& v = m_currentCamera->m_view;
            for (SceneNodeBase* node : m_nodes) {
                if (node->hasFlag(k_nodeQueued) || !node->isReady() || !node->hasFlag(k_nodeVisible)) continue;
                // A node prepared here is skipped for this pass and can be drawn from the next
                // one.
                if (!node->hasFlag(k_nodePrepared)) {
                    frame.prepareNode(*node);
                    continue;
                }
                if (!node->hasFlag(k_nodeVisible)) continue;
                node->update(frame);
                node->commit();
                // The update or commit may have cleared the prepared flag, so it is tested again.
                // A node still unprepared is drawn only if it came through the pending list, which
                // marks it registered.
                if (!node->hasFlag(k_nodePrepared)) frame.prepareNode(*node);
                if (!node->hasFlag(k_nodePrepared) && !node->m_registered) continue;
                const AGVector3 c = transformPoint(node->m_centre, node->m_world);
                // Depth is the centre's offset from the matrix's fourth row, projected on its
                // third row. With axis (0,0,1), fourth row (0,0,-10) and a centre at z 5, the key
                // is 15.
                float key =
                    v.m[2][0] * (c.x - v.m[3][0]) + v.m[2][1] * (c.y - v.m[3][1]) + v.m[2][2] * (c.z - v.m[3][2]);
                // Flagged nodes at depths 100 and 200 get keys 149900 and 149800, so the farther
                // is drawn first, and both follow unflagged nodes with smaller keys.
                if (node->hasFlag(k_nodeRecordFlag)) key = k_recordFlagDepth - key;
                sorter.append(key, node);
            }
            sorter.sort();
            for (std::uint32_t i = 0; i < sorter.count(); ++i)
                frame.drawNode(*static_cast<SceneNodeBase*>(sorter.sortedItem(i)));
        }
    }
    copyParticleRegistry(frame);
}

void RenderListUpdater::update(FrameRenderer3D& frame, const D3DVIEWPORT9& viewport) {
    const std::uint32_t now = m_clock ? m_clock() : GetTickCount();
    if (!m_started) {
        m_lastTick = now;
        m_started = true;
    }
    m_currentTick = now;
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    // The first update gives 0.
    frame.state().m_elapsed = m_currentTick - m_lastTick;
    m_lastTick = m_currentTick;
    frame.begin(viewport);
    framePass(frame);
    frame.end();
}
