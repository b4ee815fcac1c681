#include "Stage/AGController.h"

#include "Stage/AGOwnerThread.h"
#include "Stage/AGTrackEvent.h"

#include <cmath>

namespace {

// Thirty frames per second of time, whatever the controller's own rate.
constexpr float k_framesPerMs = 0.03f;

// Wraps by whole lengths as a loop does, one length at a time. A step of many lengths (a tiny
// length from a file, a huge speed) takes the remainder at once instead, where single steps
// would take for ever or, below the time's precision, change nothing.
constexpr int k_stepwiseWraps = 64;

}  // namespace

void wrapTimeDown(float& time, float length) {
    for (int i = 0; i < k_stepwiseWraps && time > length; ++i) time -= length;
    if (time > length) {
        time = std::fmod(time, length);
        if (time == 0.0f) time = length;  // as the last single step would leave it
    }
}

void wrapTimeUp(float& time, float length) {
    for (int i = 0; i < k_stepwiseWraps && time < 0.0f; ++i) time += length;
    if (time < 0.0f) {
        time = std::fmod(time, length);
        if (time < 0.0f) time += length;
    }
}

void AGController::update(std::uint32_t elapsed) {
    if (m_lastFrame == 0.0f) return;
    const float step = m_speed * static_cast<float>(elapsed);
    // Without a positive end time the wrapping modes could not wrap: they hold instead.
    const bool noLength = !(m_endTime > 0.0f);
    switch (m_mode) {
        case k_playOnce:
            m_time += step;
            if (m_time > m_endTime) {
                m_state = k_ended;
                m_time = m_endTime;
            }
            break;
        case k_loop:
            if (noLength) return;
            m_time += step;
            if (m_time > m_endTime) {
                wrapTimeDown(m_time, m_endTime);
                if (m_loopStart != 0.0f) {
                    m_state = k_wrapped;
                    m_time += m_loopStart / k_framesPerMs;
                }
            }
            break;
        case k_reverseOnce:
            m_time -= step;
            if (m_time < 0.0f) {
                m_time = 0.0f;
                m_state = k_ended;
            }
            break;
        case k_reverseLoop:
            if (noLength) return;
            m_time -= step;
            wrapTimeUp(m_time, m_endTime);
            break;
        case k_forwardThenReverse:
            m_time += step;
            if (m_time > m_endTime) {
                m_time = m_endTime;
                m_mode = k_reverseOnce;
            }
            break;
        case k_pingPong:
            m_time += m_direction * step;
            if (m_time > m_endTime) {
                m_time = m_endTime;
                m_direction = -m_direction;
            } else if (m_time <= 0.0f) {
                m_time = 0.0f;
                m_direction = -m_direction;
            }
            m_currentFrame = static_cast<float>(static_cast<std::int32_t>(m_time * k_framesPerMs));
            return;
        default:
            return;
    }
    m_currentFrame = m_time * k_framesPerMs;
}

void AGController::setFrameRate(float fps) {
    m_fps = fps;
    m_msPerFrame = 1000.0f / fps;
    if (m_lastFrame != 0.0f) m_endTime = m_msPerFrame * (m_lastFrame + 1.0f) - 0.0001f;
}

void AGController::setLength(std::uint32_t frames) {
    m_lastFrame = frames > 0 ? static_cast<float>(frames - 1) : 0.0f;
    m_endTime = static_cast<float>(frames) * m_msPerFrame - 0.0001f;
}

void AGController::startFromEvents(const AGTrackEvent& events) {
    m_state = k_running;
    m_time = 0.0f;
    m_currentFrame = 0.0f;
    if (events.hasEvent(4)) {
        m_loopStart = static_cast<float>(events.eventFrame(4));
        m_mode = k_loop;
    } else {
        m_loopStart = 0.0f;
    }
}

void AGController::rewind() {
    m_state = k_running;
    m_time = 0.0f;
    m_currentFrame = 0.0f;
}

void AGController::seekToEnd() {
    m_currentFrame = m_lastFrame;
    m_time = m_lastFrame * m_msPerFrame;
}

void AGController::rewindOnOwnerThread() { callStageOnOwnerThread(this, &AGController::rewind); }

void AGController::seekToEndOnOwnerThread() { callStageOnOwnerThread(this, &AGController::seekToEnd); }

void AGController::setModeOnOwnerThread(std::uint32_t mode) {
    callStageOnOwnerThread(this, &AGController::setMode, mode);
}

void AGController::queueSetMode(FThreadCallQueue& queue, AGController* controller, std::uint32_t mode) {
    appendCall(queue, controller, &AGController::setMode, mode);
}

void AGController::queueSetSpeed(FThreadCallQueue& queue, AGController* controller, float speed) {
    appendCall(queue, controller, &AGController::setSpeed, speed);
}
