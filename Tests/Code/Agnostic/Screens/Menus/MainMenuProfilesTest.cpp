// The main menu's profile paths as a player walks them, on the game's screens and pack under the
// screen harness: new profiles with the proposed or a typed name, the name check, the delete
// question and Done after a delete, a profile made while choosing the players of a local show,
// and three profiles made, one deleted and the program started again over the same user folder.
#include "Code/Agnostic/Screens/Menus/MainMenuTesting.h"
#include "Agnostic/Model/GMRPlayerProfile.h"
#include "Agnostic/Screens/Widgets/KeyboardWidget.h"
#include "Graph/FTextWidget.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace mainmenutesting;

// A profile as the player made it: the guest look it started from and the name typed.
struct Made {
    std::int32_t look;
    const char* name;
};

class ProfilePaths : public MainMenu {
protected:
    explicit ProfilePaths(screenharness::Options options = {}) : MainMenu(std::move(options)) {}

    // The name typed on the on-screen keyboard, after the field is emptied with its backspace.
    void type(const std::string& letters) {
        if (letters.empty()) return;
        for (std::int32_t i = 0; i < KeyboardWidget::k_nameLength; ++i)
            click(*menu().keyboard()->keys().at(KeyboardWidget::k_backspaceKey)->button());
        for (char c : letters) {
            const std::int32_t k = c == ' ' ? KeyboardWidget::k_spaceKey : c - 'A';
            click(*menu().keyboard()->keys().at(static_cast<std::size_t>(k))->button());
        }
    }
    // The wizard of a new profile, walked with clicks: the look's entry (none when negative: the
    // marked one stays), Next past the attitude to the name, the name typed (none: the proposal
    // stays), Create; then the slide away.
    void walkWizard(std::int32_t look, const std::string& typed = "") {
        ASSERT_EQ(menu().mode(), ProfileMenuScreen::k_modeNewProfile);
        harness().run(500);  // the entries pop in
        if (look >= 0) click(*menu().list()->entries().at(static_cast<std::size_t>(look))->button());
        harness().run(150);
        ASSERT_TRUE(
            menu().previewDescription().equals(model().guests().at(static_cast<std::size_t>(std::max(look, 0)))));
        click(*menu().button(pm::k_nextButton));
        click(*menu().button(pm::k_nextButton));
        ASSERT_EQ(menu().step(), ProfileMenuScreen::k_stepName);
        type(typed);
        click(*menu().button(pm::k_nextButton));
        harness().run(1200);
    }
    // Profiles on the main panel, then (optionally) New on the profile list.
    void openProfiles() {
        press(mm::k_profilesButton);
        harness().run(1200);
        ASSERT_EQ(menu().mode(), ProfileMenuScreen::k_modeProfiles);
    }
    void openNew() {
        openProfiles();
        click(*menu().button(pm::k_newButton));
        harness().run(1200);
    }
    // A click on the look list's entry i of New's first step, and the preview built from it.
    void pickLook(int i) {
        click(*menu().list()->entries().at(static_cast<std::size_t>(i))->button());
        harness().run(150);
    }
    // New, then Next past the look and the attitude to the name.
    void openNameStep() {
        openNew();
        harness().run(500);
        click(*menu().button(pm::k_nextButton));
        click(*menu().button(pm::k_nextButton));
        ASSERT_EQ(menu().step(), ProfileMenuScreen::k_stepName);
    }
    // The guest look a profile made from it holds.
    AvatarVisualRecord lookOf(const Made& made) {
        AvatarVisualRecord look = model().guests().at(static_cast<std::size_t>(made.look));
        look.m_name = FString::fromAscii(made.name);
        return look;
    }
    // A saved profile with its look, current.
    void makeProfile(const Made& made) {
        MainMenu::makeProfile(FString::fromAscii(made.name).c_str(), 1);
        profiles().getCurrentProfile()->getAvatarVisual() = lookOf(made);
        profiles().getCurrentProfile()->save();
    }
    using MainMenu::makeProfile;
    // The slot file as the disk holds it; its name "<>" when it cannot be read.
    GMRPlayerProfile onDisk(std::int32_t slot) {
        GMRPlayerProfile profile;
        if (!loadSaveFile(model().userData().profileAccess(), u"p" + FString::fromAscii(std::to_string(slot)) + u".xml",
                          profile))
            profile.setProfileName(GSPlayerProfile::k_emptyName);
        return profile;
    }
    std::string field() { return menu().nameField()->editedText().toUtf8(); }
    std::string shownName() {
        const auto* name = dynamic_cast<const FTextWidget*>(menu().menuObject(mm::k_profileNameText));
        return name && name->getText() && name->isVisible() ? name->getText()->toUtf8() : std::string();
    }
};

