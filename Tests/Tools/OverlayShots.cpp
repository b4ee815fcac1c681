// Shows the interactive layer's overlays on the title screen, for scripts/screenshots: the real
// engine modules, the game's application object and the content pack run under the screen
// harness, with its stepped clock, but on the display (the window the graphics module opens).
// Each picture is put on screen, announced on stderr ("overlay shot <name> up") and held for a
// moment, so that the script can grab the display.
//
// The title screen offers the player no way to open these yet (the main menu does, later), so
// the program opens them itself, as the game's screens will. Then the profile menu (under a
// small concrete menu of the tests, as the main menu will be) shows the new-profile wizard's
// looks and its name step with the on-screen keyboard, typed on by pointer clicks.
#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Catalogue/ProfileMenuObjects.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Agnostic/Screens/Startup/TitleScreen.h"
#include "Graph/FGraphicsService.h"
#include "Modules/Core/FEngine.h"
#include "Support/Engine/ProfileMenuTesting.h"
#include "Support/Engine/ScreenHarness.h"
#include "Win32/Windows.h"

#include <cstdio>

namespace {

class TitleOnly final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id == k_mainMenuScreen) return profiles.createScreen(id);
        if (id != k_titleScreen) return {};
        title = new startup::TitleScreen;
        return FSharedPtr<FScreenBase>::wrap(title);
    }
    startup::TitleScreen* title = nullptr;
    profilemenutest::ProfileMenuScreens profiles{k_mainMenuScreen};
};

// A click on the object's centre, as the player's pointer would.
void click(screenharness::ScreenHarness& harness, const FSceneObject2D& object) {
    const FPoint at = screenharness::centreOf(object);
    harness.pointerMove(0, at);
    harness.pointerDown(0, 8, at);
    harness.pointerUp(0, 8, at);
    harness.run(60, 20);
}

// Lets the overlay settle, announces it, then keeps drawing it for a moment.
void hold(screenharness::ScreenHarness& harness, const char* name) {
    harness.run(400, 20);
    harness.drawFrame();
    std::fprintf(stderr, "overlay shot %s up\n", name);
    for (int i = 0; i < 20; ++i) {
        harness.drawFrame();
        Sleep(100);
    }
}

}  // namespace

int main() {
    TitleOnly screens;
    screenharness::Options options;
    options.drawEveryStep = true;
    screenharness::ScreenHarness harness(screens, options);
    if (auto* graphics = getService<FGraphicsService>(FEngine::k_slotGraphics)) graphics->showWindow();
    harness.request(k_titleScreen);
    if (!screens.title) {
        std::fprintf(stderr, "overlay shots: the title screen was not made\n");
        return 1;
    }
    startup::TitleScreen& title = *screens.title;
    harness.run(200, 20);

    title.showOptionsPanel();
    hold(harness, "7-options");
    // The credits page in place of the panel, a few seconds into its roll.
    title.optionsPanel()->setVisibleOnOwnerThread(false);
    title.optionsPanel()->start();
    harness.run(6000, 20);
    hold(harness, "8-credits");
    title.optionsPanel()->rewind();
    title.creditsPage()->setVisibleOnOwnerThread(false);

    // The question shown when the saved games cannot be read (a choice with its own captions),
    // over the undecided question that asks for a confirmation.
    title.showStatusMessage(3);
    hold(harness, "9-message");
    title.onKey(MessageQueueScreen::k_keyEnter);
    hold(harness, "10-confirmation");
    title.onKey(MessageQueueScreen::k_keyEnter);

    // The profile menu: the wizard's looks, then its name step with the keyboard.
    harness.request(k_mainMenuScreen);
    profilemenutest::TestProfileMenu* menu = screens.profiles.built;
    if (!menu) {
        std::fprintf(stderr, "overlay shots: the profile menu was not made\n");
        return 1;
    }
    harness.run(100, 20);
    menu->setMode(ProfileMenuScreen::k_modeNewProfile);
    harness.run(800, 20);
    click(harness, *menu->list()->entries()[5]->button());
    hold(harness, "11-profile-looks");
    click(harness, *menu->button(layouts::profilemenu::k_nextButton));
    click(harness, *menu->button(layouts::profilemenu::k_nextButton));
    for (std::int32_t key : {15, 11, 0, 24, 4, 17})  // P L A Y E R
        click(harness, *menu->keyboard()->keys()[static_cast<std::size_t>(key)]->button());
    // The pointer rests on a key, which grows.
    const KeyboardKey& hovered = *menu->keyboard()->keys()[KeyboardWidget::k_spaceKey];
    const FRect r = hovered.button()->getRect();
    harness.pointerMove(0, hovered.getAbsolutePosition() + FPoint{r.width() / 2, r.height() / 2});
    hold(harness, "12-profile-keyboard");
    return 0;
}
