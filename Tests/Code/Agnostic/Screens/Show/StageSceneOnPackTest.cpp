// The show's stage on a live screen of the real engine and pack, under the screen harness: the
// application thread seats three figures, writes the counters and lights grumkin lights; the
// frames that follow show them through the audience camera.
#include "Agnostic/Application/WidgetFactory.h"
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Graph/FScreen.h"
#include "Stage/AGScene.h"
#include "Support/Engine/ScreenHarness.h"
#include "Support/GoldenImage.h"

#include <gtest/gtest.h>

namespace {

class PlainScreen : public FScreen {
public:
    void reloadScreenFiles(std::int32_t) override {}
};

constexpr int k_width = 320, k_height = 240;

// Screen 5: a plain screen whose only child is the stage, in the window's top-left corner.
class StageScreens final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id != 5) return {};
        auto* screen = new PlainScreen;
        screen->setRect({0, 0, 800, 600});
        const FSceneObject2DRef widget = WidgetFactory::create(WidgetFactory::k_stageScene, screen);
        view = dynamic_cast<StageScene*>(widget.get());
        view->setRect({0, 0, k_width, k_height});
        return FSharedPtr<FScreenBase>::wrap(screen);
    }
    StageScene* view = nullptr;
};

d3d9testing::Picture topLeft(const d3d9testing::Picture& whole) {
    d3d9testing::Picture part;
    part.width = k_width;
    part.height = k_height;
    for (int y = 0; y < k_height; ++y)
        for (int x = 0; x < k_width; ++x) part.pixels.push_back(whole.at(x, y));
    return part;
}

TEST(StageSceneOnPack, ThreeContestantsStandAtTheirPodiumsWithCountersAndLights) {
    StageScreens screens;
    screenharness::ScreenHarness harness(screens);
    harness.request(5);
    harness.step();
    ASSERT_NE(screens.view, nullptr);
    StageScene& stage = *screens.view;
    stage.createRenderObject();
    ASSERT_TRUE(stage.m_initialised.load());
    const AvatarVisualRecord figures[3] = {AvatarPreset::Guy1, AvatarPreset::Girl1, AvatarPreset::Guy2};
    for (int seat = 0; seat < 3; ++seat) ASSERT_NE(stage.createAvatarInSlot(seat, figures[seat]), nullptr);
    stage.setCashCounter(0, 500);
    stage.setSpinCounter(1, 7);
    stage.setCashCounter(4, 12345);
    stage.setSpinCounter(5, 3);
    stage.setCashCounter(8, 0);
    stage.setSpinCounter(9, 0);
    stage.addGrumkinLights(1, 0);
    stage.addGrumkinLights(3, 2);
    stage.m_currentCamera.store(0);
    stage.m_scene->setCameraOnOwnerThread(stage.m_cameras[0]);
    stage.finishCameraMove();
    harness.run(600);
    EXPECT_EQ(stage.m_scene->m_avatars.size(), 3u);

    // A press on the middle podium while the show runs on.
    stage.pressPodiumButton(1);
    harness.run(100);
    EXPECT_TRUE(stage.pressPending());
    harness.run(1000);
    EXPECT_FALSE(stage.pressPending());

    EXPECT_TRUE(d3d9test::matchesGolden(topLeft(harness.picture()), "Show/stage_three_contestants.png"));
}

}  // namespace
