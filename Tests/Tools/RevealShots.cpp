// Shows the show panel's reveal of a new show on the display, for scripts/menu-shots: the real
// engine modules, the game's screens and application object and the content pack run under the
// screen harness, with its stepped clock, but on the display (the window the graphics module
// opens). A profile comes back from its third show, which opened the fourth, and the menu comes
// up on the show panel; at each step of the reveal the clock stops, the picture is announced on
// stderr ("reveal shot <name> up") and held for a moment, so that the script can grab it.
//
// Only a won show opens a new one, so the program itself reaches the reveal only after playing a
// whole show to its end; here the game model is told so at once.
#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Application/ScreenFactory.h"
#include "Agnostic/Model/GMRPlayerProfile.h"
#include "Agnostic/Model/ProfileManager.h"
#include "Agnostic/Screens/Menus/MainMenuScreen.h"
#include "Graph/FGraphicsService.h"
#include "Modules/Core/FEngine.h"
#include "Support/Engine/ScreenHarness.h"
#include "Win32/Windows.h"

#include <cstdio>

namespace {

using Step = MainMenuScreen::RevealStep;

class Screens final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        FSharedPtr<FScreenBase> screen = m_factory.createScreen(id);
        if (id == k_mainMenuScreen) menu = dynamic_cast<MainMenuScreen*>(screen.get());
        return screen;
    }
    MainMenuScreen* menu = nullptr;

private:
    ScreenFactory m_factory;
};

// Runs the clock until the reveal reaches the step, then `afterMs` more; false when it does not
// come within ten seconds.
bool reach(screenharness::ScreenHarness& harness, const MainMenuScreen& menu, Step step, std::uint32_t afterMs) {
    for (int ms = 0; menu.revealStep() != step; ms += 20) {
        if (ms > 10000) return false;
        harness.step(20);
    }
    harness.run(afterMs, 20);
    return true;
}

// Announces the picture, then keeps drawing it for a moment.
void hold(screenharness::ScreenHarness& harness, const char* name) {
    harness.drawFrame();
    std::fprintf(stderr, "reveal shot %s up\n", name);
    for (int i = 0; i < 20; ++i) {
        harness.drawFrame();
        Sleep(100);
    }
}

}  // namespace

int main() {
    Screens screens;
    screenharness::Options options;
    options.drawEveryStep = true;
    screenharness::ScreenHarness harness(screens, options);
    if (auto* graphics = getService<FGraphicsService>(FEngine::k_slotGraphics)) graphics->showWindow();

    GMRGameModel& model = dynamic_cast<GMRApplication&>(harness.application()).gameModel();
    model.loadUserData();
    ProfileManager& profiles = model.userData().profileManager();
    GMRPlayerProfile* profile = profiles.createProfile(u"ANN") ? profiles.getCurrentProfile() : nullptr;
    if (!profile || model.guests().empty()) {
        std::fprintf(stderr, "reveal shots: no profile could be made\n");
        return 1;
    }
    profile->getAvatarVisual() = model.guests().front();
    profile->getAvatarVisual().m_name = u"ANN";
    for (int i = 0; i < 4; ++i) profile->incrementShowCounter();
    profile->save();
    profiles.save();
    model.m_showAdvanceNotice = true;

    harness.request(k_mainMenuScreen);
    harness.run(100, 20);
    if (!screens.menu || screens.menu->revealStep() != Step::Waiting) {
        std::fprintf(stderr, "reveal shots: the menu did not begin the reveal\n");
        return 1;
    }
    const struct {
        Step step;
        std::uint32_t afterMs;
        const char* name;
    } shots[] = {{Step::Growing, 250, "13-reveal-growing"},      {Step::Sparkling, 400, "14-reveal-sparkle"},
                 {Step::Closing, 250, "15-reveal-drawer"},       {Step::FirstPicture, 1200, "16-reveal-new-show"},
                 {Step::ThirdPicture, 1000, "17-reveal-unlock"}, {Step::LastPicture, 800, "18-reveal-help"}};
    for (const auto& shot : shots) {
        if (!reach(harness, *screens.menu, shot.step, shot.afterMs)) {
            std::fprintf(stderr, "reveal shots: the reveal stopped before %s\n", shot.name);
            return 1;
        }
        hold(harness, shot.name);
    }
    return 0;
}
