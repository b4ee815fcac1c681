/*
 * Checks the clock that drives an animation. advance takes a step in milliseconds and moves m_time
 * according to the play mode; m_frame, m_state and m_direction follow from that. currentFrame then
 * combines m_frame with an offset.
 */
#include "Graphics3D/ValueController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets only the mode and the frame count; the other fields keep their defaults.
ValueController controller(std::int32_t mode, float frames) {
    ValueController c;
    c.m_mode = mode;
    c.setFrameCount(frames);
    return c;
}

TEST(ValueController, PlayModesStepTheClock) {
    struct Case {
        std::int32_t mode;
        std::uint32_t steps[3];
        float expectedTime;
        std::int32_t expectedState;
    };
    // 11 frames: duration 366.66653 ms.
    const float d = 33.333332f * 11 - 0.0001f;
    for (const Case c :
         {Case{ValueController::k_playOnce, {300, 100, 0}, d, ValueController::k_finished},
          Case{ValueController::k_loop, {300, 100, 0}, 400 - d, ValueController::k_running},
          Case{ValueController::k_loopBackwards, {100, 0, 0}, d - 100, ValueController::k_running},
          Case{ValueController::k_forwardThenBackwards, {400, 100, 0}, d - 100, ValueController::k_running},
          Case{ValueController::k_playOnceBackwards, {100, 0, 0}, 0, ValueController::k_finished}}) {
        ValueController v = controller(c.mode, 11);
        // The looping clock goes to 400 ms and wraps to 400 - 366.67 = 33.33. The backwards loop
        // starts at 0, so 100 ms takes it to 266.67. The zero steps must leave the time where it
        // is.
        for (const std::uint32_t step : c.steps) v.advance(step);
        EXPECT_NEAR(v.m_time, c.expectedTime, 1e-3f) << c.mode;
        EXPECT_EQ(v.m_state, c.expectedState) << c.mode;
        EXPECT_EQ(v.m_frame, std::trunc(v.m_time * 0.03f)) << c.mode;
    }
}

TEST(ValueController, PingPongTurnsAtBothEnds) {
    ValueController v = controller(ValueController::k_pingPong, 11);
    v.advance(400);
    // The 33 ms of overshoot are dropped, not played backwards: the clock stops exactly at the end
    // and only turns round.
    EXPECT_FLOAT_EQ(v.m_time, v.m_duration);
    EXPECT_EQ(v.m_direction, -1.0f);
    v.advance(500);
    EXPECT_EQ(v.m_time, 0.0f);
    EXPECT_EQ(v.m_direction, 1.0f);
}

TEST(ValueController, LoopStartAndFinishCallback) {
    ValueController loop = controller(ValueController::k_loop, 11);
    loop.m_loopStartFrame = 3;
    loop.advance(400);
    EXPECT_EQ(loop.m_state, ValueController::k_wrapped);
    // Frame 3 starts at 100 ms, so the wrap lands at 400 - 366.67 + 100 = 133.33.
    EXPECT_NEAR(loop.m_time, 400 - loop.m_duration + 100, 1e-3f);

    ValueController once = controller(ValueController::k_playOnce, 11);
    int calls = 0;
    once.m_onFinished = [&calls] { ++calls; };
    once.advance(1000);
    // A finished animation must not report its end a second time.
    once.advance(1000);
    EXPECT_EQ(calls, 1);

    // A one-frame (or unset) animation never moves nor finishes.
    ValueController still = controller(ValueController::k_playOnce, 1);
    still.m_onFinished = [&calls] { ++calls; };
    still.advance(1000);
    EXPECT_EQ(still.m_time, 0.0f);
    EXPECT_EQ(calls, 1);
}

TEST(ValueController, CurrentFrameRepeatsOverLastFrame) {
    ValueController v = controller(ValueController::k_loop, 5);  // last frame 4
    v.m_frame = 3;
    v.m_frameOffset = 3;
    EXPECT_EQ(v.currentFrame(), 2.0f);  // 6 - 4
    v.m_frameOffset = 1;
    // 3 + 1 equals the last frame, which is still allowed; only a sum above it wraps.
    EXPECT_EQ(v.currentFrame(), 4.0f);
}

}  // namespace
