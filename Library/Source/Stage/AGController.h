// AGController: the clock of every 3D animation. Turns the 3D frame timer's elapsed milliseconds
// into a current frame that tracks are evaluated at, and plays once, looped (optionally back to
// a loop-start frame), backwards, forwards then backwards, or back and forth.
//
// Changed only by the thread that drains the call queue once its owner is live.
#pragma once

#include <cstdint>

class AGTrackEvent;

// A looping clock's wrap: by whole lengths (length > 0), one at a time as a loop steps, the
// remainder at once for a step of very many lengths. Down: while above length; up: while below 0.
void wrapTimeDown(float& time, float length);
void wrapTimeUp(float& time, float length);
class FThreadCallQueue;

class AGController {
public:
    enum Mode : std::uint32_t {
        k_hold = 1,
        k_playOnce = 2,
        k_loop = 3,
        k_reverseOnce = 4,
        k_reverseLoop = 5,
        k_forwardThenReverse = 6,
        k_pingPong = 7,
    };
    enum State : std::uint32_t { k_running = 0, k_ended = 1, k_wrapped = 4 };

    AGController() = default;
    virtual ~AGController() = default;

    // Advances by `elapsed` milliseconds (the 3D frame timer's delta).
    void update(std::uint32_t elapsed);
    // Frames per second: also the milliseconds per frame and, with a length, the end time.
    void setFrameRate(float fps);
    // The loop start from the first event with id 4 (then mode loop); back to frame 0.
    void startFromEvents(const AGTrackEvent& events);
    // An animation of `frames` frames at the current milliseconds per frame.
    void setLength(std::uint32_t frames);
    void rewind();
    void seekToEnd();
    void setMode(std::uint32_t mode) { m_mode = mode; }
    void setSpeed(float speed) { m_speed = speed; }

    // Any thread: the same on the drawing thread (AGOwnerThread.h).
    void rewindOnOwnerThread();
    void seekToEndOnOwnerThread();
    void setModeOnOwnerThread(std::uint32_t mode);
    // Any thread: queue the store without the thread test.
    static void queueSetMode(FThreadCallQueue& queue, AGController* controller, std::uint32_t mode);
    static void queueSetSpeed(FThreadCallQueue& queue, AGController* controller, float speed);

    std::uint32_t m_mode = k_loop;
    std::uint32_t m_state = k_running;
    float m_currentFrame = 0.0f;
    float m_time = 0.0f;
    float m_lastFrame = 0.0f;
    float m_endTime = 0.0f;
    float m_msPerFrame = 33.333332f;
    float m_loopStart = 0.0f;
    float m_speed = 1.0f;
    float m_fps = 30.0f;
    float m_direction = 1.0f;
};
