/*
 * Checks how animation tracks find a value for a frame and how the playback controller turns
 * elapsed milliseconds into frames. Most track tests write keys to a byte string, read them back
 * through a memory buffer and evaluate chosen frames. Controller tests set a length or raw fields,
 * pick a mode, call update and compare time, frame and state. The last test joins the two: an
 * event track supplies the loop start.
 */
#include "Stage/AGController.h"
#include "Stage/AGMemBuffer.h"
#include "Stage/AGTrackCrc.h"
#include "Stage/AGTrackEvent.h"
#include "Stage/AGTrackFloat.h"
#include "Stage/AGTrackPosition.h"
#include "Stage/AGTrackRotation.h"
#include "Utilities/FDebug.h"
#include "Writers/StageWriters.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

AGTrackFloat floatTrack(const std::vector<float>& times, const std::vector<float>& values) {
    const std::string bytes = writeTrack(times, floatValues(values));
    AGMemBuffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                       "t");
    AGTrackFloat track;
    track.read(buffer);
    return track;
}

TEST(AGTrack, KeySearchBlendsAndResumes) {
    AGTrackFloat track = floatTrack({0, 10, 20}, {0, 10, 40});
    // In order, so each search resumes from the keys found last; 5 after 15 restarts at key 0.
    const struct {
        float frame, value;
    } cases[] = {{5, 5}, {15, 25}, {10, 10}, {25, 0}, {5, 5}, {15, 25}, {-1, 0}, {20, 40}};
    // Values between keys are linear: 15 lies halfway from 10 to 20 and gives 25, halfway from 10
    // to 40. Frame 20 hits the last key and gives 40, but 25 is past it and gives 0 instead of
    // holding 40.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(track.evaluate(c.frame), c.value) << c.frame;
    EXPECT_EQ(AGTrackFloat().evaluate(3), 0.0f);

    AGTrackPosition none;
    AGVector3 kept{1, 2, 3};
    none.evaluate(4, kept);
    EXPECT_EQ(kept, (AGVector3{1, 2, 3}));
}

TEST(AGTrack, RotationsBlendAlongTheShortWay) {
    AGTrackRotation track;
    track.m_times = {0, 10};
    const float h = std::sqrt(0.5f);
    // Close keys blend plainly; a key of the opposite sign is negated first.
    track.m_values = {{0, 0, 0, 1}, {0, 0, -0.1f, -0.995f}};
    AGQuaternion q;
    // Negating the second key makes its z and w 0.1 and 0.995, so the midpoint with 0 and 1 is
    // 0.05 and 0.9975. The blend is not scaled back to unit length, which would make w about
    // 0.99875.
    track.evaluate(5, q);
    EXPECT_NEAR(q.z, 0.05f, 1e-6f);
    EXPECT_NEAR(q.w, 0.9975f, 1e-6f);
    // A quarter turn apart: spherical, so the halfway point is a unit quaternion.
    track.m_values = {{0, 0, 0, 1}, {0, 0, h, h}};
    track.evaluate(5, q);
    EXPECT_NEAR(q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    // A quaternion holds the sine of half its angle, so 45 degrees, half of the quarter turn,
    // gives sin(22.5 degrees), about 0.383. A plain blend would give h / 2, about 0.354.
    EXPECT_NEAR(q.z, std::sin(static_cast<float>(M_PI) / 8), 1e-5f);
}

TEST(AGTrack, EventsAndNamesAtFrames) {
    const std::string bytes = writeEventTrack({4, 4, 2}, {12, 30, 7});
    AGMemBuffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                       "e");
    AGTrackEvent events;
    events.read(buffer);
    EXPECT_TRUE(events.hasEvent(4));
    // Event 4 is stored at 12 and again at 30; the first entry wins. An absent event gives 65535.
    EXPECT_EQ(events.eventFrame(4), 12);
    EXPECT_EQ(events.eventFrame(9), 65535);

    // The explicit length keeps both terminators; without it the string would stop at the first
    // one and lose b.pic.
    const std::string names = writeTrack({0, 5}, std::string("a.pic\0b.pic\0", 12));
    AGMemBuffer nameBuffer(reinterpret_cast<const std::uint8_t*>(names.data()),
                           static_cast<std::uint32_t>(names.size()), "n");
    AGTrackCrc crc;
    crc.read(nameBuffer);
    std::string name;
    // Names switch at their key without blending, so 4.9 still gives a.pic. Past the last key,
    // frame 9 goes back to the first name instead of keeping b.pic.
    for (const auto& [frame, want] :
         std::vector<std::pair<float, std::string>>{{0, "a.pic"}, {4.9f, "a.pic"}, {5, "b.pic"}, {9, "a.pic"}}) {
        crc.evaluate(frame, name);
        EXPECT_EQ(name, want) << frame;
    }
    AGTrackCrc().evaluate(1, name);
    EXPECT_EQ(name, "");
}

