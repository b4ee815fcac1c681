// Scene views on the application module's screens: the main loop's frames update the screen on
// show while the test thread, the application thread, prepares the next one.
#include "Graph/FScreen.h"
#include "Modules/Application/FApplicationScreens.h"
#include "Stage/AGCamera.h"
#include "Stage/AGModel.h"
#include "Stage/AGScene.h"
#include "Stage/PCEngine.h"
#include "Stage/SceneView.h"
#include "Support/Engine/FApplicationModuleTesting.h"
#include "Support/Latch.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace apptest {
namespace {

// A view set up as its owner does it: a scene looking through its one camera. `m_afterUpdate`
// runs after each of its updates.
class CameraView final : public SceneView {
public:
    CameraView() {
        m_cameraCount = 1;
        m_scene = new AGScene;
        auto* camera = static_cast<AGCamera*>(AGResourceManager::instance()->createCamera().release());
        camera->m_kind = ResourceKind::camera;  // given back as a loaded camera is
        m_cameras = {camera};
        m_endCallbacks = {nullptr};
        m_endFlags = {0};
        m_scene->m_camera = camera;
        m_currentCamera.store(0);
        m_initialised.store(true);
    }
    void update(std::int32_t now, std::int32_t elapsed) override {
        SceneView::update(now, elapsed);
        if (m_afterUpdate) m_afterUpdate();
    }

    std::function<void()> m_afterUpdate;
};

class ViewScreen final : public FScreen {
public:
    ViewScreen() : m_view(new CameraView) { addChild(FSceneObject2DRef::wrap(m_view)); }
    void reloadScreenFiles(std::int32_t) override {}

    CameraView* const m_view;
};

class SceneViewOnScreens : public ApplicationTest {
protected:
    SceneViewOnScreens() {
        m_stage.create(nullptr, nullptr, &m_module.callQueueService());
        m_menu = FSharedPtr<FScreenBase>::wrap(new ViewScreen);
        m_next = FSharedPtr<FScreenBase>::wrap(new ViewScreen);
    }
    ~SceneViewOnScreens() override {
        // The screens go while the stage stands: their views give their 3D objects back through
        // the queue, drained on the main thread.
        m_module.activateScreen({}, FApplicationScreens::k_noScreenId);
        switchIn();
        m_menu.release();
        m_next.release();
        m_mainLoop.runAndWait([this] {
            for (int round = 0; round < 8 && m_module.callQueue().hasPendingCalls(); ++round)
                m_module.callQueue().drain();
        });
        m_stage.shutdown();
    }

    // The flush after the application thread's job: the switch asked for runs on the main thread.
    void switchIn() {
        m_module.afterMessages(0);
        runJobs();
    }
    static CameraView& viewOf(const FSharedPtr<FScreenBase>& screen) {
        return *dynamic_cast<ViewScreen&>(*screen).m_view;
    }
    static AGCamera* appliedCamera() {
        return static_cast<AGCamera*>(PCContextManager::instance()->m_contexts[k_contextCamera]);
    }

    PCEngine m_stage;
    FSharedPtr<FScreenBase> m_menu;  // the main menu with its preview
    FSharedPtr<FScreenBase> m_next;  // the show's stage
};

// The main menu's preview is on show while the show's stage is prepared: the frame under way keeps
// its own camera and its animation time, and the prepared view's scene moves at its first frame.
TEST_F(SceneViewOnScreens, APreparedViewLeavesTheFrameOnShowItsCameraAndTime) {
    m_module.activateScreen(m_menu, 1);
    switchIn();
    ASSERT_EQ(m_module.currentScreenId(), 1);
    m_mainLoop.frame();  // the first frame only notes the time
    m_clock.advance(16);

    CameraView& shown = viewOf(m_menu);
    CameraView& next = viewOf(m_next);
    testsupport::Latch inFrame(1), prepared(1);
    std::uint32_t delta = 0;
    AGCamera* camera = nullptr;
    // Within the frame, once the preview has moved its scene on: the next screen is prepared on
    // the application thread meanwhile, then the frame reads what its scene goes on with.
    shown.m_afterUpdate = [&] {
        inFrame.countDown();
        prepared.wait();
        delta = PCTimerManager::instance()->m_delta;
        camera = appliedCamera();
    };
    std::thread frame([&] { m_mainLoop.frame(); });
    inFrame.wait();
    m_module.activateScreen(m_next, 2);
    prepared.countDown();
    frame.join();
    shown.m_afterUpdate = nullptr;
    EXPECT_EQ(delta, 16u);
    EXPECT_EQ(camera, shown.m_cameras[0]);

    switchIn();
    ASSERT_EQ(m_module.currentScreenId(), 2);
    m_clock.advance(20);
    m_mainLoop.frame();
    EXPECT_EQ(PCTimerManager::instance()->m_delta, 20u);
    EXPECT_EQ(appliedCamera(), next.m_cameras[0]);
}

}  // namespace
}  // namespace apptest
