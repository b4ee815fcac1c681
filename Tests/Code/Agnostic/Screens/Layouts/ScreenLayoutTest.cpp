// The layout machinery over a stand-in screen module: load order, resolution, button binding to
// the most-derived override, name maps, language reload, shared folders and the release order.
#include "Agnostic/Screens/Layouts/AnswerAudioSet.h"
#include "Agnostic/Screens/Layouts/ClothingIconSet.h"
#include "Agnostic/Screens/Layouts/HeadIconSet.h"
#include "Agnostic/Screens/Layouts/QuestionAudioSet.h"
#include "Agnostic/Screens/Interactive/MessageBoxLayout.h"
#include "Agnostic/Screens/Startup/StartupLayouts.h"

#include "FakeScreenFolders.h"
#include "Support/EngineError.h"

#include <gtest/gtest.h>

using namespace layouts;
using layouttest::FakeScreenFolders;

namespace {

// Exposes the layout's protected handle tables by position and records clicks. Positions follow
// the folder's own order and are not object ids: position 0 holds object 173. Indexing is
// unchecked, so a test must stay within the folder's counts.
class PopupScreen : public MessageBoxLayout {
public:
    void onPopupConfirmClicked(FButtonWidget* button) override {
        ++firstClicks;
        lastButton = button;
    }
    int firstClicks = 0;
    FButtonWidget* lastButton = nullptr;
    const ObjectHandle& id(std::size_t i) const { return m_layout.ids[i]; }
    const WidgetHandle& keyed(std::size_t i) const { return m_layout.keyed[i]; }
};

TEST(ScreenLayout, BuildsItsSetsThenItsOwnFolderAndResolvesEveryObject) {
    // Declared before the screen, so it is destroyed after it: the screen's destructor still
    // unloads its folders through this service.
    FakeScreenFolders folders;
    PopupScreen screen;
    // The base that owns folder 6 is constructed before the layout loads folder 12. The -1 in the
    // texts below is the language a first load passes on.
    EXPECT_EQ(folders.log, (std::vector<std::string>{"load 6", "load 12"}));
    EXPECT_EQ(FakeScreenFolders::textOf(screen.id(0)), "text 173 in -1");
    EXPECT_EQ(FakeScreenFolders::textOf(screen.id(56)), "text 3235 in -1");
    EXPECT_TRUE(screen.keyed(9));
    EXPECT_EQ(FakeScreenFolders::textOf(screen.findBiography("Bio_Twins")), "text 79 in -1");
    // Names match by exact case, and an unknown name gives a null handle instead of an error.
    EXPECT_TRUE(screen.findBiography("bio_twins").isNull());
}

TEST(ScreenLayout, AClickReachesTheMostDerivedOverrideAndAnUnoverriddenButtonDoesNothing) {
    FakeScreenFolders folders;
    PopupScreen screen;
    // Button 1 is bound to onPopupConfirmClicked, which the screen overrides.
    folders.button(12, 1).click();
    EXPECT_EQ(screen.firstClicks, 1);
    // Compare the address only. The fake passes itself cast to FButtonWidget, which it is not, so
    // an override under this fake must not use the pointer's members.
    EXPECT_EQ(screen.lastButton, reinterpret_cast<FButtonWidget*>(&folders.button(12, 1)));
    // Button 0 calls onPopupCancelClicked, which only the layout defines.
    folders.button(12, 0).click();
    EXPECT_EQ(screen.firstClicks, 1);
}

TEST(ScreenLayout, AMissingObjectOrANonButtonRaisesTheErrorNamingFolderAndObject) {
    {
        FakeScreenFolders folders;
        // Set before the screen is built: the fake leaves object 3232 out while loading folder 12,
        // so the lookup for it returns a null handle.
        folders.missingId = 3232;
        const std::string error = testsupport::engineErrorBox([] { MessageBoxLayout screen; });
        EXPECT_NE(error.find("Screen folder 12 (MessageBoxLayout) has no object with id 3232"), std::string::npos)
            << error;
        // Everything built so far was released: both folders unloaded.
        EXPECT_EQ(folders.loads[12], 0);
        EXPECT_EQ(folders.loads[6], 0);
    }
    {
        FakeScreenFolders folders;
        // Puts a plain widget at key 0 of folder 12, so the lookup succeeds but bindClick finds no
        // FakeButton and returns false.
        folders.notButtonFolder = 12;
        const std::string error = testsupport::engineErrorBox([] { MessageBoxLayout screen; });
        EXPECT_NE(error.find("Screen folder 12 (MessageBoxLayout): keyed object 0"), std::string::npos) << error;
        EXPECT_NE(error.find("is not a button"), std::string::npos) << error;
        EXPECT_EQ(folders.loads[12], 0);
    }
}

TEST(ScreenLayout, TwoScreensSharingAFolderSurviveTheDestructionOfOne) {
    FakeScreenFolders folders;
    auto first = std::make_unique<LoadingScreenLayout>();
    auto second = std::make_unique<PopupScreen>();
    EXPECT_EQ(folders.loads[6], 2);
    first.reset();
    // The count goes from 2 to 1, and the fake erases a folder's objects only when it reaches 0,
    // so object 68 is still found.
    EXPECT_EQ(folders.loads[6], 1);
    EXPECT_EQ(FakeScreenFolders::textOf(second->findBiography("Bio_Evil")), "text 68 in -1");
    EXPECT_FALSE(folders.findById(68).isNull());
    second.reset();
    EXPECT_EQ(folders.loads[6], 0);
    EXPECT_TRUE(folders.findById(68).isNull());
}

TEST(ScreenLayout, ReleaseUnloadsTheFolderWhileTheHandlesStillHoldTheirObjects) {
    FakeScreenFolders folders;
    { LoadingScreenLayout screen; }
    // Own folder first (12 ids all still held), then the shared set (280 held), last base last.
    ASSERT_EQ(folders.log.size(), 4u);
    // The fake counts an object as held when its holder has more than the table's one reference.
    // Were the layout to drop its handles before unloading, this would read "held 0".
    EXPECT_EQ(folders.log[2], "unload 8 held 12");
    EXPECT_EQ(folders.log[3], "unload 6 held 280");
}

TEST(ScreenLayout, LanguageReloadSwapsTheObjectsBehindTheHandles) {
    FakeScreenFolders folders;
    PopupScreen screen;
    // A copy taken before the reload. It must show the new text too, so the swap has to happen
    // behind the shared holder and not by replacing the layout's own handle.
    const ObjectHandle sharer = screen.id(3);  // a text widget showing text 176
    screen.reloadScreenFiles(1);
    EXPECT_EQ(FakeScreenFolders::textOf(sharer), "text 176 in 1");
    EXPECT_EQ(FakeScreenFolders::textOf(screen.id(3)), "text 176 in 1");
    // Pictures are not language objects: unchanged. Named biographies are not in the list either.
    EXPECT_EQ(FakeScreenFolders::textOf(screen.id(50)), "text 3229 in -1");
    EXPECT_EQ(FakeScreenFolders::textOf(screen.findBiography("Bio_Twins")), "text 79 in -1");
    // The refresh has to come last, once the new texts are in place.
    EXPECT_EQ(folders.log.back(), "refresh");
    // A reload is not counted as a load, so a single unload still balances the folder.
    EXPECT_EQ(folders.loads[12], 1);
}

TEST(ScreenLayout, ALayoutWithoutKeyedObjectsResolvesItsIdsOnly) {
    FakeScreenFolders folders;
    OpeningMovieLayout screen;
    EXPECT_EQ(folders.log, std::vector<std::string>{"load 19"});
}

TEST(AssetSet, VoiceClipSetsMapQuestionNumbersToClipIds) {
    FakeScreenFolders folders;
    AnswerAudioSet answers;
    QuestionAudioSet questions;
    // The result is an optional, so an absent name is told apart from a clip id of 0.
    EXPECT_EQ(answers.findAnswerClip("2"), std::optional<std::int16_t>(1553));
    EXPECT_EQ(questions.findQuestionClip("2"), std::optional<std::int16_t>(5051));
    EXPECT_EQ(answers.findAnswerClip("999"), std::optional<std::int16_t>(3211));
    for (const char* absent : {"7", "34", "007", "0"}) {
        EXPECT_FALSE(answers.findAnswerClip(absent)) << absent;
        EXPECT_FALSE(questions.findQuestionClip(absent)) << absent;
    }
}

TEST(AssetSet, IconSetsFindTheSameObjectByNameAndById) {
    FakeScreenFolders folders;
    HeadIconSet heads;
    ClothingIconSet clothes;
    EXPECT_EQ(heads.findHeadIcon("chf_head0001_nohatbald").holder(), heads.idHandle(0).holder());
    // 340 is a position in the folder's id table, not an object id. Equal holders show that both
    // lookups share one object.
    EXPECT_EQ(clothes.findClothingIcon("chm_top_whitejacket80s0001_mat0001").holder(), clothes.idHandle(340).holder());
    EXPECT_TRUE(heads.findHeadIcon("CHF_head0001_nohatbald").isNull());
}

TEST(AssetSet, NameTablesKeepTheFirstRowOfANameAndMayNameAnObjectTwice) {
    FakeScreenFolders folders;
    // No layout is built here, so the test loads folder 6 itself; objects 62 and 63 must be in the
    // table before the rows are resolved.
    folders.loadScreenFolder(nullptr, 6, 280, -1, false);
    NameHandleMap named;
    NameIdMap numeric;
    // The rows before the null names fill the first slot and those after them the second. The
    // second "a" (63) and the second "x" (6) repeat a name and are dropped.
    const NameTableRow rows[] = {{"a", 62}, {"b", 62}, {"a", 63}, {nullptr, 0}, {nullptr, -1}, {"x", 5}, {"x", 6}};
    const NameMapSlot slots[] = {&named, &numeric};
    fillNameMaps(catalogueFolder(6), rows, slots);
    // Checked before the lookups below, because operator[] would add a missing name with a null
    // handle, and two null handles could compare equal.
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named["a"].holder(), named["b"].holder());
    EXPECT_EQ(numeric, (NameIdMap{{"x", 5}}));
}

}  // namespace
