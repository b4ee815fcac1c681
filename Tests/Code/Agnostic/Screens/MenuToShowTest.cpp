// The player's way from the main menu into a first show, every frame drawn: the menu with the
// profile's figure standing in its preview, Play, the show intro clicked through, the loading
// screen and the game screen's first frames. The menu's 3D view goes with the menu; nothing of it
// may be read afterwards (the sanitizer run of the suite checks every frame of the way).
#include "Code/Agnostic/Screens/Menus/MainMenuTesting.h"
#include "Agnostic/Screens/Show/GameScreen.h"
#include "Stage/AGCamera.h"

#include <gtest/gtest.h>

namespace {

using namespace mainmenutesting;

class MenuToShow : public MainMenu {
protected:
    MenuToShow() : MainMenu(drawn()) {}
    static screenharness::Options drawn() {
        screenharness::Options options;
        options.drawEveryStep = true;
        return options;
    }
};

TEST_F(MenuToShow, TheMenusFigureLeavesNoCameraBehindForTheShow) {
    makeProfile(u"Ann", 0);
    open();
    harness().run(1000);
    ASSERT_NE(menu().previewFigure(), nullptr) << "the profile's figure stands in the preview";
    ASSERT_NE(AGCamera::current(), nullptr) << "the preview's camera has been updated";

    press(mm::k_playButton);
    ASSERT_TRUE(harness().runUntilShown(k_showIntroScreen, 5000));
    harness().run(500);
    // The intro is a 2D screen: the menu, its view and the view's cameras are gone.
    EXPECT_EQ(AGCamera::current(), nullptr) << "a camera of the menu's preview is still the current one";
    harness().pointerDown(0, 8, {400, 300});
    harness().pointerUp(0, 8, {400, 300});
    ASSERT_TRUE(harness().runUntilShown(k_gameScreen, 20000));
    // The game screen's first frames update its stage, whose models read the current camera.
    harness().run(2000);
    EXPECT_EQ(harness().currentId(), k_gameScreen);
}

}  // namespace
