// Waits, sleeps and asynchronous procedure calls. Every waiting thread sleeps on its own
// condition variable under the one kernel lock; objects wake the threads registered on them,
// and queueing a call wakes its thread, each once the change that let it go has left the lock.

#include "Win32/KernelInternal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace win32 {

std::mutex& kernelMutex() {
    static std::mutex* instance = new std::mutex;  // outlives every thread's last wait
    return *instance;
}

// Unlocking before notifying spares the woken threads from running straight into a held mutex. The
// shared pointers in m_woken keep their condition variables alive through the notifications.
KernelChange::~KernelChange() {
    m_lock.unlock();
    for (const std::shared_ptr<ThreadObject>& thread : m_woken) thread->m_wake.notify_all();
}

void KernelChange::wake(ThreadObject& thread) {
    // A thread waiting in waitForObjects holds its own record, so it is alive here.
    for (const std::shared_ptr<ThreadObject>& noted : m_woken) {
        // A thread can wait on several objects changed together, so it is noted once and notified
        // once.
        if (noted.get() == &thread) return;
    }
    m_woken.push_back(thread.shared_from_this());
}

// The result tells whether the object had been abandoned. By default taking an object changes
// nothing and reports false.
bool Waitable::acquire(ThreadObject&) { return false; }

void Waitable::wakeWaiters(KernelChange& change) {
    // Waiters are all woken, not one chosen. Each rechecks its own condition under the lock in
    // waitForObjects and goes back to sleep if another thread took the object first.
    for (ThreadObject* thread : m_waiters) change.wake(*thread);
}

void Waitable::addWaiter(ThreadObject* thread) { m_waiters.push_back(thread); }

void Waitable::removeWaiter(ThreadObject* thread) {
    // Removes a single entry. A wait for any object may list the same one twice and so register
    // twice, and each addWaiter is matched by one removal.
    auto it = std::find(m_waiters.begin(), m_waiters.end(), thread);
    if (it != m_waiters.end()) m_waiters.erase(it);
}

bool queueApc(ThreadObject& thread, std::function<void()> call) {
    KernelChange change;
    // The test and the push share one hold of the lock with no gap between them, so no call can
    // land on a record that finishThread has already emptied.
    if (thread.m_finished) return false;
    thread.m_calls.push_back(std::move(call));
    change.wake(thread);
    return true;
}

void runQueuedCalls(ThreadObject& self) {
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard guard(kernelMutex());
            if (self.m_calls.empty()) return;
            // Each call is taken out under the lock and run without it, so it may wait or queue
            // more calls. Calls it queues on this thread run before this function returns.
            call = std::move(self.m_calls.front());
            self.m_calls.pop_front();
        }
        call();
    }
}

namespace {

// A callback that one chosen thread runs from inside its waits. The atomics can be read without
// the kernel lock, requested stays set until a serve consumes it, and polling counts nested
// requests for regular serving.
struct WaitService {
    std::atomic<void (*)()> serve{nullptr};
    std::atomic<DWORD> thread{0};
    std::weak_ptr<ThreadObject> object;  // (kernel lock)
    std::atomic<bool> requested{false};
    std::atomic<int> polling{0};
};

WaitService& waitService() {
    static WaitService* instance = new WaitService;
    return *instance;
}

// How often the service thread's waits serve while polling.
constexpr auto k_servicePollInterval = std::chrono::milliseconds(10);

// Under the kernel lock: takes the object(s) that satisfy the wait, if any.
bool trySatisfy(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, ThreadObject& self,
                DWORD* result) {
    // A wait on nothing is a plain sleep, which ends by timeout or by a queued call.
    if (objects.empty()) return false;
    if (waitAll) {
        // All objects are tested before any is taken, so a wait that can be met only in part
        // consumes nothing.
        for (const auto& object : objects) {
            if (!object->isSignalledFor(self)) return false;
        }
        bool abandoned = false;
        for (const auto& object : objects) abandoned |= object->acquire(self);
        *result = abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
        return true;
    }
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // The lowest signalled index wins and is added to the result: an abandoned object at index
        // 2 returns WAIT_ABANDONED + 2.
        if (objects[i]->isSignalledFor(self)) {
            const bool abandoned = objects[i]->acquire(self);
            *result = (abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0) + static_cast<DWORD>(i);
            return true;
        }
    }
    return false;
}

std::shared_ptr<Waitable> waitableFromHandle(HANDLE handle) {
    if (handle == GetCurrentThread()) return currentThread();
    return lookupHandleAs<Waitable>(handle);
}

}  // namespace

void setWaitService(void (*serve)()) {
    WaitService& service = waitService();
    // Fetched before locking, because currentThread may itself take the kernel lock.
    const std::shared_ptr<ThreadObject> self = currentThread();
    std::lock_guard guard(kernelMutex());
    service.object = self;
    service.thread = self->m_id;
    // Stored last, so isWaitServiceThread, which reads serve first, finds the thread id already
    // set when it sees a callback.
    service.serve = serve;
}