TEST(AGTrack, ShortTracksRaiseTheFormatError) {
    const std::string full = writeTrack({0, 10}, floatValues({1, 2}));
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        AGMemBuffer buffer(reinterpret_cast<const std::uint8_t*>(full.data()), static_cast<std::uint32_t>(cut),
                           "cut.anm");
        AGTrackFloat track;
        EXPECT_THROW(track.read(buffer), FDebug::wruntime_error) << cut;
    }
}

// Updates of `step` ms; the current frame after each.
std::vector<float> run(AGController& c, std::uint32_t step, int updates) {
    std::vector<float> frames;
    for (int i = 0; i < updates; ++i) {
        c.update(step);
        frames.push_back(c.m_currentFrame);
    }
    return frames;
}

TEST(AGController, ModesReproduceTheirFrames) {
    AGController once;
    once.setLength(10);
    once.setMode(AGController::k_playOnce);
    // 100 ms make 3 frames, so a length of 10 ends at 333.33 ms. The fourth update would reach 400
    // and is held just short of the end, which keeps the frame below 10.
    const std::vector<float> frames = run(once, 100, 4);
    EXPECT_FLOAT_EQ(frames[0], 3);
    EXPECT_FLOAT_EQ(frames[1], 6);
    EXPECT_FLOAT_EQ(frames[2], 9);
    EXPECT_FLOAT_EQ(frames[3], 9.999996f);
    EXPECT_EQ(once.m_state, AGController::k_ended);
    EXPECT_FLOAT_EQ(once.m_time, 333.33322f);

    const struct {
        const char* name;
        float loopStart;
        std::uint32_t step;
        float time, frame;
        std::uint32_t state;
    } loops[] = {
        {"wraps", 0, 1030, 30, 0.9f, AGController::k_running},
        {"to the loop start", 15, 1030, 530, 15.9f, AGController::k_wrapped},
        {"twice", 0, 2500, 500, 15, AGController::k_running},
    };
    // Here 30 frames last 1000 ms, so loop start 15 is 500 ms in: 1030 ms overruns by 30 and lands
    // on 530, frame 15.9. A loop start of 0 leaves the state at k_running.
    for (const auto& l : loops) {
        SCOPED_TRACE(l.name);
        AGController loop;
        loop.m_lastFrame = 29;
        loop.m_endTime = 1000;
        loop.m_loopStart = l.loopStart;
        loop.update(l.step);
        EXPECT_NEAR(loop.m_time, l.time, 1e-3f);
        EXPECT_NEAR(loop.m_currentFrame, l.frame, 1e-4f);
        EXPECT_EQ(loop.m_state, l.state);
    }

    AGController pingPong;
    pingPong.setLength(10);
    pingPong.setMode(AGController::k_pingPong);
    const std::vector<float> bounce = run(pingPong, 110, 5);  // 110, 220, 330, 333.3 (turns), 223.3
    // Ping-pong rounds its frames down: 223.3 ms is 6.7 frames, reported as 6.
    for (const float f : bounce) EXPECT_EQ(f, std::floor(f));
    EXPECT_EQ(pingPong.m_direction, -1.0f);
    EXPECT_FLOAT_EQ(bounce[4], 6);

    AGController forwardBack;
    forwardBack.setLength(10);
    forwardBack.setMode(AGController::k_forwardThenReverse);
    // 400 ms overruns the 333.3 ms length, which changes the mode itself to k_reverseOnce; the
    // second update then runs back to 0 and ends.
    forwardBack.update(400);
    EXPECT_EQ(forwardBack.m_mode, AGController::k_reverseOnce);
    forwardBack.update(400);
    EXPECT_EQ(forwardBack.m_time, 0.0f);
    EXPECT_EQ(forwardBack.m_state, AGController::k_ended);

    AGController camera;
    camera.setLength(10);
    camera.seekToEnd();
    EXPECT_EQ(camera.m_currentFrame, 9.0f);
    EXPECT_EQ(camera.m_state, AGController::k_running);
}