TEST_F(ProfilePaths, TheProposedNamesOfTheSecondAndThirdProfilesAreAccepted) {
    open();
    for (const char* proposed : {"PLAYER1", "PLAYER2", "PLAYER3"}) {
        SCOPED_TRACE(proposed);
        if (profiles().countUsedProfiles() > 0) openNew();
        harness().step();
        EXPECT_EQ(field(), proposed);
        const std::int32_t before = profiles().countUsedProfiles();
        walkWizard(before + 1);
        EXPECT_EQ(menu().frontMessageKind(), 0) << "no message: the name is accepted";
        ASSERT_EQ(profiles().countUsedProfiles(), before + 1);
        EXPECT_EQ(profiles().getCurrentProfile()->getAvatarVisual().m_name, FString::fromAscii(proposed));
        EXPECT_EQ(menu().currentPanel(), Panel::Main);
    }
}

// A Create whose save fails (a full disk) makes no profile: the player is told in the game's own
// box, the wizard stays on the name, and Create pressed again once there is room makes it.
TEST_F(ProfilePaths, ACreateThatCannotBeSavedIsToldAndCreatePressedAgainMakesIt) {
    open();
    std::string folder = model().worker().root().toUtf8();
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const std::filesystem::path block = folder + "p0.xml.new.tmp";
    std::filesystem::create_directories(block);
    walkWizard(2);
    EXPECT_EQ(profiles().countUsedProfiles(), 0);
    EXPECT_EQ(menu().step(), ProfileMenuScreen::k_stepName);
    ASSERT_EQ(menu().frontMessageKind(), InteractiveScreen::k_kindSaveNotice);
    click(*menu().firstButton());
    EXPECT_EQ(menu().frontMessageKind(), 0);

    std::filesystem::remove(block);
    click(*menu().button(pm::k_nextButton));
    harness().run(1200);
    ASSERT_EQ(profiles().countUsedProfiles(), 1);
    EXPECT_EQ(menu().currentPanel(), Panel::Main);
    EXPECT_EQ(onDisk(0).getProfileName(), u"PLAYER1");
    EXPECT_EQ(menu().frontMessageKind(), 0);
}

// A new profile owns what its starting look wears (its hairstyle, eyewear, top, bottom and
// footwear) beside prize list 0 of its gender, whichever of the twelve looks it starts from, from
// its first save on: the editor lists and marks what the player wears.
TEST_F(ProfilePaths, ANewProfileOwnsWhatItsStartingLookWears) {
    open();
    for (std::int32_t look = 0; look < ProfileManager::k_slots; ++look) {
        SCOPED_TRACE(look);
        if (look > 0) openNew();
        walkWizard(look);
        ASSERT_EQ(profiles().countUsedProfiles(), look + 1);
        const std::int32_t slot = profiles().m_currentProfileId;
        const AvatarVisualRecord& worn = model().guests().at(static_cast<std::size_t>(look));
        GSPrizeList owned = wornItemsOf(worn);
        ASSERT_EQ(owned.size(), static_cast<std::size_t>(GSPlayerProfile::k_categories));
        const GSPrizeList prizes = profiles().prizesForGender(0, worn.isMale());
        EXPECT_FALSE(prizes.empty());
        owned.insert(owned.end(), prizes.begin(), prizes.end());
        for (const GMRPlayerProfile& profile : {*profiles().slot(slot), onDisk(slot)}) {
            EXPECT_EQ(profile.getAvatarVisual().m_hairstyle, worn.m_hairstyle);
            for (const GSPrizeEntry& item : owned) {
                const std::vector<std::int32_t> ids = profile.getUnlockedOutfits(item.m_male ? 1 : 0, item.m_type);
                EXPECT_NE(std::find(ids.begin(), ids.end(), item.m_id), ids.end())
                    << "category " << item.m_type << " item " << item.m_id;
            }
        }
    }
}

