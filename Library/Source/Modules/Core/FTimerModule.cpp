/*
 * Gives the time since the module was built by subtracting m_start from the process clock at each
 * read; the clock thread only brackets the span in which that counts. clockNow asks the published
 * service and falls back to the reading the engine kept.
 */
#include "Modules/Core/FTimerModule.h"

#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformWindows.h"

namespace {

std::uint32_t makeRunWord() {
    return GetTickCount() ^ (GetCurrentProcessId() << 16) ^ static_cast<std::uint32_t>(processClockMilliseconds());
}

}  // namespace

std::uint32_t clockNow() {
    FServiceUse<FClockService> clock(FEngine::k_slotClock);
    if (clock) return clock->now();
    auto* engine = static_cast<FEngine*>(clock.engine());
    return engine ? engine->m_lastClockMs.load(std::memory_order_relaxed) : 0;
}

FTimerModule::FTimerModule() : m_start(processClockMilliseconds()), m_runWord(makeRunWord()) {
    m_service.publish();
    setWaitClock(&clockNow);
    FLogHooks::setClock(&clockNow);
}

FTimerModule::~FTimerModule() {
    // Saved before the withdrawal, so that clockNow has a fresh fallback the moment the service is
    // gone.
    if (FEngine* engine = FEngine::instance()) engine->m_lastClockMs = read();
    m_service.withdraw();
    setWaitClock(nullptr);
    FLogHooks::setClock({});
    try {
        stopClock();
    } catch (...) {
        // An error was reported: the clock thread unwinds by itself.
    }
}

void FTimerModule::startComplete() { m_clock.start(); }

void FTimerModule::onStop() {
    FModule::onStop();
    stopClock();
}

void FTimerModule::stopClock() {
    // The clock thread releases m_stopped once, and only if it ran; a second wait, or one without
    // the thread, would never return.
    if (m_clockStopped || m_clock.state() != FRunnable::k_stateRunning) return;
    m_stopRequested.release();
    m_stopped.wait(INFINITE);
    m_clockStopped = true;
}

std::uint32_t FTimerModule::read() const {
    if (!m_counting.load(std::memory_order_acquire)) return m_held.load(std::memory_order_relaxed);
    return static_cast<std::uint32_t>(processClockMilliseconds() - m_start.load(std::memory_order_relaxed));
}

std::uint32_t FTimerModule::Service::shift(std::uint32_t deltaMs) {
    // Moving the origin from 5000 to 5500 turns a reading of 7000 at process time 12000 into 6500.
    m_module.m_start.fetch_add(static_cast<long>(deltaMs), std::memory_order_relaxed);
    return deltaMs;
}

void FTimerModule::Clock::work() {
    m_module.onRunning();
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    SetThreadAffinityMask(GetCurrentThread(), 1);
    m_module.m_counting.store(true, std::memory_order_release);
    // The time is computed when read: the thread only marks the span in which the clock counts.
    m_module.m_stopRequested.wait(INFINITE);
    // Taken while m_counting is still true, since read would otherwise just return the old m_held.
    m_module.m_held.store(m_module.read(), std::memory_order_relaxed);
    m_module.m_counting.store(false, std::memory_order_release);
    m_module.m_stopped.release();
}
