#include "Modules/Core/FIdleModule.h"

#include "Modules/Core/FThreadPoolModule.h"
#include "Modules/Core/FTimerModule.h"

#include <vector>

FIdleModule::FIdleModule() : FThreadedModule(k_periodMilliseconds) { wake(); }

void FIdleModule::tick(std::uint32_t) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    FThreadPoolService* pool = getService<FThreadPoolService>(FEngine::k_slotThreadPool);
    if (pool) pool->flush();

    // From a copy, outside the lock: a listener may add or remove listeners.
    std::vector<FIdleListener> listeners;
    {
        FScopedLock guard(m_listenersLock);
        listeners.assign(m_listeners.begin(), m_listeners.end());
    }
    for (const FIdleListener& listener : listeners) {
        if (FDelegate<void()>* callback = listener.get()) callback->invoke();
    }
    wake();
    // Nothing to call: no tick until the pool may have a thread to delete. Under the listeners'
    // lock, so that a listener added meanwhile ends the hold (addListener wakes under it).
    FScopedLock guard(m_listenersLock);
    if (m_listeners.empty()) holdTicksUntil(pool ? pool->nextFlushDue() : clockNow() + k_quietHoldMilliseconds);
}

void FIdleModule::Service::addListener(const FIdleListener& listener) {
    FScopedLock guard(m_module.m_listenersLock);
    m_module.m_listeners.insert(listener);
    m_module.wake();  // ends a hold: the listener is called from the next period on
}

void FIdleModule::Service::removeListener(const FIdleListener& listener) {
    FScopedLock guard(m_module.m_listenersLock);
    m_module.m_listeners.erase(listener);
}
