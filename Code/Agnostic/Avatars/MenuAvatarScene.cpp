/*
 * Sets up the menu's avatar view in one pass: the shared scene step, the cameras, the background,
 * then the first camera's move.
 */
#include "Agnostic/Avatars/MenuAvatarScene.h"

#include "Agnostic/Avatars/SceneSetUp.h"
#include "Stage/AGCamera.h"
#include "Stage/AGScene.h"

void MenuAvatarScene::createRenderObject() {
    // The flag is set only at the end, so a second call after a complete set-up changes nothing.
    if (m_initialised.load()) return;
    beginSceneSetUp(*this, k_cameras);
    makeCameras();
    makeBackground();
    AGCamera* first = m_cameras[0];
    first->m_controller.rewindOnOwnerThread();
    first->m_controller.setModeOnOwnerThread(AGController::k_playOnce);
    m_cameraAtEnd.store(false);
    m_scene->setCameraOnOwnerThread(first);
    m_currentCamera.store(0);
    setViewport(getRect());
    m_initialised.store(true);
}

void MenuAvatarScene::makeCameras() {
    // The paths must be in place before loadCameras; index 0 is the camera the view starts with.
    m_cameraPaths[0] = "Database/Stage/BGMenu/Cam_All.cam";
    m_cameraPaths[1] = "Database/Stage/BGMenu/Cam_Top.cam";
    m_cameraPaths[3] = "Database/Stage/BGMenu/Cam_Face.cam";
    m_cameraPaths[2] = "Database/Stage/BGMenu/Cam_top_bling.cam";
    loadCameras();
}

void MenuAvatarScene::makeBackground() { attachSceneBackground(*this, k_backgroundPath); }
