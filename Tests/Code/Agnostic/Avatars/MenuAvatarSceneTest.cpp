#include "Code/Agnostic/Avatars/SceneViewTesting.h"
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Avatars/GameAvatar.h"
#include "Agnostic/Avatars/MenuAvatarScene.h"
#include "Agnostic/Application/WidgetFactory.h"
#include "Modules/Core/FEngine.h"
#include "Stage/AGBackground.h"
#include "Stage/AGCamera.h"
#include "Stage/AGModel.h"
#include "Stage/AGScene.h"
#include "Support/EngineError.h"
#include "Support/GoldenImage.h"
#include "Writers/PlaceholderStage.h"

#include <gtest/gtest.h>

namespace {

// The menu's avatar preview as the factory makes it, over the pack's menu background; each frame
// also draws its scene.
class MenuAvatarSceneTest : public sceneviewtest::SceneViewTest<MenuAvatarScene> {
protected:
    static constexpr int k_width = 160, k_height = 120;

    void SetUp() override {
        buildView(WidgetFactory::k_menuAvatarScene, placeholderstage::menuBackgroundFiles(), k_width, k_height, 3);
    }

    // One frame `ms` after the last: the queued calls run, the view updates, its scene is drawn.
    void frame(std::uint32_t ms) {
        SceneViewTest::frame(ms);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF101018u, 1.0f, 0);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        m_device->BeginScene();
        m_view->m_scene->draw();
        m_device->EndScene();
    }
    void lookThrough(int camera) {
        m_view->m_currentCamera.store(camera);
        m_view->m_scene->setCameraOnOwnerThread(m_view->m_cameras[static_cast<std::size_t>(camera)]);
    }
};

TEST_F(MenuAvatarSceneTest, SetsUpItsFourCamerasAndBackgroundOnce) {
    EXPECT_TRUE(m_view->m_initialised.load());
    EXPECT_EQ(m_view->m_cameraCount, 4);
    EXPECT_EQ(m_view->m_cameraPaths[2], "Database/Stage/BGMenu/Cam_top_bling.cam");
    EXPECT_EQ(m_view->m_cameraPaths[3], "Database/Stage/BGMenu/Cam_Face.cam");
    for (AGCamera* camera : m_view->m_cameras) {
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->m_width, static_cast<float>(k_width));
        EXPECT_EQ(camera->m_viewport[3], static_cast<float>(k_height));
    }
    AGScene* scene = m_view->m_scene;
    m_view->createRenderObject();
    EXPECT_EQ(m_view->m_scene, scene) << "a second set-up does nothing";
    m_queue.drain();
    EXPECT_EQ(scene->m_camera, m_view->m_cameras[0]);
    EXPECT_EQ(scene->m_models.size(), m_view->m_background->m_models.size());
    EXPECT_TRUE(scene->m_models[0]->isVisible());
}

// The first camera's move plays once: its end is reported once, and again after a replay.
TEST_F(MenuAvatarSceneTest, ReportsTheEndOfACameraMoveOnce) {
    int ends = 0;
    std::unique_ptr<SceneView::EndCallback, void (*)(const SceneView::EndCallback*)> callback(
        makeFunctionDelegate(&ends, &MenuAvatarSceneTest::count), &freeDelegate<void()>);
    m_view->setCameraEndCallback(callback.get());
    for (int i = 0; i < 30; ++i) frame(100);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(m_view->m_cameraAtEnd.load());
    m_view->playCameraMove();
    EXPECT_FALSE(m_view->m_cameraAtEnd.load());
    for (int i = 0; i < 30; ++i) frame(100);
    EXPECT_EQ(ends, 2);
    // A paused screen (0 ms frames) leaves the camera where it was.
    m_view->playCameraMove();
    frame(500);
    const float time = m_view->m_cameras[0]->m_controller.m_time;
    for (int i = 0; i < 5; ++i) frame(0);
    EXPECT_EQ(m_view->m_cameras[0]->m_controller.m_time, time);
    m_view->finishCameraMove();
    frame(100);
    EXPECT_EQ(ends, 2) << "a finished move reports no end";
}

