/*
 * Checks that a mode change, restart or resume on a StageAnimationList reaches the controllers
 * added to it, by reading their time, frame and mode afterwards.
 */
#include "Agnostic/Avatars/StageAnimationList.h"
#include "Stage/AGController.h"

#include <gtest/gtest.h>

namespace {

// Two looping lights of 30 frames, part way through.
struct Lights : testing::Test {
    Lights() {
        for (AGController& light : lights) {
            light.setLength(30);
            // Starts away from both ends, so a jump to frame 0 or 29 shows up in the tests.
            light.m_time = 200.0f;
            light.m_currentFrame = 6.0f;
            list.add(&light);
        }
    }
    AGController lights[2];
    // The list acts on the controllers above through their addresses, so they are declared first
    // and outlive it.
    StageAnimationList list;
};

TEST_F(Lights, TheReverseModesStartEachControllerFromItsEnd) {
    EXPECT_TRUE(list.setMode(AGController::k_reverseLoop));
    for (const AGController& light : lights) {
        EXPECT_EQ(light.m_currentFrame, 29.0f);
        EXPECT_FLOAT_EQ(light.m_time, 29.0f * light.m_msPerFrame);
        EXPECT_EQ(light.m_mode, AGController::k_reverseLoop);
    }
    // Both lights stand on frame 29 here, so reading 0 proves that a forward mode rewinds them.
    EXPECT_TRUE(list.setMode(AGController::k_playOnce));
    for (const AGController& light : lights) {
        EXPECT_EQ(light.m_currentFrame, 0.0f);
        EXPECT_EQ(light.m_mode, AGController::k_playOnce);
    }
}

TEST_F(Lights, RestartAndResumeHoldTheFirstOrTheLastFrame) {
    list.restart();
    for (const AGController& light : lights) {
        EXPECT_EQ(light.m_time, 0.0f);
        EXPECT_EQ(light.m_mode, AGController::k_hold);
    }
    // Resume goes to the last frame, 30 - 1 = 29, and the mode stays on hold.
    EXPECT_TRUE(list.resume());
    for (const AGController& light : lights) {
        EXPECT_EQ(light.m_currentFrame, 29.0f);
        EXPECT_EQ(light.m_mode, AGController::k_hold);
    }
}

TEST(StageAnimationList, AnEmptyListChangesNothing) {
    StageAnimationList empty;
    EXPECT_FALSE(empty.setMode(AGController::k_loop));
    EXPECT_FALSE(empty.resume());
    empty.restart();
    EXPECT_EQ(empty.m_value, 2);
}

}  // namespace
