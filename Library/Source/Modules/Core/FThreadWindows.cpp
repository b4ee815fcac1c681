#include "Modules/Core/FThreadWindows.h"

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FThreadPoolModule.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformWindows.h"

#include <exception>
#include <utility>

namespace {

constexpr int k_beginThreadLine = 31;  // line of the error tag
constexpr int k_resetRunningLine = 291;  // line of the error tag
constexpr DWORD k_stopMilliseconds = 5000;  // a thread or item gets this long to end
constexpr DWORD k_idleCheckMilliseconds = 10;
constexpr unsigned k_exitAbandoned = 2;

void CALLBACK throwTreated(ULONG_PTR) { throw FDebug::TreatedException(); }

std::atomic<void (*)()> g_failedItemDoneHook{nullptr};

}  // namespace

void raiseInMainThread() {
    FEngine* engine = FEngine::instance();
    if (!engine || !QueueUserAPC(&throwTreated, engine->mainThread(), 0)) {
        F_LOG(Threads) << "an error of thread " << GetCurrentThreadId() << " could not reach the main thread";
    }
}

void setFailedItemDoneHookForTest(void (*hook)()) { g_failedItemDoneHook.store(hook); }

// ---------------------------------------------------------------------------------------------
// FThread

// What the thread itself uses. It is shared with the running thread so that a thread that is
// left running outlives its FThread safely.
struct FThread::Shared {
    FSignalWindows m_wake;
    FSignalWindows m_done;
    std::atomic<FRunnable*> m_work{nullptr};
    FMutexWindows m_lock;  // guards m_abandoned, m_ended and the hand-back of a finished item
    bool m_abandoned = false;
    bool m_ended = false;  // the thread's loop is over: it takes no more work
};

FThread::FThread() : m_shared(std::make_shared<Shared>()) {
    auto* argument = new std::shared_ptr<Shared>(m_shared);
    unsigned id = 0;
    m_handle = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &threadMain, argument, 0, &id));
    if (!m_handle) {
        delete argument;
        raiseError(beginError(__FILE__, k_beginThreadLine) << messageText(19) << u"\n\n" << "_beginthreadex (NULL)");
    }
    m_id = id;
}

FThread::~FThread() {
    bool abandoned;
    {
        FScopedLock guard(m_shared->m_lock);
        abandoned = m_shared->m_abandoned;
    }
    if (!abandoned && isAlive()) {
        m_shared->m_wake.release();  // without a work item the thread's loop ends
        const bool ended = waitForObjectQuietly(m_handle, k_stopMilliseconds);
        if (!ended && isAlive()) {
            FScopedLock guard(m_shared->m_lock);
            m_shared->m_abandoned = true;
            F_LOG(Threads) << "thread " << m_id << " did not end within 5 s; left running";
        }
    }
    CloseHandle(m_handle);
}

bool FThread::isAlive() const {
    DWORD code = 0;
    return GetExitCodeThread(m_handle, &code) && code == STILL_ACTIVE;
}

bool FThread::waitIdle(DWORD milliseconds) { return waitUntilIdle(milliseconds, false); }

bool FThread::isIdle() {
    {
        // A thread whose loop is over (or about to be, after work that failed) takes no more work.
        FScopedLock guard(m_shared->m_lock);
        if (m_shared->m_ended) return false;
    }
    return isAlive() && waitUntilIdle(k_idleCheckMilliseconds, true);
}

bool FThread::waitUntilIdle(DWORD milliseconds, bool quietly) {
    const auto waitDone = [&](DWORD ms) {
        return quietly ? waitForObjectQuietly(m_shared->m_done.handle(), ms) : m_shared->m_done.wait(ms);
    };
    while (waitDone(0)) {}
    // The thread also releases the done signal when it takes an item: only a cleared item
    // counts, so wait on for the rest of the time.
    const DWORD started = GetTickCount();
    for (;;) {
        if (!m_shared->m_work.load()) return true;
        DWORD left = INFINITE;
        if (milliseconds != INFINITE) {
            const DWORD waited = GetTickCount() - started;
            if (waited >= milliseconds) return false;
            left = milliseconds - waited;
        }
        if (!waitDone(left)) return m_shared->m_work.load() == nullptr;
    }
}

void FThread::run(FRunnable* item) {
    {
        FScopedLock guard(m_shared->m_lock);
        if (m_shared->m_ended) {
            // The thread unwound after a reported error before it got this item: the item is
            // done without running, so nobody waits for it.
            item->markDone();
            return;
        }
        m_shared->m_work = item;
    }
    m_shared->m_wake.release();
}

bool FThread::abandonIfBusy() {
    FScopedLock guard(m_shared->m_lock);
    if (!m_shared->m_work.load()) return false;
    m_shared->m_abandoned = true;
    F_LOG(Threads) << "work on thread " << m_id << " did not end within 5 s; thread left running";
    return true;
}