// New marks the first guest look, and that look stands in the preview: Create without a pick gives
// the new profile the look the list shows (it once took the look shown before, another profile's).
// The proposed name's caret stands after it, where typing goes on.
TEST_F(ProfilePaths, NewShowsTheMarkedLookAndCreateWithoutAPickTakesIt) {
    const Made ann{3, "ANN"};
    makeProfile(ann);
    open();
    harness().run(200);
    ASSERT_TRUE(menu().previewDescription().equals(lookOf(ann)));
    openNew();
    EXPECT_FALSE(menu().list()->entries().at(0)->button()->isEnabled()) << "the first look is marked";
    EXPECT_TRUE(menu().previewDescription().equals(model().guests().at(0)));
    EXPECT_EQ(field(), "PLAYER1");
    EXPECT_EQ(menu().nameField()->caret(), 7);
    walkWizard(-1);
    ASSERT_EQ(profiles().countUsedProfiles(), 2);
    AvatarVisualRecord expected = model().guests().at(0);
    expected.m_name = u"PLAYER1";
    EXPECT_TRUE(profiles().getCurrentProfile()->getAvatarVisual().equals(expected));
    EXPECT_TRUE(onDisk(0).getAvatarVisual().equals(lookOf(ann))) << "the other profile keeps its look";
}

// Edit look pressed while a new profile is half made dresses the current profile: its look comes
// back to the preview and its name to the information box, and Done leaves both on the main panel
// (the half-made look stood there beside the current profile's name).
TEST_F(ProfilePaths, EditLookDuringANewProfileDressesTheCurrentProfile) {
    const Made ann{3, "ANN"};
    makeProfile(ann);
    open();
    openNew();
    pickLook(6);
    ASSERT_TRUE(menu().previewDescription().equals(model().guests().at(6)));
    press(mm::k_editAvatarButton);
    harness().run(1200);
    ASSERT_EQ(menu().mode(), ProfileMenuScreen::k_modeEditor);
    EXPECT_TRUE(menu().previewDescription().equals(lookOf(ann)));
    EXPECT_EQ(shownName(), "ANN");
    press(mm::k_editorDoneButton);
    harness().run(1200);
    EXPECT_EQ(menu().currentPanel(), Panel::Main);
    EXPECT_TRUE(menu().previewDescription().equals(lookOf(ann)));
    EXPECT_EQ(shownName(), "ANN");
    EXPECT_EQ(profiles().countUsedProfiles(), 1);
    EXPECT_TRUE(onDisk(0).getAvatarVisual().equals(lookOf(ann)));
}

// Back to the menu pressed while the attitude just chosen for a new profile's look waits for its
// kit: the kit reaches the guest's figure before the current profile's comes back, and Done in
// the editor later stores the current profile's own look (the kit once put the guest's look back
// in its place, which Done then wrote over the profile). The keys stay held until the profile's
// look stands (the kit's end once let them go while that look still waited to be built).
TEST_F(ProfilePaths, BackToTheMenuRightAfterAnAttitudeKeepsTheCurrentProfilesLook) {
    const Made ann{3, "ANN"};
    makeProfile(ann);
    open();
    openNew();
    pickLook(6);
    click(*menu().button(pm::k_nextButton));
    click(*menu().button(pm::k_firstAttitudeButton + 3));
    ASSERT_TRUE(menu().isSpinning());
    press(mm::k_profileMenuBackButton);
    ASSERT_TRUE(menu().isSpinning()) << "the profile's look waits for its delay";
    EXPECT_TRUE(model().seatInput().isBlocked());
    harness().run(1200);
    EXPECT_FALSE(model().seatInput().isBlocked());
    ASSERT_EQ(menu().currentPanel(), Panel::Main);
    EXPECT_TRUE(menu().previewDescription().equals(lookOf(ann)));
    press(mm::k_editAvatarButton);
    harness().run(1200);
    press(mm::k_editorDoneButton);
    harness().run(1200);
    EXPECT_TRUE(onDisk(0).getAvatarVisual().equals(lookOf(ann)));
    EXPECT_EQ(profiles().countUsedProfiles(), 1);
}

