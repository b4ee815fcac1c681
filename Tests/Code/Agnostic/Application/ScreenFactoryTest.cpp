// The game's screen factory: screens by id.
#include "Agnostic/Application/ScreenFactory.h"
#include "Agnostic/Screens/Layouts/ModuleScreenFolders.h"
#include "Support/Engine/ScreenHarness.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

// Checks the screen table in two steps: first which ids have a row and what the factory returns
// without a maker, then that a screen built from a row can be requested, shown and recognised by
// class. A row may exist with no maker, so finding a row does not mean a screen can be created.
TEST(ScreenFactory, EveryIdOfTheGameHasARowAndOtherIdsGiveNothing) {
    for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 900}) EXPECT_TRUE(ScreenFactory::row(id)) << id;
    ScreenFactory factory;
    for (std::int32_t id : {-1, 9, 10, 899, 901}) {
        EXPECT_FALSE(ScreenFactory::row(id)) << id;
        EXPECT_FALSE(factory.createScreen(id)) << id;
    }
    // Rows whose screen the game does not have yet make nothing (the current screen stays).
    for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 900}) {
        if (!ScreenFactory::row(id)->maker) {
            EXPECT_FALSE(factory.createScreen(id)) << id;
        }
    }
}

TEST(ScreenFactory, EachBuiltScreenIsShownAsItsRowsClass) {
    ScreenFactory factory;
    layouts::ModuleScreenFolders folders;
    // The harness lives in the inner block so that it is destroyed before the previous service is
    // put back and the local folders go out of scope.
    layouts::ScreenFolderService* const previous = layouts::installScreenFolders(&folders);
    {
        screenharness::ScreenHarness harness(factory);
        for (std::int32_t id : {0, 1, 2, 3, 4, 5, 6, 7, 8, 900}) {
            const ScreenFactory::Row row = *ScreenFactory::row(id);
            if (!row.maker) continue;
            harness.request(id);
            EXPECT_TRUE(harness.runUntilShown(id, 1000)) << row.className;
            const FSharedPtr<FScreenBase> screen = harness.application().currentScreen();
            ASSERT_TRUE(screen) << row.className;
            const FScreenBase& shown = *screen;
            // The text of type_info::name() depends on the compiler and may be decorated, for
            // example 8BigBoard for BigBoard with GCC, so the row's class name is searched for
            // inside it rather than compared whole.
            EXPECT_NE(std::string(typeid(shown).name()).find(row.className), std::string::npos) << row.className;
        }
    }
    layouts::installScreenFolders(previous);
}
