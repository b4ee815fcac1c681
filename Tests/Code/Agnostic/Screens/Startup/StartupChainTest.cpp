// The whole start-up chain on the game's own screen factory and pack: notice, opening movie,
// logos, intro movie, title, loading, then the main menu.
#include "Agnostic/Application/ScreenFactory.h"
#include "Agnostic/Screens/Interactive/ScreenHelpers.h"
#include "Support/Engine/ModuleTesting.h"
#include "Support/Engine/ScreenHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace startup;

namespace {

TEST(StartupChain, WalksFromTheNoticeToTheMainMenu) {
    ScreenFactory screens;
    screenharness::ScreenHarness harness(screens);
    ASSERT_EQ(harness.currentId(), k_noticeScreen);  // the start-up's first screen
    ASSERT_TRUE(harness.runUntilShown(k_mainMenuScreen, 60000, 10));
    harness.run(2000, 10);

    EXPECT_EQ(harness.shownIds(), (std::vector<std::int32_t>{0, 8, 2, 900, 7, 4, 5}));
    EXPECT_EQ(harness.currentId(), k_mainMenuScreen);
    EXPECT_EQ(harness.requests(k_mainMenuScreen), 1);

    const auto span = [&](std::int32_t from, std::int32_t to) { return harness.shownAt(to) - harness.shownAt(from); };
    EXPECT_EQ(span(k_noticeScreen, k_openingMovieScreen), 10000);
    EXPECT_EQ(span(k_logoScreen, k_introMovieScreen), 4200 + 10);  // the last fade ends its group a frame later
    EXPECT_EQ(span(k_titleScreen, k_loadingScreen), 10 * 10 + 3000);
    EXPECT_GT(span(k_openingMovieScreen, k_logoScreen), 0);
    EXPECT_GT(span(k_introMovieScreen, k_titleScreen), 0);
}

}  // namespace
