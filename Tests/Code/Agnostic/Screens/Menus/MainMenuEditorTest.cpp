// The main menu's look editor, bonus tab and player choice on the pack under the screen harness:
// the icon and thumbnail names, the unlocked items a tab lists, an item choice saved at once, the
// preview rebuilt behind the spinner with keys held, the attitude kits, the code words, the
// profile list's New and Delete, and a three-player set-up with an undo.
#include "Code/Agnostic/Screens/Menus/MainMenuTesting.h"
#include "Agnostic/Avatars/AvatarAssembly.h"
#include "Agnostic/Avatars/MenuAvatarScene.h"
#include "Agnostic/Model/GSContestant.h"
#include "Graph/FTextWidget.h"

#include <string_view>

namespace {

using namespace mainmenutesting;

TEST(EditorIcons, NamesFollowThePartFilesRules) {
    struct Item {
        const char* path;
        std::int32_t category;
        const char* icon;
    };
    const Item items[] = {
        {"database/avatar/female/top/chf_top_tanktop0001_blk_mat0001.mdl", 6, "chf_top_tanktop0001_mat0001"},
        {"database/avatar/female/top/chf_top_tanktop0001_wht_mat0001.mdl", 6, "chf_top_tanktop0001_mat0001"},
        {"a/b/chf_foot_sandals0002_dpnk_mat0002.mdl", 8, "chf_foot_sandals0002_mat0002"},
        {"chm_bot_longpant0002_brw_yel_mat0001.mdl", 7, "chm_bot_longpant0002_mat0001"},
        // A hairstyle keeps its colour.
        {"database/avatar/male/hair/chm_nohatshort0001_brw_mat0001.mdl", 4, "chm_nohatshort0001_brw_mat0001"},
        {"x", 5, ""},
    };
    for (const Item& item : items)
        EXPECT_EQ(MainMenuScreen::itemIconName(item.path, item.category), item.icon) << item.path;

    struct Head {
        bool male;
        std::int32_t head;
        const char* hair;
        const char* thumbnail;
    };
    const Head heads[] = {
        {false, 1, "database/avatar/female/hair/chf_nohatbald_mat0001.mdl", "chf_head0001_nohatbald"},
        {true, 6, "chm_nohatbald_mat0001.mdl", "chm_head0006_nohatbald"},
        {true, 6, "hair/chm_nohatshort0001_ora_mat0001.mdl", "chm_head0006_nohatshort0001_ora_mat0001"},
        {false, 2, "", "chf_head0002_"},
    };
    for (const Head& head : heads)
        EXPECT_EQ(MainMenuScreen::headThumbnailName(head.male, head.head, head.hair), head.thumbnail) << head.hair;
}

TEST(CodeWords, OnlyTheExactWordsUnlock) {
    const std::pair<const char16_t*, std::int32_t> cases[] = {
        {u"QUARTZ", 21},  {u"LANTERNS", 22}, {u"MOSAIC", 23},  {u"quartz", -1},
        {u"QUARTZ ", -1}, {u" MOSAIC", -1},  {u"LANTERN", -1}, {u"", -1},
    };
    for (const auto& [text, unlock] : cases)
        EXPECT_EQ(MainMenuScreen::unlockValueOf(FString(text)), unlock) << FString(text).toUtf8();
}

class Editor : public MainMenu {
protected:
    // Ann, on the main panel with her figure in the preview.
    GMRPlayerProfile& openWith(const std::vector<std::int32_t>& hair, const std::vector<std::int32_t>& tops) {
        makeProfile(u"Ann", 1);
        GMRPlayerProfile& ann = *profiles().getCurrentProfile();
        const std::int32_t gender = ann.getAvatarVisual().isMale() ? 1 : 0;
        ann.m_unlockedOutfits[gender][0] = hair;
        ann.m_unlockedOutfits[gender][2] = tops;
        ann.save();
        open();
        harness().run(200);
        return *profiles().getCurrentProfile();
    }
    void enterEditor() {
        menu().onEditAvatar(nullptr);
        harness().run(1200);
        ASSERT_EQ(menu().mode(), ProfileMenuScreen::k_modeEditor);
    }
    bool entryChosen(std::size_t entry) { return !menu().list()->entries().at(entry)->button()->isEnabled(); }
    // From the main panel to the choice of the first of `count` players.
    void setUpPlayers(std::int32_t count) {
        menu().onMultiplayer(nullptr);
        harness().run(1200);
        if (count == 2) menu().onTwoPlayers(nullptr);
        else menu().onThreePlayers(nullptr);
        harness().run(1200);
        ASSERT_EQ(menu().mode(), ProfileMenuScreen::k_modePlayers);
    }
};

TEST_F(Editor, EveryItemOfThePacksLooksAndPrizeListsHasItsPartAndIcon) {
    open();
    ASSERT_FALSE(model().guests().empty());
    for (const AvatarVisualRecord& look : model().guests()) {
        const AvatarAssembly assembly(FEngine::instance(), look);
        for (std::int32_t category = AvatarAssembly::k_hairstyle; category <= AvatarAssembly::k_footwear; ++category)
            for (const std::string& path : assembly.options(category))
                EXPECT_TRUE(menu().findClothingIcon(MainMenuScreen::itemIconName(path, category)).holder()) << path;
        for (const std::string& hair : assembly.options(AvatarAssembly::k_hairstyle)) {
            const std::string name = MainMenuScreen::headThumbnailName(look.isMale(), look.baseAvatarNumber(), hair);
            EXPECT_TRUE(menu().findHeadIcon(name).holder()) << name;
        }
    }
    // Every item of the prize file (new profiles' list 0, the shows' lists 1 to 20, the code
    // words' lists 21 to 23), for each gender: a part of the gender's figure and its icon.
    for (bool male : {false, true}) {
        const auto look = std::find_if(model().guests().begin(), model().guests().end(),
                                       [&](const AvatarVisualRecord& guest) { return guest.isMale() == male; });
        ASSERT_NE(look, model().guests().end()) << "a guest look of each gender";
        for (std::int32_t list = 0; list <= 23; ++list) {
            const GSPrizeList prizes = profiles().prizesForGender(list, male);
            EXPECT_FALSE(prizes.empty()) << "list " << list;
            for (const GSPrizeEntry& prize : prizes) {
                const std::int32_t category = prize.m_type + 3;
                const std::string path = MainMenuScreen::optionPath(*look, category, prize.m_id);
                ASSERT_FALSE(path.empty()) << "list " << list << ", type " << prize.m_type << ", id " << prize.m_id;
                EXPECT_TRUE(menu().findClothingIcon(MainMenuScreen::itemIconName(path, category)).holder()) << path;
            }
        }
    }
}

TEST_F(Editor, ATabListsTheUnlockedItemsAndAChoiceIsSavedAtOnce) {
    GMRPlayerProfile& ann = openWith({2, 0, 1}, {0});
    const std::int32_t worn = ann.getAvatarVisual().m_hairstyle;
    enterEditor();
    EXPECT_EQ(menu().shownOptionIds(), (std::vector<std::int32_t>{2, 0, 1}));
    EXPECT_EQ(menu().list()->visibleCount(), 3);
    const std::size_t wornEntry = worn == 2 ? 0 : worn == 0 ? 1 : 2;
    EXPECT_TRUE(entryChosen(wornEntry)) << "the worn hairstyle is marked";
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(menu().list()->entries().at(i)->isVisible()) << "entry " << i;
    const FSceneObject2D& kit = *menu().button(pm::k_firstAttitudeButton);
    EXPECT_GT(kit.getAbsolutePosition().y, 490) << "the attitudes stand in the footer row";
    EXPECT_TRUE(menu().keyedObject(pm::k_attitudePanel)->isVisible()) << "the attitudes stand in the editor";

    const std::size_t other = wornEntry == 0 ? 1 : 0;
    menu().pickEntry(static_cast<std::int32_t>(other));
    const std::int32_t chosen = menu().shownOptionIds()[other];
    EXPECT_EQ(menu().previewDescription().m_hairstyle, chosen);
    // Saved: the slot file read again holds the new hairstyle.
    model().loadUserData();
    EXPECT_EQ(profiles().getCurrentProfile()->getAvatarVisual().m_hairstyle, chosen);
}

// Every category tab dresses the figure with the item picked and saves it in the profile (the
// picks of the eyewear, top, bottom and footwear tabs once only marked their entry).
TEST_F(Editor, APickOnEveryCategoryTabDressesTheFigureAndIsSaved) {
    makeProfile(u"Ann", 1);
    GMRPlayerProfile& ann = *profiles().getCurrentProfile();
    const AvatarVisualRecord worn = ann.getAvatarVisual();
    const std::int32_t gender = worn.isMale() ? 1 : 0;
    std::int32_t AvatarVisualRecord::*const fields[5] = {
        &AvatarVisualRecord::m_hairstyle, &AvatarVisualRecord::m_eyewear, &AvatarVisualRecord::m_top,
        &AvatarVisualRecord::m_bottom, &AvatarVisualRecord::m_footwear};
    // Each category lists the item worn first and another one second.
    std::int32_t other[5];
    for (std::size_t rank = 0; rank < 5; ++rank) {
        other[rank] = worn.*fields[rank] == 1 ? 0 : 1;
        ann.m_unlockedOutfits[gender][rank] = {worn.*fields[rank], other[rank]};
    }
    ann.save();
    open();
    harness().run(200);
    enterEditor();
    for (std::int32_t tab = 0; tab < 5; ++tab) {
        SCOPED_TRACE(tab);
        click(*menu().button(pm::k_firstEditorTab + tab));
        harness().run(500);
        ASSERT_TRUE(entryChosen(0)) << "the worn item is marked";
        click(*menu().list()->entries().at(1)->button());
        harness().step();
        EXPECT_TRUE(entryChosen(1));
        EXPECT_EQ(menu().previewDescription().*fields[tab], other[tab]);
        model().loadUserData();
        EXPECT_EQ(profiles().getCurrentProfile()->getAvatarVisual().*fields[tab], other[tab]) << "saved at once";
    }
}

// A figure that cannot be built (its maker fails) leaves the preview empty, as the menu then
// treats it (the figure shown before once stayed on screen), and Done stores nothing of its look.
TEST_F(Editor, AFigureThatCannotBeBuiltLeavesThePreviewEmptyAndDoneStoresNothingOfIt) {
    openWith({0}, {0});
    MenuAvatarScene& view = *menu().preview();
    ASSERT_NE(view.avatar(0), nullptr);
    const AvatarVisualRecord saved = profiles().getCurrentProfile()->getAvatarVisual();
    // The profile's look in memory differs from the one saved, and its figure cannot be made.
    AvatarVisualRecord unbuilt = model().guests().at(3);
    unbuilt.m_name = saved.m_name;
    profiles().getCurrentProfile()->getAvatarVisual() = unbuilt;
    {
        // The program's maker comes back however the block is left.
        const struct Failing {
            SceneView::AvatarMaker kept = SceneView::avatarMaker();
            Failing() {
                SceneView::setAvatarMaker([](const AvatarVisualRecord&) -> AGAvatar* { throw std::bad_alloc(); });
            }
            ~Failing() { SceneView::setAvatarMaker(kept); }
        } failing;
        menu().previewProfile(profiles().m_currentProfileId);
        harness().run(120);
    }
    EXPECT_EQ(menu().previewFigure(), nullptr);
    EXPECT_EQ(view.avatar(0), nullptr) << "no figure left on screen";
    EXPECT_FALSE(menu().isSpinning());
    EXPECT_FALSE(model().seatInput().isBlocked());

    menu().onEditorDone(nullptr);
    model().loadUserData();
    EXPECT_TRUE(profiles().getCurrentProfile()->getAvatarVisual().equals(saved)) << "the look on disk is kept";
}

// Done pressed before the attitude's kit has reached the figure stores that attitude, not the one
// before it.
TEST_F(Editor, DonePressedWhileTheChosenAttitudeWaitsStoresThatAttitude) {
    openWith({0}, {0});
    enterEditor();
    const bool male = menu().previewDescription().isMale();
    click(*menu().button(pm::k_firstAttitudeButton + 2));
    ASSERT_TRUE(menu().isSpinning());
    click(*menu().menuButton(mm::k_editorDoneButton));
    EXPECT_FALSE(menu().isSpinning());
    harness().run(1200);
    EXPECT_FALSE(model().seatInput().isBlocked());
    const std::string kit =
        std::string("Database/animation/Kit/") + (male ? "male/Kit_GMR_ChM" : "female/Kit_GMR_ChF") + "_AtN0000.xml";
    model().loadUserData();
    EXPECT_EQ(profiles().getCurrentProfile()->getAvatarVisual().m_animationKit.toUtf8(), kit);
    EXPECT_EQ(menu().previewDescription().m_animationKit.toUtf8(), kit);
}

// The figure of a new profile was built from a guest look: a choice keeps the profile's name.
TEST_F(Editor, AChoiceKeepsTheNameOfAProfileMadeFromAGuestLook) {
    open();
    menu().pickEntry(1);
    harness().run(150);
    for (int step = 0; step < 3; ++step) click(*menu().button(pm::k_nextButton));
    harness().run(1200);
    ASSERT_EQ(profiles().countUsedProfiles(), 1);
    enterEditor();
    menu().pickEntry(0);
    menu().onKitSelected(1);
    harness().run(150);
    menu().onEditorDone(nullptr);
    model().loadUserData();
    EXPECT_EQ(profiles().getCurrentProfile()->getAvatarVisual().m_name, FString(u"PLAYER1"));
}

TEST_F(Editor, ACategoryListsAtMostTwelveItems) {
    std::vector<std::int32_t> tops;
    for (std::int32_t i = 0; i < 15; ++i) tops.push_back(i % 3 == 0 ? i : 14 - i);
    openWith({0}, tops);
    enterEditor();
    menu().showCategory(2);
    EXPECT_EQ(menu().list()->visibleCount(), 12);
}

TEST_F(Editor, ANewLookIsRebuiltBehindTheSpinnerWithKeysHeld) {
    openWith({0}, {0});
    AGAvatar* before = menu().previewFigure();
    ASSERT_NE(before, nullptr);
    menu().previewAvatar(menu().previewDescription());
    EXPECT_FALSE(menu().isSpinning()) << "the look on show: no rebuild";

    AvatarVisualRecord other = model().guests().at(3);
    menu().previewAvatar(other);
    harness().step(10);
    EXPECT_TRUE(menu().isSpinning());
    EXPECT_TRUE(model().seatInput().isBlocked());
    EXPECT_TRUE(menu().menuObject(mm::k_spinnerGroup)->isVisible());
    EXPECT_EQ(menu().previewFigure(), before) << "built only when the delay ends";
    harness().run(120);
    EXPECT_NE(menu().previewFigure(), before);
    EXPECT_FALSE(menu().isSpinning());
    EXPECT_FALSE(menu().menuObject(mm::k_spinnerGroup)->isVisible());
    EXPECT_FALSE(model().seatInput().isBlocked());
}

// The menu left while the spinner holds the keys (within its delay) lets go of them: the delay
// that would stands still while another screen is current.
TEST_F(Editor, LeavingTheMenuWhileTheSpinnerHoldsTheKeysLetsThemGo) {
    openWith({0}, {0});
    menu().previewAvatar(model().guests().at(3));
    harness().step(10);
    ASSERT_TRUE(model().seatInput().isBlocked());
    dynamic_cast<GMRApplication&>(harness().application()).setNextScreenId(-1);
    harness().request(k_loadingScreen);
    harness().run(500);
    EXPECT_FALSE(model().seatInput().isBlocked());
}

TEST_F(Editor, AnAttitudeLoadsTheGendersKitAndDoneStoresIt) {
    openWith({0}, {0});
    enterEditor();
    const bool male = menu().previewDescription().isMale();
    menu().onKitSelected(2);
    EXPECT_TRUE(model().seatInput().isBlocked());
    harness().run(120);
    const std::string kit =
        std::string("Database/animation/Kit/") + (male ? "male/Kit_GMR_ChM" : "female/Kit_GMR_ChF") + "_AtN0000.xml";
    EXPECT_EQ(menu().previewDescription().m_animationKit.toUtf8(), kit);
    EXPECT_FALSE(model().seatInput().isBlocked());
    menu().onEditorDone(nullptr);
    model().loadUserData();
    EXPECT_EQ(profiles().getCurrentProfile()->getAvatarVisual().m_animationKit.toUtf8(), kit);
}

TEST_F(Editor, ACodeWordOnTheBonusTabUnlocksItsListForGood) {
    openWith({0}, {0});
    enterEditor();
    EXPECT_FALSE(menu().nameField()->isVisible()) << "the name field stands only with the keyboard";
    click(*menu().button(pm::k_firstEditorTab + ProfileMenuScreen::k_nameTab));
    EXPECT_TRUE(menu().keyboard()->isVisible());
    EXPECT_TRUE(menu().nameField()->isVisible());
    EXPECT_TRUE(menu().button(pm::k_nameConfirmButton)->isVisible());
    EXPECT_FALSE(menu().list()->isVisible());

    for (const char16_t* refused : {u"quartz", u"QUARTZ "}) {
        menu().nameField()->setText(makeSharedString(refused));
        menu().checkUnlockCode();
        EXPECT_EQ(model().settings().m_unlock, -1) << FString(refused).toUtf8();
    }
    menu().nameField()->setText(makeSharedString(u"QUARTZ"));
    menu().checkUnlockCode();
    harness().step();
    EXPECT_EQ(model().settings().m_unlock, 21);
    EXPECT_TRUE(menu().list()->isVisible());
    EXPECT_FALSE(menu().keyboard()->isVisible());
    EXPECT_FALSE(menu().nameField()->isVisible());
    // List 21 names the last hairstyle twice: it is listed once.
    const bool male = menu().previewDescription().isMale();
    const auto& lists = menu().bonusList(male ? 1 : 0);
    ASSERT_EQ(lists.size(), 5u);
    EXPECT_EQ(lists[0].size(), 1u);
    std::size_t count = 0;
    for (const auto& items : lists) count += items.size();
    EXPECT_EQ(menu().list()->visibleCount(), static_cast<std::int32_t>(count));
    // The unlock belongs to the installation: settings.xml holds it.
    model().loadUserData();
    EXPECT_EQ(model().settings().m_unlock, 21);
}

// The code word can be typed on the real keyboard, also after a notice popped up over the entry
// and was put away with Enter.
TEST_F(Editor, TheCodeEntryHasTheKeysAgainAfterANotice) {
    openWith({0}, {0});
    enterEditor();
    click(*menu().button(pm::k_firstEditorTab + ProfileMenuScreen::k_nameTab));
    ASSERT_TRUE(menu().nameField()->isVisible());
    auto key = [&](std::uint16_t code) {
        harness().keyDown(code);
        harness().keyUp(code);
        harness().step();
    };
    key(u'q');
    menu().pushMessage(makeSharedString(u"saved elsewhere"), PopupMessage::k_oneButton, true, nullptr,
                       InteractiveScreen::k_kindSaveNotice);
    harness().step();
    key(FTextEntryWidget::k_keyEnter);
    ASSERT_EQ(menu().frontMessageKind(), 0);
    for (char16_t c : std::u16string_view(u"uartz")) key(c);
    EXPECT_EQ(menu().nameField()->editedText(), FString(u"QUARTZ"));
    key(FTextEntryWidget::k_keyEnter);
    EXPECT_EQ(model().settings().m_unlock, 21);
}

TEST_F(Editor, NewIsDisabledAtTwelveProfilesAndDeleteAtOne) {
    openWith({0}, {0});
    menu().onProfiles(nullptr);
    harness().run(1200);
    EXPECT_FALSE(menu().button(pm::k_deleteButton)->isEnabled());
    EXPECT_TRUE(menu().button(pm::k_newButton)->isEnabled());
    for (int i = 1; i < ProfileManager::k_slots; ++i)
        ASSERT_TRUE(profiles().createProfile(FString::fromAscii("P" + std::to_string(i))));
    menu().showProfileManagement();
    harness().step();
    EXPECT_TRUE(menu().button(pm::k_deleteButton)->isEnabled());
    EXPECT_FALSE(menu().button(pm::k_newButton)->isEnabled());
}

TEST_F(Editor, DeletingTheCurrentProfileSelectsTheFirstUsedSlot) {
    makeProfile(u"Ann", 1);
    makeProfile(u"Bob", 1);
    makeProfile(u"Cy", 1);
    open();
    menu().onProfiles(nullptr);
    harness().run(1200);
    ASSERT_EQ(profiles().m_currentProfileId, 2);
    menu().onDeleteProfile(nullptr);
    EXPECT_EQ(menu().frontMessageKind(), MainMenuScreen::k_deleteQuestion);
    harness().step();
    menu().onPopupConfirmClicked(nullptr);
    harness().run(100);
    EXPECT_EQ(profiles().countUsedProfiles(), 2);
    EXPECT_EQ(profiles().m_currentProfileId, 0);
}

TEST_F(Editor, ThreePlayersAreChosenOneByOneAndAnUndoChoosesAgain) {
    openWith({0}, {0});
    setUpPlayers(3);
    EXPECT_EQ(menu().step(), 1) << "the guest looks first";
    const auto& guests = model().guests();

    auto choose = [&](std::int32_t entry) {
        menu().pickEntry(entry);
        harness().run(150);
        menu().onConfirmPlayer(nullptr);
        harness().run(1200);
    };
    choose(2);
    ASSERT_EQ(menu().chosenPlayers().size(), 1u);
    EXPECT_TRUE(menu().previewDescription().equals(guests.at(0))) << "the first look nobody has is marked";
    EXPECT_TRUE(menu().list()->entries().at(2)->badge()->isVisible()) << "the first player's look is taken";
    EXPECT_TRUE(menu().button(pm::k_previousPlayerButton)->isEnabled());
    choose(5);
    ASSERT_EQ(menu().chosenPlayers().size(), 2u);

    menu().onPreviousPlayer(nullptr);
    harness().run(1200);
    ASSERT_EQ(menu().chosenPlayers().size(), 1u);
    EXPECT_TRUE(menu().previewDescription().equals(guests.at(5))) << "the undone player's look again";
    EXPECT_FALSE(menu().list()->entries().at(5)->badge()->isVisible());
    EXPECT_TRUE(menu().list()->entries().at(2)->badge()->isVisible());

    choose(7);
    const std::uint32_t since = harness().now();
    menu().pickEntry(4);
    harness().run(150);
    menu().onConfirmPlayer(nullptr);
    EXPECT_EQ(harness().requests(k_loadingScreen, since), 1);
    const auto seated = model().copyContestants();
    ASSERT_EQ(seated.size(), 3u);
    const std::size_t order[3] = {2, 7, 4};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(seated[i]->getAvatarVisual().equals(guests.at(order[i]))) << "player " << i + 1;
}

// After OK the profile panel slides out and in again; it comes in already showing the next
// player's pick: the look just taken badged, the first free one marked and in the preview.
TEST_F(Editor, AfterOkThePanelSlidesInWithTheNextPlayersPickAlreadyShown) {
    openWith({0}, {0});
    setUpPlayers(2);
    const auto& guests = model().guests();
    menu().pickEntry(2);
    harness().run(150);
    menu().onConfirmPlayer(nullptr);
    ASSERT_EQ(menu().chosenPlayers().size(), 1u);

    // The clock runs until the panel has left and its way back has begun.
    const FSceneGroup2D* panel = menu().panelWidget(Panel::Profile);
    bool parked = false;
    std::int32_t x = 0;
    for (std::uint32_t ms = 0; ms < 2000; ms += 20) {
        harness().step(20);
        x = drawnX(*panel);
        if (x == MainMenuScreen::k_parkedX) parked = true;
        else if (parked) break;
    }
    ASSERT_TRUE(parked);
    ASSERT_GT(x, MainMenuScreen::k_parkedX);
    ASSERT_LT(x, MainMenuScreen::k_parkedX / 2) << "the slide-in has only begun";
    EXPECT_TRUE(menu().isBusy());

    const auto& entries = menu().list()->entries();
    EXPECT_EQ(menu().step(), 1) << "the guest looks";
    EXPECT_TRUE(entries.at(2)->badge()->isVisible()) << "the first player's look is taken";
    EXPECT_FALSE(entries.at(2)->button()->isVisible());
    EXPECT_FALSE(entries.at(0)->button()->isEnabled()) << "the first free look is marked";
    EXPECT_TRUE(entries.at(1)->button()->isEnabled());
    EXPECT_TRUE(menu().previewDescription().equals(guests.at(0))) << "and stands in the preview";
    const auto* name = dynamic_cast<const FTextWidget*>(menu().menuObject(mm::k_profileNameText));
    ASSERT_TRUE(name && name->getText());
    EXPECT_EQ(name->getText()->toUtf8().back(), '2') << "under the second player's name";
    EXPECT_TRUE(menu().button(pm::k_previousPlayerButton)->isEnabled());

    // The second OK seats the look the list marks.
    harness().run(1200);
    EXPECT_FALSE(menu().isBusy());
    menu().onConfirmPlayer(nullptr);
    const auto seated = model().copyContestants();
    ASSERT_GE(seated.size(), 2u);
    EXPECT_TRUE(seated[0]->getAvatarVisual().equals(guests.at(2)));
    EXPECT_TRUE(seated[1]->getAvatarVisual().equals(guests.at(0)));
}

// The player choice's footer as the player clicks it: OK seats the marked look, Previous undoes.
// The caption names the player whose turn it is on either tab, from the first pick on (it once
// said only that players were chosen until a tab was changed).
TEST_F(Editor, TheFootersOkAndPreviousButtonsChooseAndUndoAPlayer) {
    openWith({0}, {0});
    const auto turnOf = [&](std::int32_t player) {
        return *menu().menuText(mm::k_textFirstPlayer + player) == *menu().caption()->getText();
    };
    setUpPlayers(3);
    EXPECT_TRUE(turnOf(0));
    click(*menu().button(pm::k_firstTabButton));
    EXPECT_TRUE(turnOf(0));
    click(*menu().button(pm::k_secondTabButton));
    EXPECT_TRUE(turnOf(0));
    click(*menu().button(pm::k_confirmPlayerButton));
    harness().run(1200);
    ASSERT_EQ(menu().chosenPlayers().size(), 1u);
    EXPECT_TRUE(menu().chosenPlayers().front().equals(model().guests().at(0)));
    EXPECT_TRUE(turnOf(1));
    click(*menu().button(pm::k_previousPlayerButton));
    harness().run(1200);
    EXPECT_TRUE(menu().chosenPlayers().empty());
    EXPECT_TRUE(turnOf(0));
}

// Profiles pressed during the player choice, after another player's profile was picked: the
// list marks the current profile, and its figure, name and winnings stand beside it, so that
// Delete and Done act on the profile shown (they once showed the picked player's).
TEST_F(Editor, ProfilesFromThePlayerChoiceShowsTheProfileThatDeleteAndDoneActOn) {
    makeProfile(u"Ann", 1);
    makeProfile(u"Bob", 1);
    GMRPlayerProfile& bob = *profiles().getCurrentProfile();
    bob.getAvatarVisual() = model().guests().at(3);
    bob.getAvatarVisual().m_name = u"Bob";
    bob.save();
    const AvatarVisualRecord bobsLook = bob.getAvatarVisual();
    open();
    harness().run(200);
    const auto shownName = [&] {
        const auto* name = dynamic_cast<const FTextWidget*>(menu().menuObject(mm::k_profileNameText));
        return name && name->getText() ? name->getText()->toUtf8() : std::string();
    };
    setUpPlayers(2);
    click(*menu().button(pm::k_firstTabButton));
    harness().run(500);
    click(*menu().list()->entries().at(0)->button());
    harness().run(150);
    ASSERT_EQ(shownName(), "ANN");
    ASSERT_FALSE(menu().previewDescription().equals(bobsLook));

    press(mm::k_profilesButton);
    harness().run(1200);
    ASSERT_EQ(menu().mode(), ProfileMenuScreen::k_modeProfiles);
    EXPECT_TRUE(entryChosen(1)) << "the current profile is marked";
    EXPECT_TRUE(menu().previewDescription().equals(bobsLook));
    EXPECT_EQ(shownName(), "BOB");
    EXPECT_TRUE(menu().chosenPlayers().empty()) << "the player choice is left";

    press(mm::k_editorDoneButton);
    harness().run(1200);
    ASSERT_EQ(menu().currentPanel(), Panel::Main);
    EXPECT_EQ(shownName(), "BOB");
    EXPECT_TRUE(menu().previewDescription().equals(bobsLook));
    model().loadUserData();
    EXPECT_TRUE(profiles().getCurrentProfile()->getAvatarVisual().equals(bobsLook));
}

// A show of several players after a one-player guest show (show 4 left its number, 3): the local
// show is not a guest show (it once played the number left over, with the guest's introduction
// and poses on player 2).
TEST_F(Editor, AShowOfSeveralPlayersAfterAGuestShowHasNoGuest) {
    openWith({0}, {0});
    model().setShowNumber(3);
    setUpPlayers(2);
    click(*menu().button(pm::k_confirmPlayerButton));
    harness().run(1200);
    const std::uint32_t since = harness().now();
    click(*menu().button(pm::k_confirmPlayerButton));
    ASSERT_EQ(harness().requests(k_loadingScreen, since), 1);
    EXPECT_EQ(model().showNumber(), 0);
}

// The player choice hides Edit avatar; it comes back with the main panel whenever the menu is in
// one-player mode again, also through Profiles and Done.
TEST_F(Editor, EditAvatarComesBackWithTheMainPanelInOnePlayerMode) {
    openWith({0}, {0});
    const FSceneObject2D& editAvatar = *menu().menuObject(mm::k_editAvatarButton);
    ASSERT_TRUE(editAvatar.isVisible());
    setUpPlayers(2);
    EXPECT_FALSE(editAvatar.isVisible()) << "while the players are chosen";
    menu().onProfiles(nullptr);
    harness().run(1200);
    ASSERT_EQ(menu().mode(), ProfileMenuScreen::k_modeProfiles);
    menu().onEditorDone(nullptr);
    harness().run(1200);
    ASSERT_EQ(menu().currentPanel(), Panel::Main);
    EXPECT_TRUE(editAvatar.isVisible());
}

}  // namespace
