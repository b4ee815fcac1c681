// Shows the interactive layer's overlays on the title screen, for scripts/screenshots: the real
// engine modules, the game's application object and the content pack run under the screen
// harness, with its stepped clock, but on the display (the window the graphics module opens).
// Each picture is put on screen, announced on stderr ("overlay shot <name> up") and held for a
// moment, so that the script can grab the display.
//
// The title screen offers the player no way to open these yet (the main menu does, later), so
// the program opens them itself, as the game's screens will.
#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Screens/Startup/StartupScreen.h"
#include "Agnostic/Screens/Startup/TitleScreen.h"
#include "Graph/FGraphicsService.h"
#include "Modules/Core/FEngine.h"
#include "Support/Engine/ScreenHarness.h"
#include "Win32/Windows.h"

#include <cstdio>

namespace {

class TitleOnly final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id != k_titleScreen) return {};
        title = new startup::TitleScreen;
        return FSharedPtr<FScreenBase>::wrap(title);
    }
    startup::TitleScreen* title = nullptr;
};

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
    return 0;
}
