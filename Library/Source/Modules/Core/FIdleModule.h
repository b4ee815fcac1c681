// The idle module: a low-priority threaded module that every 100 ms deletes threads that stayed
// idle too long in the pool and calls the registered idle listeners. With no listener it sleeps
// through the periods in which the pool has nothing to delete.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FThreadedModule.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FSyncWindows.h"

#include <functional>
#include <set>

// An idle listener: a shared handle to the delegate the idle module invokes.
using FIdleListener = FSharedPtr<FDelegate<void()>>;

// The idle-listener service. Any thread.
class FIdleListenerService : public FEngineInterface {
public:
    FIdleListenerService() : FEngineInterface(FEngine::k_slotIdleListeners) {}

    // A handle already present is not added twice.
    virtual void addListener(const FIdleListener& listener) = 0;
    // Removing an absent handle does nothing.
    virtual void removeListener(const FIdleListener& listener) = 0;
};

class FIdleModule : public FThreadedModule {
public:
    static constexpr std::uint32_t k_periodMilliseconds = 100;
    // How long it sleeps with neither listeners nor a thread pool.
    static constexpr std::uint32_t k_quietHoldMilliseconds = 5000;

    // Main thread. Publishes the idle-listener service and asks for the first tick.
    FIdleModule();

    int startGroup() const override { return 3; }
    // Module thread: idle priority, trims the thread pool, calls the listeners.
    void tick(std::uint32_t elapsedMs) override;

private:
    class Service : public FIdleListenerService {
    public:
        explicit Service(FIdleModule& module) : m_module(module) {}
        void addListener(const FIdleListener& listener) override;
        void removeListener(const FIdleListener& listener) override;

    private:
        FIdleModule& m_module;
    };

    // Listeners are kept in the order of their holders.
    struct ByHolder {
        bool operator()(const FIdleListener& a, const FIdleListener& b) const {
            return std::less<const FSharedPtrHolder*>()(a.holder(), b.holder());
        }
    };

    FMutexWindows m_listenersLock;
    std::set<FIdleListener, ByHolder> m_listeners;
    Service m_service{*this};
};