void wakeWaitService() {
    WaitService& service = waitService();
    service.requested = true;
    std::shared_ptr<ThreadObject> thread;
    {
        // Passing through the lock after setting requested prevents a lost wake-up. The service
        // thread either has yet to test the flag or is already asleep, where the notification
        // reaches it.
        std::lock_guard guard(kernelMutex());
        thread = service.object.lock();
    }
    if (thread) thread->m_wake.notify_all();
}

void setWaitServicePolling(bool on) {
    // Each call with true needs one with false. The wake makes a wait that is already asleep
    // notice the new count.
    waitService().polling += on ? 1 : -1;
    wakeWaitService();
}

bool isWaitServiceThread() {
    const WaitService& service = waitService();
    return service.serve.load() && service.thread.load() == currentThread()->m_id;
}

void serveWaitServiceIfAsked() {
    WaitService& service = waitService();
    void (*const serve)() = service.serve.load();
    if (!serve) return;
    // The exchange consumes the request, so one request leads to one serve however often it was
    // repeated meanwhile.
    if (service.requested.exchange(false) || service.polling.load() > 0) serve();
}

DWORD waitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD milliseconds,
                     bool alertable) {
    using Clock = std::chrono::steady_clock;
    const std::shared_ptr<ThreadObject> self = currentThread();
    const bool limited = milliseconds != INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? milliseconds : 0);
    WaitService& service = waitService();
    // Null on threads other than the service thread, which disables the serving steps below for
    // them.
    void (*const serve)() = service.thread == self->m_id ? service.serve.load() : nullptr;

    DWORD result = WAIT_TIMEOUT;
    {
        std::unique_lock lock(kernelMutex());
        // Registration and the first test happen under one lock hold, so a change made in between
        // cannot be missed.
        for (const auto& object : objects) object->addWaiter(self.get());
        for (bool serveNow = false;;) {
            if (serveNow) {
                serveNow = false;
                // The callback runs without the lock so that it can use the kernel. Everything is
                // tested again afterwards, since it may have signalled an object or queued a call.
                lock.unlock();
                serve();
                lock.lock();
            }
            // Queued calls come before signalled objects: the wait ends with WAIT_IO_COMPLETION
            // and leaves a signalled object untaken.
            if (alertable && !self->m_calls.empty()) {
                result = WAIT_IO_COMPLETION;
                break;
            }
            if (trySatisfy(objects, waitAll, *self, &result)) break;
            // Tested after the objects, so a wait of 0 still takes an object that is ready, and
            // one signalled right at the deadline counts as success.
            if (limited && (milliseconds == 0 || Clock::now() >= deadline)) {
                result = WAIT_TIMEOUT;
                break;
            }
            if (serve && service.requested.exchange(false)) {
                serveNow = true;
                continue;
            }
            const bool polling = serve && service.polling.load() > 0;
            if (polling) {
                // While polling, sleep is cut into slices and the callback runs after each. With
                // 25 ms left and no other wake-up, the slices are about 10, 10 and 5 ms.
                const Clock::time_point slice = Clock::now() + k_servicePollInterval;
                self->m_wake.wait_until(lock, limited ? std::min(slice, deadline) : slice);
                serveNow = true;
            } else if (limited) {
                self->m_wake.wait_until(lock, deadline);
            } else {
                self->m_wake.wait(lock);
            }
        }
        // The waiter lists hold raw pointers, so the registrations must be gone before this
        // function lets go of its record.
        for (const auto& object : objects) object->removeWaiter(self.get());
    }
    // Run after the lock is released and the waiters are removed, so a queued call can start a
    // wait of its own.
    if (result == WAIT_IO_COMPLETION) runQueuedCalls(*self);
    return result;
}

}  // namespace win32

DWORD QueueUserAPC(PAPCFUNC function, HANDLE thread, ULONG_PTR parameter) {
    auto target = win32::threadFromHandle(thread);
    if (!target) return 0;
    if (!function) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!win32::queueApc(*target, [function, parameter] { function(parameter); })) {
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    return 1;
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable) {
    auto object = win32::waitableFromHandle(handle);
    if (!object) return WAIT_FAILED;
    return win32::waitForObjects({object}, false, milliseconds, alertable != FALSE);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForSingleObjectEx(handle, milliseconds, FALSE);
}

DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, BOOL alertable) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<win32::Waitable>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto object = win32::waitableFromHandle(handles[i]);
        if (!object) return WAIT_FAILED;
        // Compares objects, not handle values, so two handles to one object count as a repeat. A
        // wait for any object accepts repeats.
        if (waitAll && std::find(objects.begin(), objects.end(), object) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);  // the same object twice cannot be waited for "all"
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    return win32::waitForObjects(objects, waitAll != FALSE, milliseconds, alertable != FALSE);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    return WaitForMultipleObjectsEx(count, handles, waitAll, milliseconds, FALSE);
}

DWORD SleepEx(DWORD milliseconds, BOOL alertable) {
    // With no objects to wait for, the service thread still serves and queued calls still end an
    // alertable sleep early. A sleep of 0 returns at once and just yields below.
    const DWORD result = win32::waitForObjects({}, false, milliseconds, alertable != FALSE);
    if (result == WAIT_IO_COMPLETION) return result;
    if (milliseconds == 0) std::this_thread::yield();
    return 0;
}

void Sleep(DWORD milliseconds) { SleepEx(milliseconds, FALSE); }
