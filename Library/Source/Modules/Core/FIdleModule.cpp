#include "Modules/Core/FIdleModule.h"

#include "Modules/Core/FThreadPoolModule.h"

#include <vector>

FIdleModule::FIdleModule() : FThreadedModule(k_periodMilliseconds) { wake(); }

void FIdleModule::tick(std::uint32_t) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
    if (FThreadPoolService* pool = getService<FThreadPoolService>(FEngine::k_slotThreadPool)) pool->flush();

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
}

void FIdleModule::Service::addListener(const FIdleListener& listener) {
    FScopedLock guard(m_module.m_listenersLock);
    m_module.m_listeners.insert(listener);
}

void FIdleModule::Service::removeListener(const FIdleListener& listener) {
    FScopedLock guard(m_module.m_listenersLock);
    m_module.m_listeners.erase(listener);
}
