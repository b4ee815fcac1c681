/*
 * Advances a clock in milliseconds, scaled by the speed, and bounds it by the play mode before
 * truncating it to a whole frame. setFrameCount supplies the bounds and has to come first, since
 * advance does nothing while the last frame is 0.
 */
#include "Graphics3D/ValueController.h"

#include "Stage/AGController.h"

#include <cmath>

void ValueController::setFrameCount(float frames) {
    // The small cut keeps the end time inside the last frame: 10 frames give about 333.3332 ms,
    // which truncates to frame 9, not 10.
    m_duration = m_msPerFrame * frames - 0.0001f;
    m_lastFrame = frames - 1.0f;
    if (m_lastFrame < 0.0f) m_lastFrame = 0.0f;
}

float ValueController::currentFrame() const {
    float f = m_frame + static_cast<float>(m_frameOffset);
    // Without this guard a last frame of 0 would never end the loop. With last frame 9, frame 7
    // and offset 5, 12 becomes 3.
    if (m_lastFrame > 0.0f)
        while (f > m_lastFrame) f -= m_lastFrame;
    return f;
}

void ValueController::advance(std::uint32_t elapsedMs) {
    if (m_lastFrame == 0.0f) return;
    const float s = m_speed * static_cast<float>(elapsedMs);
    const float d = m_duration;
    switch (m_mode) {
        case k_playOnce:
            m_time += s;
            if (m_time > d) {
                m_time = d;
                m_state = k_finished;
            }
            break;
        case k_loop:
            m_time += s;
            if (m_time > d) {
                if (d > 0.0f) {
                    wrapTimeDown(m_time, d);
                } else {
                    m_time = 0.0f;
                }
                if (m_loopStartFrame != 0.0f) {
                    m_state = k_wrapped;
                    // Converts the start frame to milliseconds: frame 6 adds 200 ms to the wrapped
                    // time.
                    m_time += m_loopStartFrame / 0.03f;
                }
            }
            break;
        case k_playOnceBackwards:
            m_time -= s;
            if (m_time < 0.0f) {
                m_time = 0.0f;
                m_state = k_finished;
            }
            break;
        case k_loopBackwards:
            m_time -= s;
            if (d > 0.0f) {
                wrapTimeUp(m_time, d);
            } else if (m_time < 0.0f) {
                m_time = 0.0f;
            }
            break;
        case k_forwardThenBackwards:
            m_time += s;
            if (m_time > d) {
                m_time = d;
                // The mode itself is changed, so later calls run backwards and finish at 0;
                // playing again needs the mode set anew.
                m_mode = k_playOnceBackwards;
            }
            break;
        case k_pingPong:
            m_time += m_direction * s;
            if (m_time > d) {
                m_time = d;
                m_direction = -m_direction;
            } else if (m_time <= 0.0f) {
                m_time = 0.0f;
                m_direction = -m_direction;
            }
            break;
        default:
            break;
    }
    m_frame = std::trunc(m_time * 0.03f);
    if (m_state == k_finished && m_onFinished) {
        auto finished = std::move(m_onFinished);
        // Emptied before the call, so a callback may install a successor without losing it.
        m_onFinished = nullptr;
        finished();
    }
}