TEST(AGController, WithoutLengthNothingMovesAndLoopsHold) {
    for (const std::uint32_t mode : {2u, 3u, 4u, 5u, 6u, 7u}) {
        AGController still;  // last frame 0
        still.setMode(mode);
        still.update(500);
        EXPECT_EQ(still.m_time, 0.0f) << mode;
    }
    // A last frame without an end time: the wrapping modes hold instead of looping for ever.
    for (const std::uint32_t mode : {3u, 5u}) {
        AGController broken;
        broken.m_lastFrame = 9;
        broken.m_endTime = 0;
        broken.setMode(mode);
        broken.update(100);
        EXPECT_EQ(broken.m_time, 0.0f) << mode;
    }
    // A tiny length against a huge step wraps at once, to where single steps would land.
    const struct {
        std::uint32_t mode;
        float endTime, speed;
        std::uint32_t elapsed;
        float time;
    } wraps[] = {
        {3, 1e-3f, 1e6f, 4000, std::fmod(4e9f, 1e-3f)},
        {5, 1e-3f, 1e6f, 4000, 1e-3f - std::fmod(4e9f, 1e-3f)},
        {3, 1000.0f, 1.0f, 300000, 1000.0f},  // many whole lengths: ends on the length, not 0
        {5, 1000.0f, 1.0f, 300000, 0.0f},
    };
    // 4000 ms at speed 1e6 is 4e9, where neighbouring floats lie 256 apart, so taking off 1e-3
    // again and again would change nothing and never finish. In both pairs mode 5 lands on the
    // length minus the result of mode 3.
    for (const auto& w : wraps) {
        AGController fast;
        fast.m_lastFrame = 9;
        fast.m_endTime = w.endTime;
        fast.m_speed = w.speed;
        fast.setMode(w.mode);
        fast.update(w.elapsed);
        EXPECT_FLOAT_EQ(fast.m_time, w.time) << w.mode << " " << w.endTime;
    }
}

TEST(AGController, LoopStartComesFromTheEvents) {
    const std::string bytes = writeEventTrack({2, 4}, {3, 15});
    AGMemBuffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                       "e");
    AGTrackEvent events;
    events.read(buffer);
    AGController c;
    c.setMode(AGController::k_hold);
    c.m_time = 50;
    // Event 4's frame, 15, becomes the loop start; the call also switches k_hold to k_loop and
    // rewinds the time from 50.
    c.startFromEvents(events);
    EXPECT_EQ(c.m_loopStart, 15.0f);
    EXPECT_EQ(c.m_mode, AGController::k_loop);
    EXPECT_EQ(c.m_time, 0.0f);
    AGTrackEvent none;
    c.setMode(AGController::k_hold);
    c.startFromEvents(none);
    EXPECT_EQ(c.m_loopStart, 0.0f);
    EXPECT_EQ(c.m_mode, AGController::k_hold);
}

}  // namespace
