// Threads and work items. Every thread of the program's own code is an FThread that runs
// FRunnable work items one after another; threads are recycled through the thread pool. A work
// item takes an idle pooled thread (or a new one) and gives it back when it is reset or
// destroyed.
#pragma once

#include "Utilities/FMemory.h"
#include "Utilities/FSyncWindows.h"

#include <atomic>
#include <cstdint>
#include <memory>

class FRunnable;

// A worker thread. It starts at construction and waits for work; it ends when woken without a
// work item. Owned by one work item or by the pool at a time.
class FThread : public FHeapObject {
public:
    // Any thread. Raises message 19 when the thread cannot be started.
    FThread();
    // Wakes the thread without work and waits up to 5 s for it to end; a thread that does not
    // end is logged and left running (detached), never terminated: a thread killed in the middle
    // of its work can die holding a lock or the heap's, and take the whole process with it.
    // Never throws.
    virtual ~FThread();
    FThread(const FThread&) = delete;
    FThread& operator=(const FThread&) = delete;

    // True when the thread holds no work item after waiting at most `milliseconds`: its item's
    // work has returned and the thread takes no further look at it. An engine wait (it throws
    // once an error has been reported). Any thread.
    bool waitIdle(DWORD milliseconds);
    // True when the thread has not ended and is idle within 10 ms. Never throws. Any thread.
    bool isIdle();
    // True while the thread runs. Any thread.
    bool isAlive() const;

    HANDLE handle() const { return m_handle; }
    DWORD id() const { return m_id; }

private:
    friend class FRunnable;
    struct Shared;

    // Hands the item to the thread and wakes it. Called by FRunnable::start.
    void run(FRunnable* item);
    // When the thread still holds a work item: gives up on it (the thread is left running and
    // ends after its item, without touching the item again). True when it gave up.
    bool abandonIfBusy();

    // waitIdle with the engine's wait or, `quietly`, with one that never throws.
    bool waitUntilIdle(DWORD milliseconds, bool quietly);

    static unsigned WINAPI threadMain(void* argument);

    std::shared_ptr<Shared> m_shared;  // also held by the running thread
    HANDLE m_handle = nullptr;
    DWORD m_id = 0;
};

// A work item: `work` runs on the item's pooled thread (or, for an inline item, on the thread
// that starts it). States: idle -> (start) running -> (work ends) done -> (reset) idle.
class FRunnable {
public:
    enum State : std::uint32_t { k_stateIdle = 0, k_stateRunning = 1, k_stateDone = 2 };

    // Any thread. An item that is not inline takes a thread at once.
    explicit FRunnable(bool isInline = false);
    // Gives the item's thread back (pool, or deleted). The item must not be running any more:
    // every derived item's destructor calls join() first, while its own part still exists.
    virtual ~FRunnable();
    FRunnable(const FRunnable&) = delete;
    FRunnable& operator=(const FRunnable&) = delete;

    // Back to idle: a done item gives its thread back (to the pool when it is idle) and takes a
    // fresh one. Raises message 3 for a running item. The owner's thread.
    void reset();
    // Starts an idle item; does nothing otherwise. The owner's thread.
    void start();
    // Makes the item inline (it then holds no thread) or not. Only while idle; the owner's thread.
    void setInline(bool isInline);
    // Waits up to 5 s for a running item's work to return. Work that does not is logged and its
    // thread left running; that thread never touches the item again (the work itself must not
    // rely on the item outliving it). Never throws. The owner's thread; the destructor of every
    // derived item calls it before destroying anything the work uses.
    void join();

    State state() const { return static_cast<State>(m_state.load()); }
    bool isInline() const { return m_inline; }
    FThread* thread() const { return m_thread; }

protected:
    // What the item does. Runs on the item's thread.
    virtual void work() = 0;

private:
    friend class FThread;

    // Runs `work`, catching everything: the engine's two exceptions, and after showing their text
    // any other, are re-raised in the main thread. 1 after a caught exception, else 0.
    unsigned runWork();
    void markDone();
    void takeThread();
    void giveThreadBack(FThread* thread);

    FMutexWindows m_lock;
    std::atomic<std::uint32_t> m_state{k_stateIdle};
    bool m_inline;
    FThread* m_thread = nullptr;
};

// Tests: `hook` (null: none) is called on a worker thread right after an item whose work failed
// was marked done, before the thread's loop ends: the first moment its owner may see it done.
void setFailedItemDoneHookForTest(void (*hook)());

// Queues a call to the main thread (the engine's main-thread handle) that throws
// FDebug::TreatedException there at its next alertable wait. Any thread.
void raiseInMainThread();
