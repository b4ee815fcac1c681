/*
 * Holds the two set-up steps for scene views; beginSceneSetUp must run first, because
 * attachSceneBackground uses the scene it creates.
 */
#include "Agnostic/Avatars/SceneSetUp.h"

#include "Stage/AGBackground.h"
#include "Stage/AGScene.h"
#include "Stage/SceneView.h"

void beginSceneSetUp(SceneView& view, std::int32_t cameras) {
    // The qualified name skips the virtual call: an override such as MenuAvatarScene's calls this
    // function and would otherwise recurse without end.
    view.SceneView::createRenderObject();
    view.m_scene = new AGScene;
    view.m_cameraCount = cameras;
    view.m_cameras.assign(static_cast<std::size_t>(cameras), nullptr);
    view.m_endCallbacks.assign(static_cast<std::size_t>(cameras), nullptr);
    view.m_endFlags.assign(static_cast<std::size_t>(cameras), 0);
}

void attachSceneBackground(SceneView& view, const char* scenePath, bool withEvents) {
    view.m_background = new AGBackground;
    view.m_background->loadScene(scenePath);
    if (withEvents) view.m_background->loadEvents(scenePath);
    view.m_scene->attachBackgroundOnOwnerThread(view.m_background);
    view.m_background->showAllModelsOnOwnerThread();
}
