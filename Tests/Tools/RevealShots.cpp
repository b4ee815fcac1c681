// Shows the show panel's reveal of a new show on the display, for scripts/menu-shots: the real
// engine modules, the game's screens and application object and the content pack run under the
// screen harness, with its stepped clock, but on the display (the window the graphics module
// opens). A profile comes back from its third show, which opened the fourth, and the menu comes
// up on the show panel; at each step of the reveal the clock stops, the picture is announced on
// stderr ("reveal shot <name> up") and held for a moment, so that the script can grab it.
//
// Only a won show opens a new one, so the program itself reaches the reveal only after playing a
// whole show to its end; here the game model is told so at once.
//
// With the argument "players" it shows instead the player choice of a two-player set-up: a look
// picked for the first player, then the profile panel as it slides in again after OK, already
// showing the next player's pick ("players shot <name> up").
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
#include <string>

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

// Announces the picture of `kind` ("reveal" or "players"), then keeps drawing it for a moment.
void holdShot(screenharness::ScreenHarness& harness, const char* kind, const char* name) {
    harness.drawFrame();
    std::fprintf(stderr, "%s shot %s up\n", kind, name);
    for (int i = 0; i < 20; ++i) {
        harness.drawFrame();
        Sleep(100);
    }
}

// The player choice of two players: the third guest look picked, OK, and the panel on its way
// back in, two thirds of its way done.
int playerShots(screenharness::ScreenHarness& harness, MainMenuScreen& menu) {
    menu.onMultiplayer(nullptr);
    harness.run(1200, 20);
    menu.onTwoPlayers(nullptr);
    harness.run(1200, 20);
    if (menu.mode() != ProfileMenuScreen::k_modePlayers) {
        std::fprintf(stderr, "players shots: the player choice did not open\n");
        return 1;
    }
    menu.pickEntry(2);
    harness.run(600, 20);
    holdShot(harness, "players", "19-players-first-pick");
    menu.onConfirmPlayer(nullptr);
    const FSceneGroup2D* panel = menu.panelWidget(MainMenuScreen::Panel::Profile);
    bool parked = false;
    for (int ms = 0; ms <= 2000; ms += 20) {
        harness.step(20);
        const std::int32_t x = -panel->getOffset().x;  // where its content is drawn
        if (x == MainMenuScreen::k_parkedX) parked = true;
        else if (parked && x > MainMenuScreen::k_parkedX / 3) break;
    }
    if (!parked || !menu.isBusy()) {
        std::fprintf(stderr, "players shots: the panel did not slide in again after OK\n");
        return 1;
    }
    holdShot(harness, "players", "20-players-sliding-in");
    harness.run(1200, 20);
    holdShot(harness, "players", "21-players-second-pick");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool players = argc > 1 && std::string(argv[1]) == "players";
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
    model.m_showAdvanceNotice = !players;

    harness.request(k_mainMenuScreen);
    harness.run(100, 20);
    if (players) return screens.menu ? playerShots(harness, *screens.menu) : 1;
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
        holdShot(harness, "reveal", shot.name);
    }
    return 0;
}