// Names are shown in capitals, blanks as typed: a name that would look like a profile's is
// refused; a name the player can tell apart is made, its trailing and doubled blanks tidied.
TEST_F(ProfilePaths, ANameThePlayerCannotTellFromAProfilesIsRefused) {
    makeProfile(u"ANN", 1);
    makeProfile(u"Bo B", 1);
    open();
    const struct {
        const char16_t* typed;
        const char16_t* made;  // null: refused as taken
    } cases[] = {
        {u"ANN", nullptr},   {u"ANN ", nullptr}, {u"Ann", nullptr},     {u"BO  B", nullptr},
        {u"BO B ", nullptr}, {u"ANNA", u"ANNA"}, {u"CY  D  ", u"CY D"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FString(c.typed).toUtf8());
        const std::int32_t before = profiles().countUsedProfiles();
        menu().setMode(ProfileMenuScreen::k_modeNewProfile);
        menu().nameField()->setText(makeSharedString(c.typed));
        EXPECT_EQ(menu().confirmNewProfile(), c.made != nullptr);
        if (!c.made) {
            EXPECT_EQ(menu().frontMessageKind(), MainMenuScreen::k_newProfileMessage);
            EXPECT_EQ(profiles().countUsedProfiles(), before);
            menu().clearQueue();
            continue;
        }
        EXPECT_EQ(profiles().countUsedProfiles(), before + 1);
        EXPECT_EQ(profiles().getCurrentProfile()->getProfileName(), FString(c.made));
        EXPECT_EQ(profiles().getCurrentProfile()->getAvatarVisual().m_name, FString(c.made));
        harness().run(1200);
    }
}

// Deleting the current profile, then Done: the preview showed the deleted profile's look, which
// Done wrote over the profile made current. Each survivor keeps its own name and look on disk.
TEST_F(ProfilePaths, DoneAfterDeletingTheCurrentProfileKeepsEachSurvivorsNameAndLook) {
    const Made made[3] = {{0, "ANN"}, {3, "BOB"}, {5, "CY"}};
    for (const Made& m : made) makeProfile(m);
    open();
    harness().run(200);
    openProfiles();
    ASSERT_EQ(profiles().m_currentProfileId, 2);
    click(*menu().button(pm::k_deleteButton));
    ASSERT_EQ(menu().frontMessageKind(), MainMenuScreen::k_deleteQuestion);
    click(*menu().firstButton());
    harness().run(200);
    ASSERT_EQ(profiles().countUsedProfiles(), 2);
    ASSERT_EQ(profiles().m_currentProfileId, 0);
    EXPECT_TRUE(menu().previewDescription().equals(lookOf(made[0]))) << "the new current profile stands there";
    press(mm::k_editorDoneButton);
    harness().run(1200);
    EXPECT_EQ(menu().currentPanel(), Panel::Main);

    for (std::int32_t slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(made[slot].name);
        const GMRPlayerProfile profile = onDisk(slot);
        EXPECT_EQ(profile.getProfileName(), FString::fromAscii(made[slot].name));
        EXPECT_TRUE(profile.getAvatarVisual().equals(lookOf(made[slot])));
    }
    EXPECT_TRUE(onDisk(2).isEmptySlot());

    // A look the preview took from elsewhere (a guest's, as the player list shows them) never
    // goes into the current profile.
    menu().onEditAvatar(nullptr);
    harness().run(1200);
    menu().previewAvatar(model().guests().at(7));
    harness().run(150);
    menu().onEditorDone(nullptr);
    harness().run(1200);
    EXPECT_TRUE(onDisk(0).getAvatarVisual().equals(lookOf(made[0])));
}

