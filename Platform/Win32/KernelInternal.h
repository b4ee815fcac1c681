// What the kernel area shares with the other areas of the platform layer: waitable objects, the
// per-thread record with its queue of asynchronous procedure calls, and text conversion.
// Not for engine code.
#pragma once

#include "Win32/HandleTable.h"
#include "Win32/Kernel.h"
#include "Win32/Utf.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// The display thread's service while it waits. The windowing area hands the display thread the
// SDL calls other threads need for their windows, and the display thread reads the input of
// modal boxes of other threads; it does both in every wait of its own as well, unseen by the
// waiter (no WAIT_IO_COMPLETION, no window procedure called), so a thread's box never waits for
// a display thread that itself waits for that thread. `serve` runs without the kernel lock.
// The calling thread becomes the service thread.
void setWaitService(void (*serve)());
// Has the service thread serve once more, now (work was handed to it). Any thread.
void wakeWaitService();
// While `on`, the service thread's waits also serve every few milliseconds (a box of another
// thread is up and its input must be read). Any thread.
void setWaitServicePolling(bool on);
// Whether the calling thread is the service thread. Any thread.
bool isWaitServiceThread();
// The service thread, waiting for something other than a kernel object (a critical section):
// serves now when work was handed to it or while polling. Without the kernel lock.
void serveWaitServiceIfAsked();

// The process entry, first, on the main thread before any other thread: SIGINT and SIGTERM are
// the program's from now to its end (and not blocked). A request that comes before the first
// console control handler is added waits for it; once a handler has been added, one that no
// handler takes (the last one is gone, or going) is part of the close under way. Either is held:
// a further signal ends the process at once. No signal ends the program by its default action.
void takeCloseSignalsForTheRun();
// Whether an interrupt or termination request has reached the console control handlers: the
// program is closing, and modal boxes end (and are not shown) from then on. Any thread.
bool closeRequested();
// Forgets the close request and a signal not yet taken by the display (each test starts afresh).
void forgetCloseRequestForTest();
// The display has started: from now on SIGINT and SIGTERM, where nobody else handles them, ask
// the display's windows to close at its next pump, as a display server's quit request does. The
// actions the console control handlers keep aside are counted (a handler added before the display
// started gives this one back when it goes), and this stays for the process's life. Any thread.
void signalsBecomeCloseRequests();
// True once per signal turned into a close request since the last call. The display thread.
bool takeSignalledClose();
// For tests that check the process's signal handling is left as they found it: how many console
// control handlers are added, and the actions of SIGINT and SIGTERM (a handler's address, or
// SIG_DFL or SIG_IGN as a number).
struct SignalHandling {
    std::size_t controlHandlers = 0;
    std::uintptr_t actions[2] = {};
    bool operator==(const SignalHandling&) const = default;
};
SignalHandling signalHandlingForTest();
// The program's close request (after takeCloseSignalsForTheRun) that no handler took and that is
// held, waiting for the first handler or taken as part of the close: its signal, 0 when none.
int heldCloseRequestForTest();
// The action signalsBecomeCloseRequests sets, once for the process's life.
std::uintptr_t displaySignalActionForTest();

class MutexObject;
class ThreadObject;

// The one lock behind the state of every waitable object, every wait and every call queue.
std::mutex& kernelMutex();

// The kernel lock held for a change that may let waiting threads go. The threads to wake are
// noted under the lock and woken only once it is let go: a thread woken while the lock is still
// held would find it taken and sleep on it again. A waiter checks its state under the lock, so
// a wake sent after the change cannot be missed.
class KernelChange {
public:
    KernelChange() : m_lock(kernelMutex()) {}
    ~KernelChange();
    KernelChange(const KernelChange&) = delete;
    KernelChange& operator=(const KernelChange&) = delete;

