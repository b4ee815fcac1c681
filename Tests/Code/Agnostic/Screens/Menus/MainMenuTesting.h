// The main menu under the screen harness with the game's screen factory, application object and
// pack: the fixture the menu's test files share.
#pragma once

#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Application/ScreenFactory.h"
#include "Agnostic/Catalogue/MainMenuObjects.h"
#include "Agnostic/Catalogue/ProfileMenuObjects.h"
#include "Agnostic/Screens/Menus/MainMenuScreen.h"
#include "Agnostic/Screens/Show/ShowIntroScreen.h"
#include "Graph/FTextEntryWidget.h"
#include "Modules/Core/FEngine.h"
#include "Support/Engine/NullMainLoopService.h"
#include "Support/Engine/ModuleTesting.h"
#include "Support/Engine/ScreenHarness.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace mainmenutesting {

namespace mm = layouts::mainmenu;
namespace pm = layouts::profilemenu;
using Panel = MainMenuScreen::Panel;

// The game's factory; it remembers the screens it built.
class Screens final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        FSharedPtr<FScreenBase> screen = m_factory.createScreen(id);
        built[id] = screen.get();
        return screen;
    }
    std::map<std::int32_t, FScreenBase*> built;

private:
    ScreenFactory m_factory;
};

class MainMenu : public testing::Test {
protected:
    explicit MainMenu(screenharness::Options options = {}) {
        m_harness = std::make_unique<screenharness::ScreenHarness>(m_screens, options);
    }

    screenharness::ScreenHarness& harness() { return *m_harness; }
    GMRGameModel& model() { return dynamic_cast<GMRApplication&>(m_harness->application()).gameModel(); }
    ProfileManager& profiles() { return model().userData().profileManager(); }
    MainMenuScreen& menu() { return *dynamic_cast<MainMenuScreen*>(m_screens.built.at(k_mainMenuScreen)); }
    ShowIntroScreen& intro() { return *dynamic_cast<ShowIntroScreen*>(m_screens.built.at(k_showIntroScreen)); }

    // Shows the menu and lets its two settle turns pass.
    void open() {
        m_harness->request(k_mainMenuScreen);
        m_harness->step();
        m_harness->step();
    }
    // A saved profile whose show counter is `shows`, current.
    void makeProfile(const char16_t* name, std::int32_t shows) {
        model().loadUserData();
        ASSERT_TRUE(profiles().createProfile(name));
        GMRPlayerProfile* profile = profiles().getCurrentProfile();
        ASSERT_NE(profile, nullptr);
        if (!model().guests().empty()) profile->getAvatarVisual() = model().guests().front();
        profile->getAvatarVisual().m_name = name;
        for (std::int32_t i = 0; i < shows; ++i) profile->incrementShowCounter();
        profile->save();
        profiles().save();
    }
    void click(const FSceneObject2D& object) { m_harness->click(object); }
    // How far right of its place a group's content is drawn (its offset scrolls the content).
    static std::int32_t drawnX(const FSceneGroup2D& group) { return -group.getOffset().x; }
    void press(std::int32_t keyedIndex) { click(*menu().menuButton(keyedIndex)); }
    bool quitAsked() {
        auto* loop =
            dynamic_cast<testsupport::NullMainLoopService*>(getService<FMainLoopService>(FEngine::k_slotMainLoop));
        return loop && loop->quitAsked();
    }

    Screens m_screens;
    std::unique_ptr<screenharness::ScreenHarness> m_harness;
};

}  // namespace mainmenutesting
