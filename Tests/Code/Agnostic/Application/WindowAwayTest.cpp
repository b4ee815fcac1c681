// The window going away and coming back while the application object moves between the game's
// own screens: in full screen leaving the window comes as a minimise, which holds no screen
// switch, so a screen may be switched in or left while the player is away. The show runs on the
// show harness (virtual sound: a host line lasts its sound's length).
#include "Agnostic/Application/GMRApplication.h"
#include "Support/Engine/ShowHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

using showharness::ShowHarness;

namespace {

FApplicationService& window(ShowHarness& harness) { return harness.screens().application().applicationService(); }

}  // namespace

// The show switched in while the player is away comes up paused; back, it plays with its sound
// (the host's opening line is heard to its end, and the first question follows).
TEST(WindowAway, AShowReachedWhileAwayComesUpPausedAndPlaysWithItsSoundOnceBack) {
    ShowHarness harness;
    window(harness).minimized();
    harness.screens().runJobs();
    harness.startShow();
    harness.screens().run(3000);
    EXPECT_EQ(harness.model().m_pauseDepth, 1);
    window(harness).restored();
    harness.screens().runJobs();
    EXPECT_EQ(harness.model().m_pauseDepth, 0);
    EXPECT_TRUE(harness.runUntilPhase(GameScreen::k_buzzersOpen));
    ASSERT_FALSE(harness.lines().empty());
    EXPECT_EQ(harness.lines().front().how, SoundDirector::LineEnd::k_ended);
}

// The window goes away in the turn before the results of a one-player show send it back to the
// menu by themselves: the pause reaches the show, which is then left. Nothing of that pause is
// left behind (a pause depth left set would hold every later show still).
TEST(WindowAway, AShowLeftForTheMenuWhileAwayLeavesNoPauseBehind) {
    ShowHarness harness;
    harness.startShow();
    ASSERT_TRUE(harness.runUntilPhase(GameScreen::k_buzzersOpen));
    GMRGameModel& model = harness.model();
    const std::int32_t winnings[3] = {4200, 1000, 0};
    for (std::int32_t seat = 0; seat < 3; ++seat) model.contestantInSeat(seat)->m_winnings = winnings[seat];
    harness.show().stopShowTimer();
    model.m_roundIndex = 4;
    harness.show().setPhase(GameScreen::k_endOfShow);
    harness.show().dispatchPhase();
    harness.settle();
    harness.screens().run(4000);  // the money is shown: the return to the menu is armed

    window(harness).minimized();
    harness.show().m_returnToMenuHandler->invoke();  // posted behind the minimise, as the timer posts it
    harness.screens().runJobs();
    harness.screens().run(500);
    EXPECT_TRUE(harness.showGone());
    window(harness).restored();
    harness.screens().runJobs();
    EXPECT_EQ(model.m_pauseDepth, 0);
}