    // Under the lock: `thread` is woken when the change ends.
    void wake(ThreadObject& thread);

private:
    std::unique_lock<std::mutex> m_lock;
    std::vector<std::shared_ptr<ThreadObject>> m_woken;  // kept alive until woken
};

// A kernel object that threads can wait on. Its state changes inside a KernelChange; whoever
// makes it signalled calls wakeWaiters() with that change.
class Waitable : public KernelObject {
public:
    // Under the kernel lock: whether a wait by `thread` would be satisfied now.
    virtual bool isSignalledFor(const ThreadObject& thread) const = 0;
    // Under the kernel lock, after isSignalledFor answered true: take what the wait consumes
    // (a count, an auto-reset event, ownership of a mutex). Nothing by default. True when it
    // took over a mutex whose owner ended without releasing it.
    virtual bool acquire(ThreadObject& thread);

    void wakeWaiters(KernelChange& change);
    void addWaiter(ThreadObject* thread);
    void removeWaiter(ThreadObject* thread);

private:
    std::vector<ThreadObject*> m_waiters;
};

// One record per thread that has touched the layer: its id, wake-up condition, call queue and,
// as the object behind its handles, its end state. Fields marked (lock) change under kernelMutex().
class ThreadObject : public Waitable, public std::enable_shared_from_this<ThreadObject> {
public:
    explicit ThreadObject(bool startedByLayer);
    ~ThreadObject() override;

    bool isSignalledFor(const ThreadObject&) const override { return m_finished; }

    const DWORD m_id;
    const bool m_startedByLayer;  // started through _beginthreadex
    std::condition_variable m_wake;  // notified for every change this thread may wait for
    std::deque<std::function<void()>> m_calls;  // (lock) queued asynchronous procedure calls
    bool m_finished = false;  // (lock)
    DWORD m_exitCode = STILL_ACTIVE;  // (lock)
    DWORD m_suspendCount = 0;  // (lock)
    int m_osThreadId = 0;  // (lock) 0 until the thread runs
    int m_priority = THREAD_PRIORITY_NORMAL;  // (lock)
    DWORD_PTR m_affinity = 0;  // (lock)
    std::vector<MutexObject*> m_ownedMutexes;  // (lock) mutexes it holds
};

// The calling thread's record (made on first use).
std::shared_ptr<ThreadObject> currentThread();
// The record behind a thread handle or the GetCurrentThread() pseudo-handle; null (and
// ERROR_INVALID_HANDLE) otherwise.
std::shared_ptr<ThreadObject> threadFromHandle(HANDLE handle);
// Makes `thread` the calling thread's record (for threads the layer starts).
void adoptCurrentThread(std::shared_ptr<ThreadObject> thread);
// Marks the thread ended with its exit code and wakes its waiters; later calls do nothing. The
// mutexes it still holds are abandoned.
void finishThread(ThreadObject& thread, DWORD exitCode);
// Inside a change: frees the mutexes `thread` still holds; the next owner of each is told
// (WAIT_ABANDONED) that its state may be inconsistent.
void abandonMutexes(KernelChange& change, ThreadObject& thread);

// Queues a call to run on a thread in its next alertable wait. False when there is no such
// thread or it has ended. Any thread may call these.
bool queueApcToThread(DWORD threadId, std::function<void()> call);
bool queueApc(ThreadObject& thread, std::function<void()> call);
// Runs the calling thread's queued calls, in order, until its queue is empty. An exception from
// a call leaves the rest queued and propagates.
void runQueuedCalls(ThreadObject& self);

// The wait behind every Wait* and Sleep* call: WAIT_OBJECT_0 + index of the object that
// satisfied it (0 for all of them when waitAll), WAIT_TIMEOUT, or WAIT_IO_COMPLETION after
// running queued calls when alertable. No objects: a pure sleep.
DWORD waitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD milliseconds,
                     bool alertable);

// A line on standard error for a call the layer could not honour.
void logKernelFailure(const std::string& what);

}  // namespace win32
