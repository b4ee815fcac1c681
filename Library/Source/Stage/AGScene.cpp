/*
 * Runs one 3D scene per frame: update advances the background, camera, light, avatars and models,
 * and render applies camera and light, then draws the visible models in sorted order. The scene
 * holds plain pointers and deletes none of these objects, so each must be removed or replaced
 * before it dies. The forms ending in OnOwnerThread hand the same plain methods to the thread that
 * owns the stage.
 */
#include "Stage/AGScene.h"

#include "Stage/AGAvatar.h"
#include "Stage/AGBackground.h"
#include "Stage/AGCamera.h"
#include "Stage/AGLight.h"
#include "Stage/AGModel.h"
#include "Stage/AGOwnerThread.h"
#include "Stage/PCEngine.h"
#include "Utilities/FLog.h"

#include <algorithm>

namespace {

// Fills the gap with the last item instead of shifting the rest, so the order changes: removing B
// from A, B, C, D leaves A, D, C. An item not in the list is ignored.
template <class T>
void removeSwappingLast(std::vector<T*>& list, T* item) {
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

}  // namespace

AGScene::AGScene() { init(); }

AGScene::~AGScene() { free(); }

void AGScene::init() {
    // Reserves the full room up front; as addModel refuses more than this, the list does not
    // reallocate while it fills.
    m_models.reserve(k_modelRoom);
    m_avatars.reserve(k_avatarRoom);
}

void AGScene::update() {
    const PCTimerManager* timer = PCTimerManager::instance();
    // Without a timer the background and the camera are still updated, with no time passing.
    const std::uint32_t elapsed = timer ? timer->m_delta : 0;
    if (m_background) m_background->m_controller.update(elapsed);
    if (m_camera) m_camera->update(elapsed);
    if (m_light) m_light->update();
    for (AGAvatar* avatar : m_avatars) avatar->update();
    for (AGModel* model : m_models) model->update();
}

void AGScene::free() {
    m_models.clear();
    m_models.shrink_to_fit();
    m_avatars.clear();
    m_avatars.shrink_to_fit();
    m_camera = nullptr;
    m_light = nullptr;
}

void AGScene::render(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    if (m_camera) m_camera->apply(a, b, c);
    if (m_light) m_light->apply();
    // Depth keys need the camera's eye: without a camera nothing is drawn.
    if (!m_camera) return;
    RenderSorter* sorter = RenderSorter::instance();
    if (!sorter) return;
    // Sized for all models, the most that can be pushed; hidden ones are left out below.
    sorter->reset(static_cast<std::uint32_t>(m_models.size()));
    const float eyeZ = m_camera->m_eye.z;
    for (AGModel* model : m_models) {
        if (!model->isVisible()) continue;
        // The key is the model's world z relative to the eye. Layered models get k_layeredBase
        // minus it, which reverses their order among themselves: keys 20 and 40 become base - 20
        // and base - 40.
        float key = model->m_world.m[3][2] - eyeZ;
        if (model->isLayered()) key = k_layeredBase - key;
        sorter->push(key, model);
    }
    sorter->sort();
    // m_order holds positions in m_items, so the drawing order comes from it and not from the
    // order of pushing.
    for (std::uint32_t i = 0; i < sorter->m_count; ++i) sorter->m_items[sorter->m_order[i]]->draw();
}

// On a full list nothing changes and the result is false: the model is neither updated nor drawn
// by the scene.
bool AGScene::addModel(AGModel* model) {
    if (m_models.size() >= k_modelRoom) {
        F_LOG(Dev) << "scene: the model list is full (" << k_modelRoom << "); "
                   << (model ? model->m_fileName.c_str() : "a model") << " is not drawn";
        return false;
    }
    m_models.push_back(model);
    return true;
}

bool AGScene::addAvatar(AGAvatar* avatar) {
    if (m_avatars.size() >= k_avatarRoom) {
        F_LOG(Dev) << "scene: the avatar list is full (" << k_avatarRoom << ")";
        return false;
    }
    m_avatars.push_back(avatar);
    return true;
}

void AGScene::removeModel(AGModel* model) { removeSwappingLast(m_models, model); }

void AGScene::removeAvatar(AGAvatar* avatar) { removeSwappingLast(m_avatars, avatar); }

void AGScene::attachBackground(AGBackground* background) {
    if (!background) return;
    // Adds to the models already listed. The first refusal means the list is full, so stopping
    // there logs once, not for each model left; light and background are still set.
    for (AGModel* model : background->m_models)
        if (!addModel(model)) break;
    // Read once, here: if the background later changes its current light, the scene keeps this
    // one.
    m_light = background->currentLight();
    m_background = background;
}

void AGScene::setCamera(AGCamera* camera) {
    m_camera = camera;
    // Current at once, its view and projection rebuilt, but its clock not advanced: the timer's
    // delta is still the last frame's, time that passed before this camera became current (a
    // rewound move would start a frame in).
    if (m_camera) m_camera->update(0);
}

void AGScene::placeLightAtModel(const std::string& modelName) {
    // Needs attachBackground to have run with a background that has a light; otherwise nothing
    // moves.
    if (!m_background || !m_light) return;
    AGModel* model = m_background->findModel(hashAGName(modelName));
    if (!model) {
        F_LOG(Dev) << "scene: no model " << modelName.c_str() << " to put the light at";
        return;
    }
    // Row 3 of the matrix holds the translation. This is the local matrix, while render sorts by
    // the world one.
    m_light->moveTo({model->m_local.m[3][0], model->m_local.m[3][1], model->m_local.m[3][2]});
}

void AGScene::attachBackgroundOnOwnerThread(AGBackground* background) {
    callStageOnOwnerThread(this, &AGScene::attachBackground, background);
}

void AGScene::setCameraOnOwnerThread(AGCamera* camera) { callStageOnOwnerThread(this, &AGScene::setCamera, camera); }

void AGScene::freeOnOwnerThread() { callStageOnOwnerThread(this, &AGScene::free); }

// Treat the scene as gone once this has been called.
void AGScene::deleteOnOwnerThread() { deleteObjectOnOwnerThread(this); }

bool AGScene::placeLightAtModelOnQueue(const std::string& modelName, FThreadCallQueue* queue) {
    // Without a queue the light is moved at once on the calling thread, and the result is false.
    if (!queue) {
        placeLightAtModel(modelName);
        return false;
    }
    return callOnOwnerThread(*queue, this, &AGScene::placeLightAtModel, modelName);
}
