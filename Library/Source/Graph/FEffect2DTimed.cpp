/*
 * Drives three effects from elapsed milliseconds: a cosine blink, a one-shot or repeating timer,
 * and a frame stepper. A start method stores the set-up and calls beginRun; step then moves a
 * counter by the scaled time and works out the present state from it. When the time is up, step
 * reports the overshoot through noteTimeUp before it asks for the finish, while a repeating timer
 * calls notifyEnd and keeps running.
 */
#include "Graph/FEffect2DTimed.h"

#include "Graph/FSceneObject2D.h"
#include "Utilities/FCallOnOwnerThread.h"

#include <algorithm>
#include <cmath>

void FBlinkEffect2D::start(std::int32_t minAlpha, std::int32_t phase, std::int32_t duration, std::int32_t period,
                           bool startFlag) {
    // Midpoint and swing of the cosine: a minimum of 55 gives base 155 and amplitude 100, so the
    // alpha moves between 55 and 255.
    m_base = (minAlpha + 255) / 2;
    m_amplitude = 255 - m_base;
    m_elapsed = phase;
    m_duration = duration;
    m_period = period;
    m_endless = duration == 0 ? 1 : 0;
    beginRun();
    if (FSceneObject2D* object = target()) object->setAlpha(255);
    if (startFlag) resumeOnOwnerThread();
}

void FBlinkEffect2D::startOnOwnerThread(std::int32_t minAlpha, std::int32_t phase, std::int32_t duration,
                                        std::int32_t period, bool startFlag) {
    marshalCall(this, &FBlinkEffect2D::start, minAlpha, phase, duration, period, startFlag);
}

// The curve starts at its peak: with base 155, amplitude 100 and period 1000, elapsed 0 gives 255
// and elapsed 500 gives 55.
std::int32_t FBlinkEffect2D::alphaAt(std::int32_t elapsed) const {
    return truncToInt(std::cos(elapsed * 6.283185 / m_period) * m_amplitude + m_base);
}

void FBlinkEffect2D::step(std::int32_t elapsed) {
    m_elapsed += scaled(elapsed);
    FSceneObject2D* object = target();
    // The last alpha is taken at m_duration rather than at the overshot time, so it does not
    // depend on the step's length.
    if (!m_endless && m_elapsed >= m_duration) {
        noteTimeUp(m_elapsed - m_duration);
        if (object) {
            object->setAlpha(static_cast<std::uint8_t>(alphaAt(m_duration)));
            object->setVisibleOnOwnerThread(true);
        }
        finishOnOwnerThread();
        return;
    }
    if (object) {
        object->setAlpha(static_cast<std::uint8_t>(alphaAt(m_elapsed)));
        object->setVisible(1);
    }
}

void FBlinkEffect2D::onFinish() {
    if (FSceneObject2D* object = target()) object->setAlpha(255);
}

void FDelayEffect2D::start(std::int32_t delay, bool startFlag) {
    m_total = m_remaining = delay;
    m_repeating = false;
    beginRun();
    if (startFlag) resumeOnOwnerThread();
}

void FDelayEffect2D::setDelayOnOwnerThread(std::int32_t delay, bool startFlag) {
    marshalCall(this, &FDelayEffect2D::start, delay, startFlag);
}

void FDelayEffect2D::startRepeating(std::int32_t delay) {
    start(std::max(delay, 0), true);
    // start clears m_repeating, so the flag has to be set after it.
    m_repeating = true;
}

void FDelayEffect2D::startRepeatingOnOwnerThread(std::int32_t delay) {
    marshalCall(this, &FDelayEffect2D::startRepeating, delay);
}

void FDelayEffect2D::step(std::int32_t elapsed) {
    // A negative rest means the delay has already run out; 0 must pass, because a delay of 0
    // begins there.
    if (!m_running || m_remaining < 0) return;
    m_remaining -= scaled(elapsed);
    if (m_remaining > 0) return;
    if (!m_repeating) {
        noteTimeUp(-m_remaining);
        finishOnOwnerThread();
        return;
    }
    // One end for every delay the step went past (a delay of 0: one a step); a listener may
    // pause the timer or start it anew, which ends the round.
    const std::int32_t total = m_total;
    if (total <= 0) {
        m_remaining = 0;
        notifyEnd();
        return;
    }
    while (m_remaining <= 0 && m_running && m_repeating && m_total == total) {
        // Topping up before the call leaves a listener's new start untouched. With a delay of 100,
        // 20 left and a step of 250, the rest goes from -230 to -130, -30 and 70: three ends, and
        // 70 still to wait.
        m_remaining += total;
        notifyEnd();
    }
}

void FFrameSequenceEffect2D::start(std::int32_t first, std::int32_t last, std::int32_t duration, bool loop) {
    if (last == -1) last = m_proxy ? m_proxy->frameCount() - 1 : first;
    m_first = first;
    m_last = last;
    m_duration = duration;
    m_loop = loop ? 1 : 0;
    m_frameListeners.clear();
    show(first);
    m_current = first;
    m_elapsed = 0;
    beginRun();
}

void FFrameSequenceEffect2D::startOnOwnerThread(std::int32_t first, std::int32_t last, std::int32_t duration,
                                                bool loop) {
    marshalCall(this, &FFrameSequenceEffect2D::start, first, last, duration, loop);
}

void FFrameSequenceEffect2D::play(std::int32_t first, std::int32_t last, std::int32_t duration, bool loop) {
    start(first, last, duration, loop);
    resume();
}

void FFrameSequenceEffect2D::addFrameListener(std::int32_t frame, const Listener& listener) {
    m_frameListeners[frame].insert(listener);
}

void FFrameSequenceEffect2D::step(std::int32_t elapsed) {
    m_elapsed += scaled(elapsed);
    if (m_elapsed >= m_duration) {
        // A duration of 0 cannot loop: it ends like a single run.
        if (!m_loop || m_duration <= 0) {
            noteTimeUp(m_elapsed - m_duration);
            finishOnOwnerThread();
            return;
        }
        m_current = m_first;
        m_elapsed %= m_duration;
        show(m_first);
    }
    // The frames share the duration evenly: for frames 3 to 6 over 400 ms, 250 ms gives 3 + 4 *
    // 250 / 400 = 5. The 64-bit product cannot overflow.
    const auto goal =
        static_cast<std::int32_t>(m_first + (std::int64_t{m_last} - m_first + 1) * m_elapsed / m_duration);
    if (m_current == goal) return;
    const std::int32_t direction = goal > m_current ? 1 : -1;
    // A long step may pass several frames: the listeners of each one are called in order, but only
    // the frame arrived at is shown.
    while (m_current != goal) {
        m_current += direction;
        callFrameListeners(m_current);
    }
    show(m_current);
}

void FFrameSequenceEffect2D::onFinish() {
    while (m_current < m_last) show(++m_current);
}

void FFrameSequenceEffect2D::show(std::int32_t frame) {
    if (m_proxy) m_proxy->playFromOnOwnerThread(frame);
}

void FFrameSequenceEffect2D::callFrameListeners(std::int32_t frame) {
    const auto found = m_frameListeners.find(frame);
    if (found != m_frameListeners.end()) notify(found->second);
}