// The question leaves the queue with its answer: a later message answered brings nothing back,
// and Yes deleted exactly one profile.
TEST_F(ProfilePaths, AnyAnswerTakesTheDeleteQuestionOffTheQueue) {
    makeProfile(u"ANN", 1);
    makeProfile(u"BOB", 1);
    makeProfile(u"CY", 1);
    open();
    openProfiles();
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        const std::int32_t before = profiles().countUsedProfiles();
        click(*menu().button(pm::k_deleteButton));
        ASSERT_EQ(menu().frontMessageKind(), MainMenuScreen::k_deleteQuestion);
        click(yes ? *menu().firstButton() : *menu().secondButton());
        harness().run(200);
        EXPECT_EQ(menu().frontMessageKind(), 0);
        EXPECT_EQ(profiles().countUsedProfiles(), before - (yes ? 1 : 0));

        menu().pushMessage(menu().menuText(mm::k_textEmptyName), PopupMessage::k_oneButton, true, nullptr,
                           MainMenuScreen::k_newProfileMessage);
        harness().step();
        harness().keyDown(0xE001);
        harness().keyUp(0xE001);
        harness().run(200);
        EXPECT_EQ(menu().frontMessageKind(), 0) << "the question does not come back";
        EXPECT_FALSE(menu().isMessageShown());
        EXPECT_EQ(profiles().countUsedProfiles(), before - (yes ? 1 : 0));
    }
}

