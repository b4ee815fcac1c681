#include "Graph/FEffect2D.h"

#include "Graph/FSceneObject2D.h"
#include "Utilities/FCallOnOwnerThread.h"

#include <vector>

FEffect2D::~FEffect2D() {
    FScopedLock guard(lock());
    m_endListeners.clear();
}

void FEffect2D::update(std::int32_t now, std::int32_t elapsed) {
    m_now = now;
    if (!m_running) return;
    if (m_countFromSet) {
        m_countFromSet = false;
        // Started by an end in this very update (later in the set): no time since the mark yet.
        const std::int32_t sinceMark = clockDifference(now, m_countFrom);
        if (elapsed != 0 && sinceMark >= 0) elapsed = sinceMark;
    }
    if (elapsed != 0) step(elapsed);
}

void FEffect2D::resume() {
    m_running = 1;
    m_countFromSet = false;
    m_runEnded = false;
}

void FEffect2D::pause() { m_running = 0; }

void FEffect2D::finish() {
    if (m_runEnded) return;
    // Marked first: a finish from the end value's set-up or from a listener ends nothing more.
    m_runEnded = true;
    onFinish();
    pauseOnOwnerThread();
    notify(m_endListeners);
}

void FEffect2D::notify(const ListenerSet& set) {
    std::vector<Listener> listeners;
    {
        FScopedLock guard(lock());
        listeners.assign(set.begin(), set.end());
    }
    for (const Listener& listener : listeners) {
        if (const FDelegate<void()>* callback = listener.get()) callback->invoke();
    }
}

void FEffect2D::step(std::int32_t) {}

void FEffect2D::resumeOnOwnerThread() { callVirtualOnOwnerThread(this, &FEffect2D::resume); }
void FEffect2D::pauseOnOwnerThread() { callVirtualOnOwnerThread(this, &FEffect2D::pause); }
void FEffect2D::finishOnOwnerThread() { callVirtualOnOwnerThread(this, &FEffect2D::finish); }

void FEffect2D::addEndListener(const Listener& listener) {
    FScopedLock guard(lock());
    m_endListeners.insert(listener);
}

void FEffect2D::removeEndListener(const Listener& listener) {
    FScopedLock guard(lock());
    m_endListeners.erase(listener);
}

bool FEffect2D::isRunning() const {
    return callLocked(this, [](const FEffect2D* self) { return self->m_running != 0; });
}

std::int32_t FEffect2D::endedAt() const {
    return callLocked(this, [](const FEffect2D* self) { return self->m_endedAt; });
}

void FEffect2D::countFrom(std::int32_t clockMs) {
    m_countFrom = clockMs;
    m_countFromSet = true;
}

void FEffect2D::noteTimeUp(std::int32_t overrun) {
    const double real = m_speed > 0.0f ? overrun / static_cast<double>(m_speed) : 0.0;
    m_endedAt = m_now - static_cast<std::int32_t>(real);
}

void FEffect2D::stepPart(FEffect2D& part, std::int32_t elapsed) {
    part.m_now = m_now;
    part.step(elapsed);
}

void FEffect2D::setTargetOnOwnerThread(FSceneObject2D* target) {
    marshalCall(this, &FEffect2D::setLinkedObject, target);
}

std::int32_t FEffect2D::scaled(std::int32_t elapsed) {
    const double exact = static_cast<double>(m_speed) * elapsed + m_speedCarry;
    const auto whole = static_cast<std::int32_t>(exact);
    m_speedCarry = exact - whole;
    return whole;
}

bool FEasedEffect2D::advance(std::int32_t elapsed) {
    m_elapsed += scaled(elapsed);
    if (m_elapsed < m_duration) return true;
    // A duration of 0 cannot loop: it ends like a single run.
    if (!m_loop || m_duration <= 0) {
        noteTimeUp(m_elapsed - m_duration);
        onTimeUp();
        return false;
    }
    m_elapsed %= m_duration;
    return true;
}

void FEasedEffect2D::onTimeUp() { finishOnOwnerThread(); }

void FEasedEffect2D::resetClock(std::int32_t duration, std::int32_t curve) {
    beginRun();
    m_elapsed = 0;
    m_duration = duration;
    m_curve = curve;
}

void FEasedEffect2D::startClock(std::int32_t duration, std::int32_t curve, bool startFlag) {
    resetClock(duration, curve);
    if (startFlag) resumeOnOwnerThread();
}
