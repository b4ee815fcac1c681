#include "Stage/SceneView.h"

#include "Graph/F2DRenderer.h"
#include "Stage/AGAvatar.h"
#include "Stage/AGBackground.h"
#include "Stage/AGCamera.h"
#include "Stage/AGOwnerThread.h"
#include "Stage/AGScene.h"
#include "Stage/PCEngine.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FDebug.h"

#include <cmath>
#include <mutex>

namespace {

SceneView::AvatarMaker& registeredMaker() {
    static SceneView::AvatarMaker* maker = new SceneView::AvatarMaker;
    return *maker;
}

std::atomic<SceneView::RenderObjectMaker> s_renderObjectMaker{nullptr};

constexpr float k_near = 1.0f;
constexpr float k_far = 5000.0f;

}  // namespace

SceneView::SceneView() = default;

SceneView::~SceneView() {
    if (m_initialised.load()) {
        if (AGResourceManager* manager = AGResourceManager::instance())
            for (AGCamera* camera : m_cameras)
                if (camera) manager->releaseOnOwnerThread(camera);
        m_cameras.clear();
        m_endFlags.clear();
        {
            std::lock_guard<FMutexWindows> guard(m_callbackLock);
            for (EndCallback*& callback : m_endCallbacks) freeDelegate(callback);
            m_endCallbacks.clear();
        }
        for (std::atomic<AGAvatar*>& avatar : m_avatars) deleteObjectOnOwnerThread(avatar.exchange(nullptr));
        // Queued in this order, the background's resources go back before background and scene
        // are deleted.
        if (m_scene) m_scene->freeOnOwnerThread();
        if (m_background) {
            m_background->releaseAllOnOwnerThread();
            deleteObjectOnOwnerThread(m_background);
        }
        if (m_scene) m_scene->deleteOnOwnerThread();
        m_background = nullptr;
        m_scene = nullptr;
        m_initialised.store(false);
    }
    // The figures put into the slots are the view's, whether it was ever set up or not.
    for (std::atomic<AGAvatar*>& avatar : m_avatars)
        if (AGAvatar* figure = avatar.exchange(nullptr)) deleteObjectOnOwnerThread(figure);
    m_cameraPaths.clear();
}

void SceneView::setAvatarMaker(AvatarMaker maker) { registeredMaker() = std::move(maker); }

SceneView::AvatarMaker SceneView::avatarMaker() { return registeredMaker(); }

void SceneView::setRenderObjectMaker(RenderObjectMaker maker) { s_renderObjectMaker.store(maker); }

AGCamera* SceneView::currentCamera() const {
    const std::int32_t index = m_currentCamera.load();
    if (index < 0 || static_cast<std::size_t>(index) >= m_cameras.size()) return nullptr;
    return m_cameras[static_cast<std::size_t>(index)];
}

void SceneView::createRenderObject() {
    m_viewRect = getRect();
    if (!m_renderObject)
        if (const RenderObjectMaker maker = s_renderObjectMaker.load()) m_renderObject = maker();
    if (!m_renderObject) return;
    // Not in the scene graph: set directly.
    m_renderObject->setIgnoreInput(1);
    m_renderObject->setRect(m_viewRect);
}

void SceneView::onScreenFilesLoaded() {
    FCustomWidget::onScreenFilesLoaded();
    createRenderObject();
}

void SceneView::update(std::int32_t now, std::int32_t elapsed) {
    if (!m_initialised.load()) return;
    if (!isVisible()) return;
    // The 3D part belongs to the thread that drains the call queue, which updates and draws the
    // screen on show through the same timer delta and camera slot: a screen prepared on the
    // application thread updates only its 2D children, and its first frame moves the scene on.
    if (onStageOwnerThread()) update3D(elapsed);
    FCustomWidget::update(now, elapsed);
}

void SceneView::update3D(std::int32_t elapsed) {
    // A camera that moves again is waited on anew.
    const std::int32_t index = m_currentCamera.load();
    if (const AGCamera* camera = currentCamera(); camera && camera->m_controller.m_state == AGController::k_running) {
        const auto c = static_cast<std::size_t>(index);
        if (c < m_endFlags.size()) m_endFlags[c] = 0;
    }
    if (m_scene) {
        if (PCTimerManager* timer = PCTimerManager::instance())
            timer->m_delta = static_cast<std::uint32_t>(elapsed > 0 ? elapsed : 0);
        m_scene->update();
    }
    noteCameraEnds();
}

// After the scene's step: every move that ended in it is seen as ended in this frame. The current
// camera's end runs its end callback now; a camera switched away from in that frame has its end
// noted without it, so that its next move is not taken for ended before it has played.
void SceneView::noteCameraEnds() {
    const std::int32_t current = m_currentCamera.load();
    for (std::size_t c = 0; c < m_cameras.size() && c < m_endFlags.size(); ++c) {
        const AGCamera* camera = m_cameras[c];
        if (!camera || camera->m_controller.m_state != AGController::k_ended || m_endFlags[c]) continue;
        m_endFlags[c] = 1;
        if (static_cast<std::int32_t>(c) != current) continue;
        m_cameraAtEnd.store(true);
        std::lock_guard<FMutexWindows> guard(m_callbackLock);
        if (c < m_endCallbacks.size() && m_endCallbacks[c]) m_endCallbacks[c]->invoke();
    }
}

