// The show's 3D stage as the widget factory makes it, over the pack's stage, bodies and kits
// served from memory, on a small device. The test thread plays the application thread; frame()
// plays the drawing thread (the queued calls run, the view updates).
#include "Agnostic/Application/WidgetFactory.h"
#include "Code/Agnostic/Avatars/SceneViewTesting.h"
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Agnostic/Screens/Show/StageSceneAdapter.h"
#include "Graph/FSceneGroup2D.h"
#include "Modules/Core/FEngine.h"
#include "Stage/AGAvatar.h"
#include "Stage/AGBackground.h"
#include "Stage/AGCamera.h"
#include "Stage/AGMaterial.h"
#include "Stage/AGModel.h"
#include "Stage/AGScene.h"
#include "Stage/AGSkin.h"
#include "Stage/AGTexture.h"
#include "Writers/PlaceholderStage.h"

#include <gtest/gtest.h>

namespace {

TEST(StageSceneTexts, CountersFillTheirSixCells) {
    struct Case {
        std::int32_t value;
        const char* spin;
        const char* cash;
    };
    const Case cases[] = {
        {7, "_____7", "____$7"},        {0, "_____0", "____$0"},     {-1, "______", "_____$"},
        {500, "___500", "__$500"},      {12345, "_12345", "$12345"}, {123456, "123456", "123456"},
        {1234567, "1234567", "999999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StageScene::spinCounterText(c.value), c.spin) << c.value;
        EXPECT_EQ(StageScene::cashCounterText(c.value), c.cash) << c.value;
    }
    EXPECT_EQ(StageScene::counterModel(9), "database/stage/gamestage/stage_counter_03_display_bottom_02.mdl");
    EXPECT_EQ(StageScene::counterModel(0), "database/stage/gamestage/stage_counter_01_display_cash_01.mdl");
}

TEST(StageSceneTexts, APressPlaysTheKitsOwnButtonMovement) {
    EXPECT_EQ(StageScene::pressAnimationName("Database/animation/Kit/male/Kit_GMR_ChM_AtP0000.xml", 0, false),
              "database/stage/gamestage/anmbutton/GMR_ChM_AtP0000_01_questions.anm");
    EXPECT_EQ(StageScene::pressAnimationName("Kit_GMR_ChF_AtN0000.xml", 2, true),
              "database/stage/gamestage/anmbutton/GMR_ChF_AtN0000_03_board.anm");
    EXPECT_EQ(StageScene::pressAnimationName("NULL", 1, true), "");
    EXPECT_EQ(StageScene::pressAnimationName("", 1, true), "");
}

class StageSceneView : public sceneviewtest::SceneViewTest<StageScene> {
protected:
    static constexpr int k_width = 200, k_height = 150;

    void SetUp() override {
        buildView(WidgetFactory::k_stageScene, placeholderstage::stageFiles(), k_width, k_height, 5);
        if (HasFatalFailure()) return;
        frame(0);
    }

    AGModel* model(const std::string& name) const { return m_view->m_background->findModel(hashAGName(name)); }
    // The tiles a counter shows, one character a cell.
    std::string counter(std::int32_t number) const { return m_view->counterShown(number); }
    const AGModelAnimation* lightAnimation(std::int32_t seat, std::int32_t light) const {
        return model(StageScene::lightModel(seat, light))->m_animation;
    }
};

TEST_F(StageSceneView, LoadsThirteenCamerasTheSetAndBlankCountersOnce) {
    EXPECT_TRUE(m_view->m_initialised.load());
    EXPECT_EQ(m_view->m_cameraCount, StageScene::k_cameras);
    ASSERT_EQ(m_view->m_cameras.size(), 13u);
    for (AGCamera* camera : m_view->m_cameras) {
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->m_width, static_cast<float>(k_width));
    }
    EXPECT_EQ(m_view->m_cameraPaths[9], "database/stage/gamestage/cam_zoomout_p_02.cam");
    EXPECT_EQ(m_view->m_endCallbacks.size(), 13u);
    EXPECT_EQ(AGResourceManager::instance()->directory(), nullptr) << "the archive is detached after the load";
    AGScene* scene = m_view->m_scene;
    m_view->createRenderObject();
    EXPECT_EQ(m_view->m_scene, scene) << "a second set-up does nothing";
    // It keeps the older 3D back end's view object on its rectangle, as every scene view does.
    ASSERT_NE(m_view->renderObject(), nullptr);
    EXPECT_EQ(m_view->renderObject()->getRect(), m_view->m_viewRect);
    EXPECT_TRUE(m_view->renderObject()->ignoresInput());
    EXPECT_EQ(scene->m_models.size(), m_view->m_background->m_models.size());
    EXPECT_EQ(m_view->m_background->m_controller.m_mode, AGController::k_playOnce);
    for (std::int32_t c = 0; c < 12; ++c) EXPECT_EQ(counter(c), "______") << c;
    EXPECT_EQ(m_view->boardMode(), 0);
    EXPECT_TRUE(model(StageScene::k_questionDisplays)->isVisible());
    EXPECT_FALSE(model(StageScene::k_boardDisplays)->isVisible());
    // The crowd has its own looping clock; the stage's clock is group 8.
    ASSERT_EQ(m_view->group(StageScene::k_crowd).m_controllers.size(), 1u);
    EXPECT_EQ(model("database/stage/gamestage/crowd_01.mdl")->m_controller,
              m_view->group(StageScene::k_crowd).m_controllers.front());
    EXPECT_EQ(m_view->group(StageScene::k_sceneBackground).m_controllers.front(), &m_view->m_background->m_controller);
}

TEST_F(StageSceneView, CountersShowSpinsAndMoneyAndTheQuestionDisplaysBlankTheBoardCounters) {
    m_view->setSpinCounter(1, 7);
    m_view->setCashCounter(4, 500);
    m_view->setSpinCounter(6, 3);
    m_view->setSpinCounter(11, 2);
    m_view->setSpinCounter(12, 5);  // no such counter
    m_view->setCashCounter(-1, 9);
    frame(0);
    EXPECT_EQ(counter(1), "_____7");
    EXPECT_EQ(counter(4), "__$500");
    EXPECT_EQ(counter(6), "_____3");

    m_view->showBoardDisplays();
    frame(0);
    EXPECT_EQ(m_view->boardMode(), 1);
    EXPECT_FALSE(model(StageScene::k_questionDisplays)->isVisible());
    EXPECT_TRUE(model(StageScene::k_boardDisplays)->isVisible());

    m_view->showQuestionDisplays();
    frame(0);
    EXPECT_EQ(m_view->boardMode(), 0);
    EXPECT_TRUE(model(StageScene::k_questionDisplays)->isVisible());
    EXPECT_EQ(counter(6), "______");
    EXPECT_EQ(counter(11), "______");
    EXPECT_EQ(counter(1), "_____7") << "question spins keep their text";
    EXPECT_EQ(counter(4), "__$500");
}

TEST_F(StageSceneView, GrumkinLightsRiseOneByOneAndGoBack) {
    const AGModelAnimation* unlit = lightAnimation(1, 1);
    ASSERT_NE(unlit, nullptr);
    m_view->addGrumkinLights(2, 1);
    frame(0);
    EXPECT_EQ(m_view->litLights(1), 2u);
    EXPECT_NE(lightAnimation(1, 1), unlit);
    EXPECT_NE(lightAnimation(1, 2), unlit);
    EXPECT_EQ(lightAnimation(1, 3), lightAnimation(0, 1)) << "the rest";
    m_view->removeGrumkinLight(1);
    frame(0);
    EXPECT_EQ(m_view->litLights(1), 1u);
    EXPECT_NE(lightAnimation(1, 1), unlit);
    EXPECT_EQ(lightAnimation(1, 2), unlit);

    m_view->removeGrumkinLight(2);  // none lit: nothing
    EXPECT_EQ(m_view->litLights(2), 0u);
    m_view->addGrumkinLights(5, 0);  // the fifth is counted only
    EXPECT_EQ(m_view->litLights(0), 5u);
    m_view->removeGrumkinLight(0);
    EXPECT_EQ(m_view->litLights(0), 5u) << "no fifth light to turn off";
    m_view->resetGrumkinLights(0);
    frame(0);
    EXPECT_EQ(m_view->litLights(0), 0u);
    for (std::int32_t light = 1; light <= 4; ++light) EXPECT_EQ(lightAnimation(0, light), unlit) << light;
}

TEST_F(StageSceneView, APressMovesTheButtonWithTheKitAndASecondPressFinishesTheFirst) {
    AvatarVisualRecord atN = AvatarPreset::Girl1;
    atN.m_animationKit = u"Database/animation/Kit/female/Kit_GMR_ChF_AtN0000.xml";
    m_view->createAvatarInSlot(2, atN);
    m_view->createAvatarInSlot(0, AvatarPreset::Guy1);
    m_view->showBoardDisplays();
    const AGResource* idle = AGResourceManager::instance()->findByPath(
        hashAGName(std::string(StageScene::k_directory) + "stage_counter_03_button_top.anm"));
    ASSERT_NE(idle, nullptr) << "the set plays it";
    const std::int32_t idleUses = idle->m_useCount;
    m_view->pressPodiumButton(2);
    EXPECT_FALSE(m_view->pressPending()) << "the press is carried out on the drawing thread";
    frame(0);
    ASSERT_TRUE(m_view->pressPending());
    EXPECT_EQ(m_view->pendingSeat(), 2);
    EXPECT_EQ(idle->m_useCount, idleUses + 1)
        << "the button's idle movement is taken with the press: its end, in a frame, takes nothing";
    const AGModelAnimation* press = m_view->pressAnimation();
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(press->m_stem, "GMR_ChF_AtN0000_03_board");
    AGModel* button = model(StageScene::buttonModel(2));
    EXPECT_EQ(button->m_animation, press);
    EXPECT_NE(button->m_controller, &m_view->m_background->m_controller);

    // A second press, on another seat, while the first is under way: the first button goes back
    // to its idle movement on the stage's clock before the second goes down.
    m_view->showQuestionDisplays();
    m_view->pressPodiumButton(0);
    frame(17);
    EXPECT_EQ(button->m_controller, &m_view->m_background->m_controller);
    EXPECT_NE(button->m_animation, press);
    ASSERT_TRUE(m_view->pressPending());
    EXPECT_EQ(m_view->pendingSeat(), 0);
    EXPECT_EQ(m_view->pressAnimation()->m_stem, "GMR_ChM_AtP0000_01_questions");

    for (int i = 0; i < 40 && m_view->pressPending(); ++i) frame(50);
    EXPECT_FALSE(m_view->pressPending()) << "the press plays once and ends";
    EXPECT_EQ(model(StageScene::buttonModel(0))->m_controller, &m_view->m_background->m_controller);

    // A seat without a figure has no movement to press with.
    m_view->pressPodiumButton(1);
    frame(0);
    EXPECT_FALSE(m_view->pressPending());
}

// The face-off views of the last spin hide the stage: its crowd moves on meanwhile and a press
// made then ends in time with its contestant, not when the stage comes back.
TEST_F(StageSceneView, TheCrowdAndAPressGoOnWhileTheViewIsHidden) {
    m_view->createAvatarInSlot(0, AvatarPreset::Guy1);
    m_view->setVisible(false);
    const AGController* crowd = m_view->group(StageScene::k_crowd).m_controllers.front();
    const float before = crowd->m_time;
    m_view->pressPodiumButton(0);
    frame(0);
    ASSERT_TRUE(m_view->pressPending());
    for (int i = 0; i < 40 && m_view->pressPending(); ++i) frame(50);
    EXPECT_FALSE(m_view->pressPending());
    EXPECT_NE(crowd->m_time, before);
}

TEST_F(StageSceneView, FiguresStandAtTheirPodiumsAndACameraReportsItsEndOnce) {
    m_view->createAvatarInSlot(1, AvatarPreset::Guy2);
    frame(17);
    AGAvatar* figure = m_view->avatar(1);
    ASSERT_NE(figure, nullptr);
    const AGMatrix& place = model("database/stage/gamestage/avatar_02_position.mdl")->m_local;
    EXPECT_EQ(figure->m_world.m[3][0], place.m[3][0]);
    EXPECT_EQ(figure->m_world.m[3][2], place.m[3][2]);

    int ends = 0;
    std::unique_ptr<SceneView::EndCallback, void (*)(const SceneView::EndCallback*)> callback(
        makeFunctionDelegate(&ends, &StageSceneView::count), &freeDelegate<void()>);
    m_view->m_currentCamera.store(9);
    m_view->m_scene->setCameraOnOwnerThread(m_view->m_cameras[9]);
    m_view->setCameraEndCallback(callback.get());
    m_view->playCameraMove();
    for (int i = 0; i < 60; ++i) frame(100);
    EXPECT_EQ(ends, 1);
}

// A camera's move ends in the frame its time runs out, whatever the frames, and its end callback
// runs in that frame (it once waited for the next one). An end in the frame the show switches to
// another camera is seen all the same, so that the camera's next move plays out before its end
// is reported: with that end missed, a frame drawn before the new move's rewind was taken (the
// show's calls wait for the drain) reported the new move ended at once.
TEST_F(StageSceneView, ACameraMoveEndsInItsOwnFrameAndASwitchInThatFrameHidesNoEnd) {
    int ends = 0, nextEnds = 0;
    std::unique_ptr<SceneView::EndCallback, void (*)(const SceneView::EndCallback*)> end(
        makeFunctionDelegate(&ends, &StageSceneView::count), &freeDelegate<void()>);
    std::unique_ptr<SceneView::EndCallback, void (*)(const SceneView::EndCallback*)> nextEnd(
        makeFunctionDelegate(&nextEnds, &StageSceneView::count), &freeDelegate<void()>);
    const AGController& move = m_view->m_cameras[9]->m_controller;
    const std::uint32_t steps[] = {7, 180, 33, 95, 250, 16, 120, 61};
    m_view->flyToCamera(9);
    m_view->setCameraEndCallback(end.get());
    std::uint32_t flown = 0, last = 0;
    for (std::size_t i = 0; ends == 0 && flown < 60000; ++i) {
        last = steps[i % std::size(steps)];
        frame(last);
        flown += last;
    }
    ASSERT_EQ(ends, 1);
    EXPECT_GE(static_cast<float>(flown), move.m_endTime);
    EXPECT_LT(static_cast<float>(flown - last), move.m_endTime) << "the end came a frame late";

    // The same move again; the show cuts to camera 7 just after the frame in which it ends.
    m_view->flyToCamera(9);
    frame(0);
    for (std::size_t i = 0; move.m_state != AGController::k_ended; ++i) frame(steps[i % std::size(steps)]);
    m_view->cutToCamera(ShowStage::k_wideCamera);
    frame(50);
    EXPECT_EQ(ends, 2);
    // Camera 9 flies once more, with another end step; the drawing thread's next frame comes before
    // the drain that rewinds it.
    m_view->flyToCamera(9);
    m_view->setCameraEndCallback(nextEnd.get());
    {
        FThreadCallQueue::OwnerScope drawing(m_queue);
        m_view->update(static_cast<std::int32_t>(m_now += 16), 16);
    }
    EXPECT_EQ(nextEnds, 0) << "the new move was taken for ended";
    EXPECT_TRUE(m_view->cameraEndAwaited());
    for (std::size_t i = 0; nextEnds == 0 && i < 1000; ++i) frame(steps[i % std::size(steps)]);
    EXPECT_EQ(nextEnds, 1);
}

// The game screen's stage: the show's operations reach the scene (counter number first), the
// cameras fly, cut and hold, and the figures go into the seats' slots.
TEST_F(StageSceneView, TheShowsStageReachesTheSceneItsCamerasAndItsSlots) {
    GMRGameModel game(nullptr);
    EXPECT_EQ(StageSceneAdapter::over(FSceneObject2DRef::wrap(new FSceneGroup2D), game), nullptr);
    const std::unique_ptr<StageSceneAdapter> adapter = StageSceneAdapter::over(m_widget, game);
    ASSERT_TRUE(adapter);
    ShowStage& stage = *adapter;

    stage.podiums().setSpinCounter(5, 7);
    stage.podiums().setCashCounter(0, 500);
    stage.podiums().setSpinCounter(12, 1);  // no such counter
    ASSERT_NE(stage.avatarView(), nullptr);
    EXPECT_NE(stage.avatarView()->createAvatarInSlot(1, AvatarPreset::Guy2), nullptr);
    frame(0);
    EXPECT_EQ(counter(5), "_____7");
    EXPECT_EQ(counter(0), "__$500");
    EXPECT_NE(m_view->avatar(1), nullptr);

    // Groups outside 0-8 are ignored; a mode reaches every controller of the group.
    stage.restartGroup(9);
    stage.setGroupMode(-1, AGController::k_loop);
    stage.setGroupMode(StageScene::k_glowSeat1, AGController::k_hold);
    frame(0);
    for (const AGController* controller : m_view->group(StageScene::k_glowSeat1).m_controllers)
        EXPECT_EQ(controller->m_mode, AGController::k_hold);

    // A fly plays the move once and reports its end once; a cut holds the last frame.
    int ends = 0;
    std::unique_ptr<FDelegate<void()>, void (*)(const FDelegate<void()>*)> end(
        makeFunctionDelegate(&ends, &StageSceneView::count), &freeDelegate<void()>);
    stage.playCameraOnce(9);
    adapter->setCameraEndHandler(makeSharedDelegate(end.get()));
    frame(0);
    EXPECT_EQ(m_view->m_currentCamera.load(), 9);
    EXPECT_EQ(m_view->m_scene->m_camera, m_view->m_cameras[9]);
    EXPECT_EQ(m_view->m_cameras[9]->m_controller.m_mode, AGController::k_playOnce);
    for (int i = 0; i < 60; ++i) frame(100);
    EXPECT_EQ(ends, 1);

    stage.finishCameraMove(ShowStage::k_wideCamera);
    frame(0);
    EXPECT_EQ(m_view->m_scene->m_camera, m_view->m_cameras[7]);
    EXPECT_EQ(m_view->m_cameras[7]->m_controller.m_mode, AGController::k_hold);
    EXPECT_TRUE(m_view->m_cameraAtEnd.load());
    adapter->holdCameraAtStart(2);
    frame(0);
    EXPECT_EQ(m_view->m_scene->m_camera, m_view->m_cameras[2]);
    EXPECT_EQ(m_view->m_cameras[2]->m_controller.m_mode, AGController::k_hold);
    EXPECT_EQ(m_view->m_cameras[2]->m_controller.m_currentFrame, 0.0f);
    EXPECT_TRUE(m_view->m_cameraAtEnd.load());
    stage.playCameraOnce(13);  // no such camera: the current one stays
    stage.finishCameraMove(-1);
    EXPECT_EQ(m_view->m_currentCamera.load(), 2);
}

}  // namespace
