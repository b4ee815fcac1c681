// ValueController: the clock of every 3D back-end animation. Turns elapsed milliseconds into a
// frame number (0.03 frames per millisecond) under one of six play modes. Owned by value by the
// thing it times; used by the thread that draws 3D content.
#pragma once

#include <cstdint>
#include <functional>

class ValueController {
public:
    enum Mode : std::int32_t {
        k_playOnce = 1,
        k_loop = 2,
        k_playOnceBackwards = 3,
        k_loopBackwards = 4,
        k_forwardThenBackwards = 5,
        k_pingPong = 6,
    };
    enum State : std::int32_t { k_running = 0, k_finished = 1, k_wrapped = 4 };

    virtual ~ValueController() = default;

    // The play-mode step; nothing at all while lastFrame is 0.
    void advance(std::uint32_t elapsedMs);
    // duration = msPerFrame x frames - 0.0001; lastFrame = frames - 1 (at least 0).
    void setFrameCount(float frames);
    // frame + frameOffset, reduced by lastFrame while above it.
    float currentFrame() const;

    std::int32_t m_mode = k_loop;
    std::int32_t m_state = k_running;
    float m_frame = 0.0f;
    float m_time = 0.0f;
    float m_lastFrame = 0.0f;
    float m_duration = 0.0f;
    float m_msPerFrame = 33.333332f;
    float m_loopStartFrame = 0.0f;
    float m_speed = 1.0f;
    float m_framesPerSecond = 30.0f;
    std::uint32_t m_frameOffset = 0;
    float m_direction = 1.0f;
    // Called once when the state becomes finished, then dropped.
    std::function<void()> m_onFinished;
};