void SceneView::draw(F2DRenderer& renderer) {
    if (!renderer.hasDevice()) return;
    if (!m_initialised.load() || !isVisible()) return;
    D3DVIEWPORT9 viewport{};
    viewport.X = static_cast<DWORD>(m_viewRect.left > 0 ? m_viewRect.left : 0);
    viewport.Y = static_cast<DWORD>(m_viewRect.top > 0 ? m_viewRect.top : 0);
    viewport.Width = static_cast<DWORD>(m_viewRect.width() > 0 ? m_viewRect.width() : 0);
    viewport.Height = static_cast<DWORD>(m_viewRect.height() > 0 ? m_viewRect.height() : 0);
    viewport.MaxZ = 1.0f;
    renderer.beginViewport(viewport);
    if (m_scene) m_scene->draw();
    renderer.end3DPass();
    FCustomWidget::draw(renderer);
}

void SceneView::updateCameraProjections(const FRect& rect) {
    m_viewRect = rect;
    if (m_renderObject) m_renderObject->setRect(rect);
    std::int32_t width = rect.right - rect.left;
    if (width < 0) width = rect.right;
    std::int32_t height = rect.bottom - rect.top;
    if (height < 0) height = rect.bottom;
    for (AGCamera* camera : m_cameras) {
        if (!camera) continue;
        camera->setViewport(static_cast<float>(rect.left), static_cast<float>(rect.top), static_cast<float>(width),
                            static_cast<float>(height), 0.0f, 1.0f);
        camera->m_width = static_cast<float>(width);
        camera->m_height = static_cast<float>(height);
        camera->m_near = k_near;
        camera->m_far = k_far;
        camera->buildProjection();
    }
}

void SceneView::setViewport(const FRect& rect) { marshalCall(this, &SceneView::updateCameraProjections, rect); }

void SceneView::setScale(float scale) { FCustomWidget::setScale(scale, scale); }

void SceneView::setScaleOnOwnerThread(float scale) { marshalCall(this, &SceneView::setScale, scale); }

void SceneView::applyBounds(float factor) {
    setScale(factor);
    FRect rect = m_viewRect;
    rect.right = rect.left + static_cast<std::int32_t>(std::lround(static_cast<float>(rect.width()) * factor));
    rect.bottom = rect.top + static_cast<std::int32_t>(std::lround(static_cast<float>(rect.height()) * factor));
    updateCameraProjections(rect);
}

void SceneView::setBounds(float factor) { marshalCall(this, &SceneView::applyBounds, factor); }

void SceneView::setCameraEndCallback(const EndCallback* callback) {
    const std::int32_t index = m_currentCamera.load();
    std::lock_guard<FMutexWindows> guard(m_callbackLock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_endCallbacks.size()) return;
    assignDelegateClone(m_endCallbacks[static_cast<std::size_t>(index)], callback);
}

bool SceneView::cameraEndAwaited() const {
    const std::int32_t index = m_currentCamera.load();
    std::lock_guard<FMutexWindows> guard(m_callbackLock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_endCallbacks.size()) return false;
    return m_endCallbacks[static_cast<std::size_t>(index)] != nullptr && !m_cameraAtEnd.load();
}

void SceneView::setCameraSpeedOnOwnerThread(float speed) {
    if (AGCamera* camera = currentCamera())
        callStageOnOwnerThread(&camera->m_controller, &AGController::setSpeed, speed);
}

void SceneView::playCameraMove() {
    if (AGCamera* camera = currentCamera()) {
        camera->m_controller.rewindOnOwnerThread();
        camera->m_controller.setModeOnOwnerThread(AGController::k_playOnce);
    }
    m_cameraAtEnd.store(false);
}

void SceneView::finishCameraMove() {
    if (AGCamera* camera = currentCamera()) {
        camera->m_controller.seekToEndOnOwnerThread();
        camera->m_controller.setModeOnOwnerThread(AGController::k_hold);
    }
    m_cameraAtEnd.store(true);
}

AGAvatar* SceneView::createAvatarInSlot(int slot, const AvatarVisualRecord& description) {
    const AvatarMaker& maker = registeredMaker();
    if (slot < 0 || slot >= k_avatarSlots || !maker) return nullptr;
    AGAvatar* avatar = maker(description);
    setAvatar(slot, avatar);
    return avatar;
}

void SceneView::setAvatar(int slot, AGAvatar* avatar) {
    if (slot < 0 || slot >= k_avatarSlots) return;
    if (AGAvatar* old = m_avatars[slot].exchange(nullptr)) deleteObjectOnOwnerThread(old);
    if (!avatar) return;
    // Built before the slot shows it: the frame's update (the drawing thread) reads the slots.
    avatar->m_scene = m_scene;
    try {
        avatar->rebuild();
    } catch (...) {
        // The figure is the view's from the call on: it goes behind the parts its build queued.
        deleteObjectOnOwnerThread(avatar);
        throw;
    }
    m_avatars[slot].store(avatar);
    avatar->addToSceneOnOwnerThread(m_scene);
    avatar->showOnOwnerThread();
}

AGAvatar* SceneView::avatar(int slot) const {
    return slot >= 0 && slot < k_avatarSlots ? m_avatars[slot].load() : nullptr;
}

void SceneView::loadCameras() {
    m_cameras.assign(static_cast<std::size_t>(m_cameraCount), nullptr);
    AGResourceManager* resources = AGResourceManager::instance();
    if (!resources) F_RAISE(3, "No 3D resource manager");
    AGResourceManager& manager = *resources;
    for (const auto& [index, path] : m_cameraPaths) {
        if (index < 0 || index >= m_cameraCount) continue;
        m_cameras[static_cast<std::size_t>(index)] =
            static_cast<AGCamera*>(manager.get(path, nullptr, ResourceKind::camera));
    }
    updateCameraProjections(m_viewRect);
}