unsigned WINAPI FThread::threadMain(void* argument) {
    std::shared_ptr<Shared> shared = std::move(*static_cast<std::shared_ptr<Shared>*>(argument));
    delete static_cast<std::shared_ptr<Shared>*>(argument);

    // However the loop ends, the thread takes no more work: an item handed over but not run yet
    // counts as done, so that its owner does not wait for it, and later items are refused the
    // same way (see run).
    struct Ended {
        Shared& shared;
        ~Ended() {
            {
                FScopedLock guard(shared.m_lock);
                shared.m_ended = true;
                if (FRunnable* item = shared.m_work.exchange(nullptr); item && !shared.m_abandoned) item->markDone();
            }
            // An owner waiting for the item (join) sees it cleared now, not when its wait runs out.
            shared.m_done.release();
        }
    } ended{*shared};

    // One work item's changes to priority and affinity never reach the next. The affinity is
    // read by setting the process's own mask, the widest the system accepts (a mask naming
    // processors outside the process is refused, and would leave nothing to restore).
    const HANDLE self = GetCurrentThread();
    const int priority = GetThreadPriority(self);
    DWORD_PTR processMask = 0, systemMask = 0;
    const DWORD_PTR affinity = GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask)
                                   ? SetThreadAffinityMask(self, processMask)
                                   : 0;
    try {
        for (;;) {
            if (affinity) SetThreadAffinityMask(self, affinity);
            SetThreadPriority(self, priority);
            shared->m_done.release();
            // Not an engine wait: an idle thread stays usable after an error was reported, so
            // that the items of the error's unwinding still end and give their threads back.
            waitForObjectQuietly(shared->m_wake.handle(), INFINITE);
            shared->m_done.release();
            FRunnable* item = shared->m_work.load();
            if (!item) return 0;
            {
                FScopedLock guard(shared->m_lock);
                if (shared->m_abandoned) return k_exitAbandoned;  // given up before it ran
            }
            const unsigned result = item->runWork();
            {
                FScopedLock guard(shared->m_lock);
                if (shared->m_abandoned) return k_exitAbandoned;  // the item may be gone
                // Work that failed ends the loop: say so before the owner sees the item done, so
                // that it never hands this thread back to the pool.
                if (result != 0) shared->m_ended = true;
                item->markDone();
                shared->m_work = nullptr;
            }
            if (result != 0) {
                if (const auto hook = g_failedItemDoneHook.load()) hook();
                return result;
            }
        }
    } catch (...) {
        // A wait after a reported error: the thread unwinds (see Ended).
        return 1;
    }
}

// ---------------------------------------------------------------------------------------------
// FRunnable

FRunnable::FRunnable(bool isInline) : m_inline(isInline) { reset(); }

FRunnable::~FRunnable() {
    join();  // normally done already by the derived item
    if (FThread* thread = std::exchange(m_thread, nullptr)) giveThreadBack(thread);
}

void FRunnable::join() {
    if (state() != k_stateRunning || m_inline || !m_thread) return;
    if (m_thread->waitUntilIdle(k_stopMilliseconds, true)) return;
    if (m_thread->abandonIfBusy()) {
        delete m_thread;  // sees the thread abandoned and does not wait again
        m_thread = nullptr;
    }
}

void FRunnable::giveThreadBack(FThread* thread) {
    if (thread->isIdle()) {
        FServiceUse<FThreadPoolService> pool(FEngine::k_slotThreadPool);
        if (pool) {
            pool->push(thread);
            return;
        }
    }
    delete thread;
}

void FRunnable::takeThread() {
    if (m_inline || m_thread) return;
    {
        FServiceUse<FThreadPoolService> pool(FEngine::k_slotThreadPool);
        if (pool) m_thread = pool->pop();
    }
    if (!m_thread) m_thread = new FThread;
}

void FRunnable::reset() {
    FThread* released = nullptr;
    {
        FScopedLock guard(m_lock);
        switch (state()) {
            case k_stateRunning:
                raiseError(beginError(__FILE__, k_resetRunningLine) << messageText(3) << u"\n\n"
                                                                    << "reset(k_stateRunning)");
            case k_stateDone:
                released = std::exchange(m_thread, nullptr);
                m_state = k_stateIdle;
                break;
            default:
                break;
        }
    }
    if (released) giveThreadBack(released);
    takeThread();
}

void FRunnable::setInline(bool isInline) {
    FThread* released = nullptr;
    {
        FScopedLock guard(m_lock);
        if (state() != k_stateIdle || m_inline == isInline) return;
        m_inline = isInline;
        if (isInline) released = std::exchange(m_thread, nullptr);
    }
    if (released) giveThreadBack(released);
    takeThread();
}

void FRunnable::start() {
    bool starting = false;
    {
        FScopedLock guard(m_lock);
        if (state() == k_stateIdle) {
            m_state = k_stateRunning;
            starting = true;
        }
    }
    if (!starting) return;
    if (m_inline) {
        runWork();
        markDone();
    } else {
        m_thread->run(this);
    }
}

unsigned FRunnable::runWork() {
    try {
        work();
        return 0;
    } catch (const FDebug::TreatedException&) {
    } catch (const FDebug::CordavinException&) {
    } catch (const std::exception& e) {
        FErrorReporter::instance().reportNarrow(e.what());
    } catch (...) {
        FErrorReporter::instance().reportNarrow("Unknown exception");
    }
    raiseInMainThread();
    return 1;
}

void FRunnable::markDone() {
    FScopedLock guard(m_lock);
    m_state = k_stateDone;
}
