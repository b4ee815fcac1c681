// The thread pool: idle threads handed back by work items, reused most recently returned first.
// Threads idle for 5 s are deleted by `flush`, but only once the run is 30 s old.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FModule.h"
#include "Utilities/FSyncWindows.h"

#include <cstdint>
#include <deque>

class FThread;

// The thread-pool service. Any thread.
class FThreadPoolService : public FEngineInterface {
public:
    explicit FThreadPoolService(Publishing publishing = k_publishNow)
        : FEngineInterface(FEngine::k_slotThreadPool, publishing) {}

    // Takes an idle thread, stamped with the clock's time.
    virtual void push(FThread* thread) = 0;
    // The most recently returned thread, or null when the pool is empty.
    virtual FThread* pop() = 0;
    // Deletes threads returned at least 5 s ago, once the clock is past 30 s.
    virtual void flush() = 0;
    // The clock time before which `flush` deletes no thread: the oldest pooled thread's 5 s are
    // up (with none pooled, those of one returned now), and the clock is past 30 s.
    virtual std::uint32_t nextFlushDue() = 0;
};

class FThreadPoolModule : public FModule {
public:
    // Main thread. Publishes the thread-pool service.
    FThreadPoolModule();
    // Main thread. Withdraws the service, then deletes every pooled thread.
    ~FThreadPoolModule() override;

    int startGroup() const override { return 2; }

    // Number of pooled threads. Any thread.
    std::size_t size();

private:
    class Service : public FThreadPoolService {
    public:
        explicit Service(FThreadPoolModule& module) : FThreadPoolService(k_publishLater), m_module(module) {}
        void push(FThread* thread) override;
        FThread* pop() override;
        void flush() override;
        std::uint32_t nextFlushDue() override;

    private:
        FThreadPoolModule& m_module;
    };

    struct Entry {
        FThread* thread;
        std::uint32_t returnedAt;  // clock milliseconds
    };

    FMutexWindows m_lock;
    std::deque<Entry> m_threads;  // oldest at the front
    Service m_service{*this};
};
