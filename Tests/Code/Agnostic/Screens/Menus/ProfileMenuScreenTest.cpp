// The profile menu on the pack's folders 7, 9, 11 and 20 under the screen harness, with a test
// subclass: the new-profile wizard, the name field's rules, the keyboard driven by pointer
// events, New and Delete by used slots, recorded picks with their badges, and the re-arm that
// ignores a second pick until the first one's scene changes are applied.
#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Catalogue/ProfileMenuObjects.h"
#include "Graph/FImageWidget.h"
#include "Modules/Core/FApplicationService.h"
#include "Support/Engine/ProfileMenuTesting.h"
#include "Support/Engine/ScreenHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace pm = layouts::profilemenu;
using profilemenutest::TestProfileMenu;

constexpr std::int32_t k_screenId = 5;

class ProfileMenu : public testing::Test {
protected:
    ProfileMenu() : m_screens(k_screenId), m_harness(std::make_unique<screenharness::ScreenHarness>(m_screens)) {
        m_harness->request(k_screenId);
        // Input reaches a screen after its two settle turns.
        m_harness->step();
        m_harness->step();
    }

    TestProfileMenu& menu() { return *m_screens.built; }
    screenharness::ScreenHarness& harness() { return *m_harness; }
    ProfileManager& profiles() {
        return dynamic_cast<GMRApplication&>(m_harness->application()).gameModel().userData().profileManager();
    }

    void click(const FSceneObject2D& object) { m_harness->click(object); }
    void key(std::uint16_t code) {
        m_harness->keyDown(code);
        m_harness->keyUp(code);
        m_harness->step();
    }
    void setMode(std::int32_t mode) {
        menu().setMode(mode);
        m_harness->step();
    }
    void next() { click(*menu().button(pm::k_nextButton)); }
    void back() { click(*menu().button(pm::k_backButton)); }
    void typeOnKeyboard(const std::string& letters) {
        for (char c : letters) {
            const std::int32_t k = c == ' '   ? KeyboardWidget::k_spaceKey
                                   : c == '<' ? KeyboardWidget::k_backspaceKey
                                              : c - 'A';
            click(*menu().keyboard()->keys()[static_cast<std::size_t>(k)]->button());
        }
    }
    std::string field() { return menu().nameField()->editedText().toUtf8(); }
    std::string captionText() {
        const FSharedPtr<FString> text = menu().caption()->getText();
        return text ? text->toUtf8() : std::string();
    }
    std::string text(std::int32_t id) {
        const FSharedPtr<FString> words = interactive::textOf(layouts::screenFolders().findById(id));
        return words ? words->toUtf8() : std::string();
    }
    bool visible(std::int32_t keyedIndex) { return menu().keyedObject(keyedIndex)->isVisible(); }
    bool enabled(std::int32_t keyedIndex) { return menu().button(keyedIndex)->isEnabled(); }
    const MenuEntryPanel& entry(std::size_t i) { return *menu().list()->entries()[i]; }

private:
    profilemenutest::ProfileMenuScreens m_screens;
    std::unique_ptr<screenharness::ScreenHarness> m_harness;
};