// A view whose current camera is none (or out of range) still updates its scene: the camera the
// scene shows moves on; the camera calls that need a current one change nothing.
TEST_F(MenuAvatarSceneTest, AViewWithoutACurrentCameraStillRuns) {
    frame(0);
    AGCamera* shown = m_view->m_scene->m_camera;
    ASSERT_NE(shown, nullptr);
    m_view->m_currentCamera.store(-1);
    m_view->setCameraSpeedOnOwnerThread(2.0f);
    m_view->playCameraMove();
    const float start = shown->m_controller.m_time;
    frame(100);
    frame(100);
    EXPECT_GT(shown->m_controller.m_time, start);
    EXPECT_EQ(shown->m_controller.m_speed, 1.0f);
    m_view->m_currentCamera.store(7);
    const float before = shown->m_controller.m_time;
    frame(100);
    EXPECT_GT(shown->m_controller.m_time, before);
}

// From the application thread a figure is made in a slot, dressed and shown at the next drain;
// the golden frames show it through the four cameras and in a second pose.
TEST_F(MenuAvatarSceneTest, ShowsTheDressedFigureThroughItsFourCameras) {
    AGAvatar* made = m_view->createAvatarInSlot(0, AvatarPreset::Guy2);
    ASSERT_NE(made, nullptr);
    auto* avatar = dynamic_cast<GameAvatar*>(made);
    ASSERT_NE(avatar, nullptr);
    EXPECT_TRUE(m_view->m_scene->m_avatars.empty()) << "joins the scene at the next drain";
    frame(0);
    ASSERT_EQ(m_view->m_scene->m_avatars.size(), 1u);
    EXPECT_TRUE(avatar->isVisible());
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_menuLoop);
    EXPECT_EQ(m_view->m_scene->m_models.size(), m_view->m_background->m_models.size() + 8);

    const char* const goldens[4] = {"Avatars/menu_cam_all.png", "Avatars/menu_cam_top.png",
                                    "Avatars/menu_cam_top_bling.png", "Avatars/menu_cam_face.png"};
    for (int camera = 0; camera < 4; ++camera) {
        lookThrough(camera);
        m_view->finishCameraMove();
        frame(400);
        EXPECT_TRUE(d3d9test::matchesGolden(picture(), goldens[camera])) << camera;
    }
    lookThrough(0);
    m_view->finishCameraMove();
    avatar->playAnimation(GameAvatar::k_winBig, AGController::k_playOnce, false);
    frame(0);
    frame(400);
    EXPECT_TRUE(d3d9test::matchesGolden(picture(), "Avatars/figure_win_big.png"));

    // A new figure in the same slot replaces the old one.
    m_view->createAvatarInSlot(0, AvatarPreset::Girl1);
    frame(100);
    EXPECT_EQ(m_view->m_scene->m_avatars.size(), 1u);
    EXPECT_EQ(m_view->m_scene->m_models.size(), m_view->m_background->m_models.size() + 7);
    EXPECT_TRUE(d3d9test::matchesGolden(picture(), "Avatars/figure_girl_menu.png"));
}

// A figure whose build fails (here its kit file is missing) leaves its slot empty and is deleted
// behind the parts its build had queued: none of them stays in the scene to be drawn.
TEST_F(MenuAvatarSceneTest, AFigureWhoseBuildFailsLeavesNothingInTheScene) {
    AvatarVisualRecord broken = AvatarPreset::Guy2;
    broken.m_animationKit = u"Database/animation/Kit/male/Kit_Missing.xml";
    EXPECT_EQ(testsupport::engineError([&] { m_view->createAvatarInSlot(0, broken); }),
              "System error, File 'Database/animation/Kit/male/Kit_Missing.xml' could not be loaded.");
    frame(0);
    EXPECT_EQ(m_view->avatar(0), nullptr);
    EXPECT_TRUE(m_view->m_scene->m_avatars.empty());
    EXPECT_EQ(m_view->m_scene->m_models.size(), m_view->m_background->m_models.size());
}

}  // namespace
