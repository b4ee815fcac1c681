// The game's factories: screens by id, asset objects by record kind, widgets by type hash.
#include "Agnostic/Avatars/MenuAvatarScene.h"
#include "Agnostic/Application/GameFactories.h"
#include "Agnostic/Application/ScreenFactory.h"
#include "Agnostic/Screens/Layouts/ModuleScreenFolders.h"
#include "Agnostic/Screens/Show/BigBoard.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Audio/FMusicAsset.h"
#include "Audio/FSoundAsset.h"
#include "Agnostic/Screens/Widgets/CheckBoxWidget.h"
#include "Agnostic/Screens/Widgets/CreditsWidget.h"
#include "Agnostic/Screens/Widgets/MenuListWidget.h"
#include "Agnostic/Screens/Widgets/KeyboardWidget.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FButtonSkin.h"
#include "Graph/FDataAsset.h"
#include "Graph/FImageWidget.h"
#include "Graph/FTextEntryWidget.h"
#include "Graph/FTextWidget.h"
#include "Graph/FVideoAsset.h"
#include "Graph/FFont.h"
#include "Images/FImage.h"
#include "Support/Engine/ScreenHarness.h"

#include <gtest/gtest.h>

#include <typeinfo>

// The ids probe both edges of the known set: 8 and 900 have rows, while 9 and 10 just above 8, and
// 899 and 901 on either side of 900, have none, nor does -1. An id without a row must also come
// back from createScreen as an empty pointer.
TEST(ScreenFactory, EveryIdOfTheGameHasARowAndOtherIdsGiveNothing) {
    for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 900}) EXPECT_TRUE(ScreenFactory::row(id)) << id;
    ScreenFactory factory;
    for (std::int32_t id : {-1, 9, 10, 899, 901}) {
        EXPECT_FALSE(ScreenFactory::row(id)) << id;
        EXPECT_FALSE(factory.createScreen(id)) << id;
    }
    // Rows whose screen the game does not have yet make nothing (the current screen stays).
    for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 900}) {
        // A row may exist with no maker, so finding a row does not promise a screen. This loop
        // covers just those rows; the next test covers the ones with a maker.
        if (!ScreenFactory::row(id)->maker) {
            EXPECT_FALSE(factory.createScreen(id)) << id;
        }
    }
}

TEST(ScreenFactory, EachBuiltScreenIsShownAsItsRowsClass) {
    ScreenFactory factory;
    layouts::ModuleScreenFolders folders;
    // The installer hands back the service that was in place, which is kept so that the last line
    // of the test can put it back for later tests in the same process.
    layouts::ScreenFolderService* const previous = layouts::installScreenFolders(&folders);
    {
        // The inner block ends the harness and its screens while the local folders are still
        // installed and alive.
        screenharness::ScreenHarness harness(factory);
        for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 900}) {
            const ScreenFactory::Row row = *ScreenFactory::row(id);
            if (!row.maker) continue;
            harness.request(id);
            EXPECT_TRUE(harness.runUntilShown(id, 1000)) << row.className;
            const FSharedPtr<FScreenBase> screen = harness.application().currentScreen();
            ASSERT_TRUE(screen) << row.className;
            // The dereference gives the dynamic type of the screen. The text of a type name is up
            // to the compiler, for example 8BigBoard for a global class BigBoard with GCC, so the
            // row's class name is searched for inside it rather than compared whole.
            EXPECT_NE(std::string(typeid(*screen).name()).find(row.className), std::string::npos) << row.className;
        }
    }
    layouts::installScreenFolders(previous);
}

TEST(SceneObjectFactory, MakesTheAssetOfEachRecordKind) {
    // Kind 5 is left out between 4 and 6 on purpose of the table: it makes nothing, as the last
    // line of the test checks together with kinds outside 0 to 7.
    const struct {
        std::int16_t kind;
        const std::type_info* type;
    } kinds[] = {
        {0, &typeid(FDataAsset)},  {1, &typeid(FFont)},       {2, &typeid(FMusicAsset)}, {3, &typeid(FImage)},
        {4, &typeid(FSoundAsset)}, {6, &typeid(FButtonSkin)}, {7, &typeid(FVideoAsset)},
    };
    for (const auto& expected : kinds) {
        const FAssetRef asset = SceneObjectFactory::create(expected.kind);
        ASSERT_TRUE(asset) << expected.kind;
        EXPECT_EQ(typeid(*asset), *expected.type) << expected.kind;
    }
    for (std::int16_t kind : {5, 8, -1, 100}) EXPECT_FALSE(SceneObjectFactory::create(kind)) << kind;
}

TEST(WidgetFactory, MakesEachBuiltWidgetIntoItsParentAndNothingForOtherHashes) {
    // The hashes are the keys by which a widget type is asked for, so changing one here without
    // the factory makes create return nothing and stops the test at that row.
    const struct {
        std::uint32_t hash;
        const std::type_info* type;
    } built[] = {
        {920622997u, &typeid(FButtonWidget)},
        {969192502u, &typeid(FImageWidget)},
        {1636286499u, &typeid(FTextWidget)},
        {2958882478u, &typeid(FTextEntryWidget)},
        {3086532018u, &typeid(FSceneGroup2D)},
        {4183633203u, &typeid(FPlaceholderWidget)},
        {3745524827u, &typeid(CheckBoxWidget)},
        {1428959861u, &typeid(CreditsWidget)},
        {1021611144u, &typeid(MenuListWidget)},
        {1649306070u, &typeid(MenuAvatarScene)},
        {1255776726u, &typeid(KeyboardWidget)},
        {3116256800u, &typeid(BigBoard)},
        {WidgetFactory::k_stageScene, &typeid(StageScene)},
    };
    const auto holder = makeSharedPtr<FSceneGroup2D>();
    FSceneGroup2D& parent = *holder;
    for (const auto& expected : built) {
        const FSceneObject2DRef widget = WidgetFactory::create(expected.hash, &parent);
        ASSERT_TRUE(widget) << expected.hash;
        EXPECT_EQ(typeid(*widget), *expected.type) << expected.hash;
        // The factory itself adds the widget to the parent, at the end of its children: after the
        // first row the count is 1 and the widget is looked up at index 0, after the second at
        // index 1.
        EXPECT_EQ(parent.getChildAt(static_cast<std::int32_t>(parent.childCount()) - 1).get(), widget.get())
            << expected.hash;
    }
    const std::size_t children = parent.childCount();
    // Other hashes make nothing: the screen module reports a file that uses one.
    for (std::uint32_t hash : {0u, 1u, 123456789u}) EXPECT_FALSE(WidgetFactory::create(hash, &parent)) << hash;
    // An unknown hash must leave the parent untouched too, not just return an empty pointer.
    EXPECT_EQ(parent.childCount(), children);
}