TEST_F(ProfileMenu, TheWizardWalksLookAttitudeNameAndFinishAndAFalseFinishKeepsTheNameStep) {
    ASSERT_NE(menu().keyboard(), nullptr);
    setMode(ProfileMenuScreen::k_modeNewProfile);
    EXPECT_EQ(menu().step(), ProfileMenuScreen::k_stepLook);
    EXPECT_EQ(captionText(), text(pm::k_textLookStep));
    EXPECT_TRUE(visible(pm::k_list));
    EXPECT_FALSE(visible(pm::k_keyboard));
    EXPECT_FALSE(enabled(pm::k_backButton));

    // A look: the picked entry's button is disabled and the hook hears of it.
    harness().run(400);
    click(*entry(4).button());
    EXPECT_EQ(menu().looks, (std::vector<std::int32_t>{4}));
    EXPECT_FALSE(entry(4).button()->isEnabled());

    next();
    EXPECT_EQ(menu().step(), ProfileMenuScreen::k_stepAttitude);
    EXPECT_EQ(captionText(), text(pm::k_textAttitudeStep));
    EXPECT_TRUE(visible(pm::k_attitudePanel));
    EXPECT_FALSE(visible(pm::k_list));
    EXPECT_TRUE(enabled(pm::k_backButton));
    click(*menu().button(pm::k_firstAttitudeButton + 2));
    EXPECT_EQ(menu().attitudes, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(menu().chosenAttitude(), 2);
    EXPECT_FALSE(enabled(pm::k_firstAttitudeButton + 2));

    // Back to the look forgets the attitude; forward again.
    back();
    EXPECT_EQ(menu().step(), ProfileMenuScreen::k_stepLook);
    EXPECT_EQ(menu().chosenAttitude(), -1);
    EXPECT_TRUE(enabled(pm::k_firstAttitudeButton + 2));
    next();
    click(*menu().button(pm::k_firstAttitudeButton + 1));
    next();
    EXPECT_EQ(menu().step(), ProfileMenuScreen::k_stepName);
    EXPECT_EQ(captionText(), text(pm::k_textNameStep));
    EXPECT_TRUE(visible(pm::k_keyboard));
    EXPECT_FALSE(visible(pm::k_attitudePanel));
    EXPECT_EQ(menu().button(pm::k_nextButton)->caption()->toUtf8(), text(pm::k_textCreate));

    // Finish refused: the name step stays, with the keyboard shown.
    next();
    EXPECT_EQ(menu().finishes, 1);
    EXPECT_EQ(menu().step(), ProfileMenuScreen::k_stepName);
    EXPECT_EQ(captionText(), text(pm::k_textNameStep));
    EXPECT_TRUE(visible(pm::k_keyboard));
    EXPECT_EQ(menu().chosenAttitude(), -1);

    // Enter in the name field is Next at the name step; an accepted finish ends the wizard.
    menu().finishAnswer = true;
    typeOnKeyboard("AB");
    key(FTextEntryWidget::k_keyEnter);
    EXPECT_EQ(menu().finishes, 2);
    EXPECT_EQ(menu().step(), ProfileMenuScreen::k_stepFinish);
}

// An attitude chosen and then the wizard left (the main menu's Back to the menu, Profiles or Edit
// look change the mode): the next visit starts with no attitude chosen and every button enabled
// (the one chosen stayed disabled, so that it could not be chosen again).
TEST_F(ProfileMenu, AnAttitudeChosenIsForgottenWhenTheModeChanges) {
    setMode(ProfileMenuScreen::k_modeNewProfile);
    next();
    click(*menu().button(pm::k_firstAttitudeButton + 1));
    ASSERT_FALSE(enabled(pm::k_firstAttitudeButton + 1));
    for (const std::int32_t left : {ProfileMenuScreen::k_modeProfiles, ProfileMenuScreen::k_modeEditor}) {
        setMode(left);
        setMode(ProfileMenuScreen::k_modeNewProfile);
        next();
        EXPECT_EQ(menu().chosenAttitude(), -1) << left;
        EXPECT_TRUE(enabled(pm::k_firstAttitudeButton + 1)) << left;
        harness().runJobs();
        click(*menu().button(pm::k_firstAttitudeButton + 1));
        EXPECT_EQ(menu().chosenAttitude(), 1) << left;
    }
}

TEST_F(ProfileMenu, TheNameFieldUpperCasesRefusesALeadingSpaceAndStopsAtEightCharacters) {
    setMode(ProfileMenuScreen::k_modeNewProfile);
    next();
    next();
    FTextEntryWidget& name = *menu().nameField();
    ASSERT_TRUE(name.hasFocus());
    key(u' ');
    EXPECT_EQ(field(), "");
    key(u'a');
    EXPECT_EQ(field(), "A");
    for (char16_t c : u"b cdefghij") key(c);
    EXPECT_EQ(field(), "AB CDEFG");
    EXPECT_EQ(static_cast<std::int32_t>(field().size()), KeyboardWidget::k_nameLength);
}

TEST_F(ProfileMenu, TheKeyboardTypesCapitalsThroughPointerEvents) {
    setMode(ProfileMenuScreen::k_modeNewProfile);
    next();
    next();
    KeyboardWidget& keyboard = *menu().keyboard();
    ASSERT_EQ(keyboard.keys().size(), static_cast<std::size_t>(KeyboardWidget::k_keyCount));
    // The first press discards what the field held; a space never starts a name.
    menu().nameField()->setText(makeSharedPtr<FString>(FString::fromUtf8("OLD")));
    menu().button(pm::k_nextButton)->setEnabledOnOwnerThread(false);
    harness().step();
    typeOnKeyboard(" ");
    EXPECT_EQ(field(), "");
    EXPECT_EQ(menu().nameField()->caret(), 0);
    EXPECT_TRUE(enabled(pm::k_nextButton));
    typeOnKeyboard("GLINT<");
    EXPECT_EQ(field(), "GLIN");
    typeOnKeyboard(" MOORXYZ");
    EXPECT_EQ(field(), "GLIN MOO");
    EXPECT_EQ(menu().nameField()->caret(), 8);
    typeOnKeyboard("<<<<<<<<<");
    EXPECT_EQ(field(), "");

    // A second build keeps the 28 keys, each typing its own letter.
    menu().buildMenu();
    harness().step();
    EXPECT_EQ(keyboard.keys().size(), static_cast<std::size_t>(KeyboardWidget::k_keyCount));
    typeOnKeyboard("QZ");
    EXPECT_EQ(field(), "QZ");

    // A hovered key grows and comes to the front; leaving it shrinks it back.
    const KeyboardKey& key = *keyboard.keys()[6];
    harness().pointerMove(0, screenharness::centreOf(*key.button()));
    harness().run(300);
    EXPECT_TRUE(key.isGrown());
    EXPECT_NEAR(key.getScale().x, KeyboardKey::k_hoverScale, 1e-3);
    EXPECT_EQ(keyboard.getChildAt(static_cast<std::int32_t>(keyboard.childCount()) - 1).get(), &key);
    harness().pointerMove(0, {5, 5});
    harness().run(300);
    EXPECT_FALSE(key.isGrown());
    EXPECT_EQ(key.getScale().x, 1.0f);
}

TEST_F(ProfileMenu, TheLookEditorsTabsChooseACategoryTheNameTabItsOwnHandlerAndModeThreeKeepsItsFrames) {
    auto framesShow = [&](const FImageRef& image) {
        for (const FImageWidgetRef& frame : menu().list()->cellFrames())
            if (frame->image().get() != image.get()) return false;
        return true;
    };
    auto tabsEnabled = [&] {
        std::vector<bool> enabledTabs;
        for (std::int32_t t = 0; t < pm::k_editorTabCount; ++t)
            enabledTabs.push_back(enabled(pm::k_firstEditorTab + t));
        return enabledTabs;
    };
    setMode(ProfileMenuScreen::k_modeEditor);
    EXPECT_EQ(captionText(), text(pm::k_textEditor));
    EXPECT_TRUE(visible(pm::k_editorPanel));
    EXPECT_EQ(tabsEnabled(), (std::vector<bool>{false, true, true, true, true, true}));
    ASSERT_TRUE(menu().menuCategoryFrame(0));
    EXPECT_TRUE(framesShow(menu().menuCategoryFrame(0)));
    click(*menu().button(pm::k_firstEditorTab + 2));
    EXPECT_EQ(menu().step(), 2);
    EXPECT_EQ(tabsEnabled(), (std::vector<bool>{true, true, false, true, true, true}));
    EXPECT_TRUE(framesShow(menu().menuCategoryFrame(2)));
    harness().run(400);
    // A pick on any category tab reaches the hook, which reads the tab from the step (the picks
    // of tabs 1 to 4 once went nowhere: only hairstyles could be changed).
    menu().pickEntry(1);
    harness().runJobs();
    EXPECT_EQ(menu().items, (std::vector<std::int32_t>{1}));

    // The name tab: picks go to its own hook; Enter under the editor's caption confirms the name.
    click(*menu().button(pm::k_firstEditorTab + ProfileMenuScreen::k_nameTab));
    EXPECT_EQ(menu().step(), ProfileMenuScreen::k_nameTab);
    menu().pickNameTabEntry(4);
    harness().runJobs();
    EXPECT_EQ(menu().nameTabPicks, (std::vector<std::int32_t>{4}));
    // As the main menu's code entry shows them: the keyboard with its name field, and Enter.
    menu().keyboard()->setVisibleOnOwnerThread(true);
    menu().nameField()->setVisibleOnOwnerThread(true);
    menu().button(pm::k_nameConfirmButton)->setVisibleOnOwnerThread(true);
    harness().step();
    ASSERT_TRUE(menu().nameField()->hasFocus());
    key(FTextEntryWidget::k_keyEnter);
    EXPECT_FALSE(visible(pm::k_keyboard));
    EXPECT_FALSE(visible(pm::k_nameField));
    EXPECT_FALSE(visible(pm::k_nameConfirmButton));

    // Leaving the editor shows category 0, and mode 3 keeps those frames.
    setMode(ProfileMenuScreen::k_modePlayers);
    EXPECT_EQ(menu().previousMode(), ProfileMenuScreen::k_modeEditor);
    EXPECT_TRUE(framesShow(menu().menuCategoryFrame(0)));
    setMode(ProfileMenuScreen::k_modeProfiles);
    EXPECT_TRUE(framesShow(menu().menuCellFrameTemplate()->image()));
}

TEST_F(ProfileMenu, ModesTwoAndThreeEnableNewAndDeleteByUsedSlots) {
    struct Case {
        int used;
        bool newEnabled, deleteEnabled;
    };
    int made = 0;
    for (const Case& c : {Case{1, true, false}, Case{2, true, true}, Case{11, true, true}, Case{12, false, true}}) {
        while (made < c.used) ASSERT_TRUE(profiles().createProfile(FString::fromUtf8("P" + std::to_string(made++))));
        setMode(ProfileMenuScreen::k_modeProfiles);
        EXPECT_EQ(captionText(), text(pm::k_textLookStep));
        EXPECT_FALSE(visible(pm::k_nameField)) << "no keyboard, no name field";
        EXPECT_TRUE(visible(pm::k_newButton)) << c.used;
        EXPECT_EQ(enabled(pm::k_newButton), c.newEnabled) << c.used;
        EXPECT_EQ(enabled(pm::k_deleteButton), c.deleteEnabled) << c.used;
        EXPECT_FALSE(visible(pm::k_secondTabButton));
        EXPECT_FALSE(enabled(pm::k_firstTabButton));
    }
    setMode(ProfileMenuScreen::k_modePlayers);
    EXPECT_EQ(captionText(), text(pm::k_textPlayerChoice));
    EXPECT_EQ(menu().step(), 1);
    EXPECT_FALSE(visible(pm::k_newButton));
    EXPECT_FALSE(visible(pm::k_deleteButton));
    EXPECT_TRUE(visible(pm::k_secondTabButton));
    EXPECT_TRUE(visible(pm::k_playerTabPanel));
    EXPECT_TRUE(enabled(pm::k_firstTabButton));
    EXPECT_FALSE(enabled(pm::k_secondTabButton));
}

TEST_F(ProfileMenu, RecordedPicksShowBadgesOnTheirTabAndFirstFreeEntryAnswersMinusOneWhenAllAreTaken) {
    setMode(ProfileMenuScreen::k_modePlayers);
    EXPECT_EQ(menu().firstFreeEntry(), 0);
    menu().record(1, 0);
    menu().record(1, 2);
    menu().record(0, 1);
    menu().highlightRecordedEntries();
    harness().step();
    EXPECT_EQ(menu().firstFreeEntry(), 1);
    for (std::size_t i : {0u, 2u}) {
        EXPECT_TRUE(entry(i).badge()->isVisible()) << i;
        EXPECT_FALSE(entry(i).button()->isVisible()) << i;
        EXPECT_FALSE(entry(i).button()->isEnabled()) << i;
    }
    EXPECT_FALSE(entry(1).badge()->isVisible());
    EXPECT_TRUE(entry(1).button()->isEnabled());

    // Tab 0 shows only its own pick.
    click(*menu().button(pm::k_firstTabButton));
    EXPECT_EQ(menu().step(), 0);
    EXPECT_TRUE(entry(1).badge()->isVisible());
    EXPECT_FALSE(entry(0).badge()->isVisible());
    EXPECT_EQ(menu().firstFreeEntry(), 0);

    click(*menu().button(pm::k_secondTabButton));
    for (std::int32_t i = 0; i < MenuListWidget::k_entryCount; ++i) menu().record(1, i);
    EXPECT_EQ(menu().firstFreeEntry(), -1);

    menu().reset();
    harness().step();
    EXPECT_TRUE(menu().recordedPicks().empty());
    EXPECT_FALSE(entry(0).badge()->isVisible());
    EXPECT_TRUE(entry(0).button()->isEnabled());
}

TEST_F(ProfileMenu, AQuickSecondPickIsIgnoredUntilTheReArmJobsHaveRun) {
    setMode(ProfileMenuScreen::k_modeProfiles);
    harness().run(400);
    // Both clicks are queued before any job runs: the first one's re-arm jobs queue behind them.
    FInputListener& input = *getService<FInputListener>(FEngine::k_slotInputListener);
    for (std::size_t i : {3u, 5u}) {
        const FPoint at = screenharness::centreOf(*entry(i).button());
        input.pointerMove(0, at);
        input.pointerDown(0, 8, at);
        input.pointerUp(0, 8, at);
    }
    harness().runJobs();
    EXPECT_EQ(menu().profiles, (std::vector<std::int32_t>{3}));
    EXPECT_TRUE(menu().isInputArmed());
    click(*entry(5).button());
    EXPECT_EQ(menu().profiles, (std::vector<std::int32_t>{3, 5}));

    // The same through pickEntry: the second pick before the jobs run does nothing.
    menu().pickEntry(7);
    menu().pickEntry(8);
    EXPECT_FALSE(menu().isInputArmed());
    harness().runJobs();
    EXPECT_TRUE(menu().isInputArmed());
    EXPECT_EQ(menu().profiles, (std::vector<std::int32_t>{3, 5, 7}));
}

}  // namespace