// The name step types from the real keyboard before and after a box: the box takes the keys while
// it is up and gives them back to the name field once it is gone, however it came and went (Enter
// or Create on a refused name, a notice's button, a question's second button, a question confirmed
// and the box that follows it, the device notice put away when the devices are back).
TEST_F(ProfilePaths, TheNameFieldHasTheKeysAgainOnceABoxIsGone) {
    makeProfile(u"ANN", 1);
    open();
    openNameStep();
    menu().nameField()->setText(makeSharedString(u"ANN"));
    harness().step();
    auto key = [&](std::uint16_t code) {
        harness().keyDown(code);
        harness().keyUp(code);
        harness().step();
    };
    const auto enter = [&] { key(FTextEntryWidget::k_keyEnter); };
    const struct {
        const char* how;
        std::function<void()> raise;
        std::function<void()> close;
    } cases[] = {
        {"a refused name, Enter", enter, enter},
        {"a refused name, Create and the box's button", [&] { click(*menu().button(pm::k_nextButton)); },
         [&] { click(*menu().firstButton()); }},
        {"a save notice, its button",
         [&] {
             menu().pushMessage(makeSharedString(u"saved elsewhere"), PopupMessage::k_oneButton, true, nullptr,
                                InteractiveScreen::k_kindSaveNotice);
             harness().step();
         },
         [&] { click(*menu().firstButton()); }},
        {"a devices question, its second button",
         [&] {
             menu().onInputDevicesChanged(2);
             harness().step();
         },
         [&] { click(*menu().secondButton()); }},
        {"a devices question confirmed, then the box that follows it",
         [&] {
             menu().onInputDevicesChanged(2);
             harness().step();
         },
         [&] {
             click(*menu().firstButton());
             ASSERT_EQ(menu().frontMessageKind(), InteractiveScreen::k_kindConfirmation);
             key(u'x');
             EXPECT_EQ(field(), "ANN") << "the next box has the keys";
             click(*menu().firstButton());
         }},
        {"the device notice, put away",
         [&] {
             menu().showBlockingNotice(0);
             harness().step();
         },
         [&] {
             menu().onSeatInputChanged(0, true);
             harness().step();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.raise();
        ASSERT_NE(menu().frontMessageKind(), 0);
        key(u'x');
        EXPECT_EQ(field(), "ANN") << "the box has the keys";
        c.close();
        ASSERT_EQ(menu().frontMessageKind(), 0);
        EXPECT_EQ(menu().step(), ProfileMenuScreen::k_stepName);
        key(u'b');
        EXPECT_EQ(field(), "ANNB");
        key(FTextEntryWidget::k_keyBackspace);
        EXPECT_EQ(field(), "ANN");
    }
    EXPECT_EQ(profiles().countUsedProfiles(), 1);
}

// Left with Back from the name step, the wizard's name field stays behind: a box answered on the
// main panel gives it no keys, so that typing and Enter there make no profile.
TEST_F(ProfilePaths, ABoxAnsweredAfterLeavingTheNameStepGivesTheNameNoKeys) {
    makeProfile(u"ANN", 1);
    open();
    openNameStep();
    press(mm::k_profileMenuBackButton);
    harness().run(1200);
    ASSERT_EQ(menu().currentPanel(), Panel::Main);
    const std::string name = field();
    menu().pushMessage(makeSharedString(u"saved elsewhere"), PopupMessage::k_oneButton, true, nullptr,
                       InteractiveScreen::k_kindSaveNotice);
    harness().step();
    click(*menu().firstButton());
    ASSERT_EQ(menu().frontMessageKind(), 0);
    for (std::uint16_t code : {std::uint16_t{u'b'}, FTextEntryWidget::k_keyEnter}) {
        harness().keyDown(code);
        harness().keyUp(code);
        harness().step();
    }
    harness().run(1200);
    EXPECT_EQ(field(), name);
    EXPECT_EQ(profiles().countUsedProfiles(), 1);
    EXPECT_EQ(menu().currentPanel(), Panel::Main);
}

// Made while choosing the players of a local show: the new profile is current, and the next
// visit of the menu (which reads the index again) keeps it current.
TEST_F(ProfilePaths, AProfileMadeWhileChoosingPlayersIsStillCurrentAtTheNextVisit) {
    makeProfile(u"ANN", 1);
    open();
    press(mm::k_multiplayerButton);
    harness().run(1200);
    press(mm::k_twoPlayersButton);
    harness().run(1200);
    ASSERT_EQ(menu().mode(), ProfileMenuScreen::k_modePlayers);
    // The player list shows no New button of its own: its action starts the wizard.
    menu().onNewProfile(nullptr);
    harness().run(1200);
    walkWizard(4, "DORA");
    ASSERT_EQ(menu().mode(), ProfileMenuScreen::k_modePlayers);
    const std::int32_t dora = profiles().m_currentProfileId;
    ASSERT_EQ(profiles().getCurrentProfile()->getProfileName(), FString(u"DORA"));

    press(mm::k_profileMenuBackButton);
    harness().run(1200);
    dynamic_cast<GMRApplication&>(harness().application()).setNextScreenId(-1);
    harness().request(k_loadingScreen);
    harness().step();
    open();
    EXPECT_EQ(profiles().m_currentProfileId, dora);
    EXPECT_EQ(profiles().getCurrentProfile()->getProfileName(), FString(u"DORA"));
}

// The same user folders for two runs of the program.
struct SameUserFolders {
    testsupport::ScopedUserEnvironment m_user;
};

class ProfilesAcrossARestart : private SameUserFolders, public ProfilePaths {
protected:
    ProfilesAcrossARestart() : ProfilePaths(options()) {}
    static screenharness::Options options() {
        screenharness::Options keep;
        keep.keepUserEnvironment = true;
        return keep;
    }
    // The program ends and starts again: a new engine, application and screens.
    void restart() {
        m_harness.reset();
        m_screens.built.clear();
        m_harness = std::make_unique<screenharness::ScreenHarness>(m_screens, options());
    }
};

TEST_F(ProfilesAcrossARestart, ThreeMadeTheCurrentDeletedAndTheTwoOthersReadBackWholeAsTyped) {
    const Made made[3] = {{2, "ANN"}, {6, "BO B"}, {9, "CYRIL"}};
    open();
    for (const Made& m : made) {
        SCOPED_TRACE(m.name);
        if (profiles().countUsedProfiles() > 0) openNew();
        walkWizard(m.look, m.name);
        ASSERT_EQ(menu().currentPanel(), Panel::Main);
    }
    ASSERT_EQ(profiles().countUsedProfiles(), 3);
    openProfiles();
    click(*menu().button(pm::k_deleteButton));
    click(*menu().firstButton());
    harness().run(200);
    press(mm::k_editorDoneButton);
    harness().run(1200);
    ASSERT_EQ(menu().currentPanel(), Panel::Main);

    restart();
    open();
    ASSERT_EQ(menu().currentPanel(), Panel::Main);
    ASSERT_EQ(profiles().countUsedProfiles(), 2);
    for (std::int32_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(made[n].name);
        const GMRPlayerProfile& profile = *profiles().slot(profiles().findNthUsedSlot(n));
        EXPECT_EQ(profile.getProfileName(), FString::fromAscii(made[n].name));
        EXPECT_TRUE(profile.getAvatarVisual().equals(lookOf(made[n])));
        EXPECT_EQ(profile.getSavedInformation(), 0);
    }
    EXPECT_EQ(profiles().getCurrentProfile()->getProfileName(), FString(u"ANN"));
}

}  // namespace
