// The menu's avatar preview on a live screen of the real engine and pack, under the screen
// harness: the application thread makes a figure in the view, and the frames that follow dress
// it, show it and play its kit.
#include "Agnostic/Model/AvatarPreset.h"
#include "Agnostic/Avatars/GameAvatar.h"
#include "Agnostic/Avatars/MenuAvatarScene.h"
#include "Agnostic/Application/WidgetFactory.h"
#include "Graph/FScreen.h"
#include "Stage/AGScene.h"
#include "Support/Engine/ScreenHarness.h"

#include <gtest/gtest.h>

namespace {

class PlainScreen : public FScreen {
public:
    void reloadScreenFiles(std::int32_t) override {}
};

// Screen 1: a plain screen whose only child is the preview, over the whole window.
class PreviewScreens final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id != 1) return {};
        auto* screen = new PlainScreen;
        screen->setRect({0, 0, 800, 600});
        const FSceneObject2DRef widget = WidgetFactory::create(WidgetFactory::k_menuAvatarScene, screen);
        view = dynamic_cast<MenuAvatarScene*>(widget.get());
        view->setRect({0, 0, 800, 600});
        return FSharedPtr<FScreenBase>::wrap(screen);
    }
    MenuAvatarScene* view = nullptr;
};

TEST(MenuAvatarSceneOnPack, AFigureMadeByGameCodePlaysOnTheScreen) {
    PreviewScreens screens;
    screenharness::ScreenHarness harness(screens);
    harness.request(1);
    harness.step();
    ASSERT_NE(screens.view, nullptr);
    MenuAvatarScene& view = *screens.view;
    view.createRenderObject();
    auto* avatar = dynamic_cast<GameAvatar*>(view.createAvatarInSlot(0, AvatarPreset::Guy2));
    ASSERT_NE(avatar, nullptr);
    harness.run(100);
    ASSERT_EQ(view.m_scene->m_avatars.size(), 1u);
    EXPECT_TRUE(avatar->isVisible());
    EXPECT_EQ(avatar->currentSlot(), GameAvatar::k_menuLoop);
    EXPECT_NE(avatar->m_parts[5], nullptr);
    EXPECT_NE(avatar->m_parts[11], nullptr);
    const float time = avatar->m_controllers[AGAvatar::k_playSlot].m_time;
    harness.run(300);
    EXPECT_NE(avatar->m_controllers[AGAvatar::k_playSlot].m_time, time) << "the kit plays";

    // The figure stands in the middle of the frame, over the backdrop's colour.
    const d3d9testing::Picture picture = harness.picture();
    const std::uint32_t middle = picture.at(400, 300) & 0xFFFFFFu;
    const std::uint32_t corner = picture.at(20, 20) & 0xFFFFFFu;
    EXPECT_NE(middle, corner);
}

}  // namespace
