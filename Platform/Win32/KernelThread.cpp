// Threads over pthreads: per-thread records, start and end, priorities, affinity, ids and
// pseudo-handles.

#include "Win32/KernelInternal.h"

#include <atomic>
#include <cxxabi.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <unordered_map>

namespace win32 {
namespace {

// Thread ids are ours (multiples of 4, never 0), so that a thread has its id before it runs.
std::atomic<DWORD> g_nextThreadId{0x104};

// Finds a record by thread id. The pointers are raw and keep nothing alive: a record enters in its
// constructor and leaves in its destructor, both under this lock, which is separate from the
// kernel lock.
struct ThreadRegistry {
    std::mutex lock;
    std::unordered_map<DWORD, ThreadObject*> threads;
};

ThreadRegistry& registry() {
    static ThreadRegistry* instance = new ThreadRegistry;  // outlives every thread's last record
    return *instance;
}

// The processors this process may run on, as a mask of the first 64.
DWORD_PTR processAffinityMask() {
    // Computed once, on the first call, and fixed from then on. Processors 0 and 2 give 0b101; if
    // the query fails or names none of the first 64, processor 0 is assumed so the mask is never
    // empty.
    static const DWORD_PTR mask = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        DWORD_PTR bits = 0;
        if (sched_getaffinity(0, sizeof set, &set) == 0) {
            for (int cpu = 0; cpu < 64; ++cpu) {
                if (CPU_ISSET(cpu, &set)) bits |= DWORD_PTR(1) << cpu;
            }
        }
        return bits ? bits : DWORD_PTR(1);
    }();
    return mask;
}

// Priorities map onto nice values around the process's own. Without the right to raise a
// thread's priority back up, lowering it would stick to pooled threads, so then the scheduler
// is left alone and the priority is only remembered.
struct NicePolicy {
    // Stays false when any of the queries in nicePolicy fails, which turns applyPriority into a
    // no-op.
    bool apply = false;
    int base = 0;
    int floor = 0;  // the lowest nice value this process may set
};

const NicePolicy& nicePolicy() {
    static const NicePolicy policy = [] {
        NicePolicy p;
        // getpriority may return -1 as a valid nice value, so errno is cleared first and is what
        // tells a failure.
        errno = 0;
        p.base = getpriority(PRIO_PROCESS, 0);
        if (errno != 0) return p;
        rlimit limit{};
        if (getrlimit(RLIMIT_NICE, &limit) != 0) return p;
        // RLIMIT_NICE counts upward from nice 20: a limit of 30 allows nice -10, and a limit of 0
        // gives 20, which no base can reach, so apply becomes false. Capping at 40 keeps the floor
        // at -20 or above.
        p.floor = limit.rlim_cur == RLIM_INFINITY ? -20 : 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
        if (geteuid() == 0) p.floor = -20;
        p.apply = p.floor <= p.base;
        return p;
    }();
    return policy;
}

int niceOffset(int priority) {
    switch (priority) {
        case THREAD_PRIORITY_IDLE:
            return 19;
        case THREAD_PRIORITY_LOWEST:
            return 4;
        case THREAD_PRIORITY_BELOW_NORMAL:
            return 2;
        case THREAD_PRIORITY_ABOVE_NORMAL:
            return -2;
        case THREAD_PRIORITY_HIGHEST:
            return -4;
        case THREAD_PRIORITY_TIME_CRITICAL:
            return -10;
        default:
            return 0;
    }
}

// niceOffset quietly maps an unknown value to 0, so SetThreadPriority needs this separate test to
// refuse one.
bool isPriority(int priority) {
    switch (priority) {
        case THREAD_PRIORITY_IDLE:
        case THREAD_PRIORITY_LOWEST:
        case THREAD_PRIORITY_BELOW_NORMAL:
        case THREAD_PRIORITY_NORMAL:
        case THREAD_PRIORITY_ABOVE_NORMAL:
        case THREAD_PRIORITY_HIGHEST:
        case THREAD_PRIORITY_TIME_CRITICAL:
            return true;
        default:
            return false;
    }
}

// Under the kernel lock, for a thread that runs. Failures are ignored: scheduling is a hint.
void applyPriority(const ThreadObject& thread) {
    const NicePolicy& policy = nicePolicy();
    // An id of 0 means the thread has not reached threadMain's setup yet. Passing 0 on would
    // change the calling thread instead.
    if (!policy.apply || thread.m_osThreadId == 0) return;
    // With base 0 and floor -5, time critical asks for -10 and gets -5. The clamp needs floor <=
    // 19, which holds because apply requires floor <= base.
    const int nice = std::clamp(policy.base + niceOffset(thread.m_priority), policy.floor, 19);
    setpriority(PRIO_PROCESS, static_cast<id_t>(thread.m_osThreadId), nice);
}

void applyAffinity(const ThreadObject& thread) {
    // As in applyPriority, an id of 0 would address the caller; threadMain applies the stored mask
    // once the thread runs.
    if (thread.m_osThreadId == 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (thread.m_affinity & (DWORD_PTR(1) << cpu)) CPU_SET(cpu, &set);
    }
    sched_setaffinity(thread.m_osThreadId, sizeof set, &set);
}

// The calling thread's record. A thread the layer did not start ends its record (exit code 0)
// when the thread ends.
struct CurrentThreadSlot {
    // Destroyed when the thread exits. Threads started by the layer are skipped because threadMain
    // finishes them itself with their real exit code.
    std::shared_ptr<ThreadObject> thread;
    ~CurrentThreadSlot() {
        if (thread && !thread->m_startedByLayer) finishThread(*thread, 0);
    }
};

thread_local CurrentThreadSlot t_current;

// Carries the record and the body into the new thread. Once pthread_create succeeds threadMain
// owns it; if creation fails, startThread deletes it.
struct StartBlock {
    std::shared_ptr<ThreadObject> thread;
    std::function<DWORD()> body;
};

void* threadMain(void* argument) {
    std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(argument));
    ThreadObject& self = *block->thread;
    // This must come before anything that calls currentThread, which would otherwise create a
    // second record with another id for this thread.
    adoptCurrentThread(block->thread);
    {
        std::unique_lock lock(kernelMutex());
        // Publishing the id and applying the stored settings happen under one lock hold. A
        // priority or mask set earlier is picked up here, and one set later finds a non-zero id
        // and is applied by its setter.
        self.m_osThreadId = static_cast<int>(gettid());
        if (self.m_priority != THREAD_PRIORITY_NORMAL) applyPriority(self);
        if (self.m_affinity != processAffinityMask()) applyAffinity(self);
        // A thread created suspended sleeps here until ResumeThread brings the count to 0. A
        // queued call also notifies m_wake, but the predicate sends the thread back to sleep.
        self.m_wake.wait(lock, [&] { return self.m_suspendCount == 0; });
    }
    DWORD exitCode = 1;
    try {
        runQueuedCalls(self);  // calls queued before the thread began run first
        exitCode = block->body();
    } catch (abi::__forced_unwind&) {
        // pthread_exit and cancellation unwind the stack with this special exception. The record
        // is finished with code 1, and the exception must be rethrown because the C library aborts
        // the process if it is swallowed.
        finishThread(self, 1);
        throw;
    } catch (...) {
        logKernelFailure("thread " + std::to_string(self.m_id) + " ended by an uncaught exception (exit code 1)");
        exitCode = 1;
    }
    finishThread(self, exitCode);
    return nullptr;
}

// Starts a thread (suspended on request); null with the error set when it cannot start.
std::shared_ptr<ThreadObject> startThread(SIZE_T stackSize, std::function<DWORD()> body, bool suspended) {
    auto thread = std::make_shared<ThreadObject>(true);
    // No lock is needed: the new thread does not exist yet and learns of the record through
    // pthread_create.
    thread->m_suspendCount = suspended ? 1 : 0;

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // Nobody joins these threads. Their end is observed through the record, which finishThread
    // marks and signals.
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0) {
        const SIZE_T page = static_cast<SIZE_T>(sysconf(_SC_PAGESIZE));
        // Raised to the system minimum, then rounded up to whole pages, as
        // pthread_attr_setstacksize may refuse other sizes. With 4096-byte pages, 100001 bytes
        // become 25 pages, or 102400. A size of 0 keeps the pthread default.
        SIZE_T size = std::max<SIZE_T>(stackSize, PTHREAD_STACK_MIN);
        size = (size + page - 1) / page * page;
        pthread_attr_setstacksize(&attributes, size);
    }
    auto* block = new StartBlock{thread, std::move(body)};
    pthread_t handle;
    const int rc = pthread_create(&handle, &attributes, threadMain, block);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        delete block;
        logKernelFailure("cannot start a thread (error " + std::to_string(rc) + ")");
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        // Callers of _beginthreadex look at errno, so it is set beside the last error, and after
        // the logging that could change it.
        errno = EAGAIN;
        return nullptr;
    }
    return thread;
}

}  // namespace

ThreadObject::ThreadObject(bool startedByLayer)
    : m_id(g_nextThreadId.fetch_add(4)), m_startedByLayer(startedByLayer), m_affinity(processAffinityMask()) {
    ThreadRegistry& r = registry();
    std::lock_guard guard(r.lock);
    // At this point no shared_ptr owns the object yet, so a lookup by id that finds it gets null
    // from weak_from_this().lock() and treats the thread as absent.
    r.threads[m_id] = this;
}

ThreadObject::~ThreadObject() {
    ThreadRegistry& r = registry();
    std::lock_guard guard(r.lock);
    r.threads.erase(m_id);
}

// Gives a thread the layer did not start its record on first use. It may take the kernel lock,
// which is not recursive, so callers must not hold that lock.
std::shared_ptr<ThreadObject> currentThread() {
    if (!t_current.thread) {
        auto thread = std::make_shared<ThreadObject>(false);
        {
            std::lock_guard guard(kernelMutex());
            thread->m_osThreadId = static_cast<int>(gettid());
        }
        t_current.thread = std::move(thread);
    }
    return t_current.thread;
}

void adoptCurrentThread(std::shared_ptr<ThreadObject> thread) { t_current.thread = std::move(thread); }

void finishThread(ThreadObject& thread, DWORD exitCode) {
    // Declared before change, so it is destroyed after it: the lock is released first, and
    // destructors of the dropped calls may then use the kernel themselves.
    std::deque<std::function<void()>> dropped;  // destroyed outside the lock
    KernelChange change;
    // The first finish wins; a later one changes neither the exit code nor the waiters.
    if (thread.m_finished) return;
    thread.m_finished = true;
    thread.m_exitCode = exitCode;
    // With m_finished set under the same lock, queueApc refuses further calls, so the queue stays
    // empty after this swap.
    dropped.swap(thread.m_calls);
    abandonMutexes(change, thread);
    thread.wakeWaiters(change);
}

std::shared_ptr<ThreadObject> threadFromHandle(HANDLE handle) {
    if (handle == GetCurrentThread()) return currentThread();
    return lookupHandleAs<ThreadObject>(handle);
}

bool queueApcToThread(DWORD threadId, std::function<void()> call) {
    // Declared outside the registry lock on purpose. If this becomes the last reference, the
    // destructor takes that same lock and would deadlock inside the block.
    std::shared_ptr<ThreadObject> thread;
    {
        ThreadRegistry& r = registry();
        std::lock_guard guard(r.lock);
        auto it = r.threads.find(threadId);
        // The destructor has to take the registry lock to erase its entry, so the pointer is still
        // valid here. If destruction has already begun, lock() returns null and the call is not
        // queued.
        if (it != r.threads.end()) thread = it->second->weak_from_this().lock();
    }
    return thread && queueApc(*thread, std::move(call));
}

}  // namespace win32

using win32::ThreadObject;

std::uintptr_t _beginthreadex(void*, unsigned stackSize, unsigned(WINAPI* startAddress)(void*), void* argument,
                              unsigned initFlag, unsigned* threadId) {
    if (!startAddress) {
        errno = EINVAL;
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto thread = win32::startThread(
        stackSize, [startAddress, argument] { return static_cast<DWORD>(startAddress(argument)); },
        (initFlag & CREATE_SUSPENDED) != 0);
    if (!thread) return 0;
    // Unless created suspended, the thread may already have run to its end here. The local
    // shared_ptr keeps its record alive until the handle is opened.
    if (threadId) *threadId = thread->m_id;
    return reinterpret_cast<std::uintptr_t>(win32::openHandle(thread));
}

DWORD ResumeThread(HANDLE handle) {
    auto thread = win32::threadFromHandle(handle);
    if (!thread) return static_cast<DWORD>(-1);
    win32::KernelChange change;
    const DWORD previous = thread->m_suspendCount;
    // Just the step from 1 to 0 wakes the thread. The return value is the count before the call,
    // so 0 means it was not suspended.
    if (previous > 0 && --thread->m_suspendCount == 0) change.wake(*thread);
    return previous;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
    auto thread = win32::threadFromHandle(handle);
    if (!thread) return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The flag and the code are read under the lock finishThread writes them under, so a finished
    // thread is never seen with a stale code.
    std::lock_guard guard(win32::kernelMutex());
    *exitCode = thread->m_finished ? thread->m_exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL SetThreadPriority(HANDLE handle, int priority) {
    auto thread = win32::threadFromHandle(handle);
    if (!thread) return FALSE;
    if (!win32::isPriority(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard guard(win32::kernelMutex());
    // The value is remembered even when it cannot be applied, and the call still succeeds, so
    // GetThreadPriority returns what was asked for.
    thread->m_priority = priority;
    win32::applyPriority(*thread);
    return TRUE;
}

int GetThreadPriority(HANDLE handle) {
    auto thread = win32::threadFromHandle(handle);
    if (!thread) return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard guard(win32::kernelMutex());
    return thread->m_priority;
}

DWORD_PTR SetThreadAffinityMask(HANDLE handle, DWORD_PTR mask) {
    auto thread = win32::threadFromHandle(handle);
    if (!thread) return 0;
    // The mask must be a non-empty subset of the process's processors: with a process mask of
    // 0b0101, asking for 0b0010 fails. Since 0 is refused, a return of 0 can only mean failure.
    if (mask == 0 || (mask & ~win32::processAffinityMask()) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard guard(win32::kernelMutex());
    const DWORD_PTR previous = thread->m_affinity;
    thread->m_affinity = mask;
    win32::applyAffinity(*thread);
    return previous;
}

BOOL GetProcessAffinityMask(HANDLE process, DWORD_PTR* processMask, DWORD_PTR* systemMask) {
    if (process != GetCurrentProcess() || !processMask || !systemMask) {
        SetLastError(process != GetCurrentProcess() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    // Limited to 1 to 64 processors. Four give (1 << 4) - 1 = 0xF, while 64 needs its own case
    // because shifting a 64-bit value by 64 is undefined. The process mask is merged in so that it
    // stays a subset of the system mask.
    const int processors = configured < 1 ? 1 : configured > 64 ? 64 : static_cast<int>(configured);
    *processMask = win32::processAffinityMask();
    *systemMask = (processors == 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << processors) - 1) | *processMask;
    return TRUE;
}

DWORD GetCurrentThreadId() { return win32::currentThread()->m_id; }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
// A fixed value that means "the caller" in whichever thread uses it. It must be resolved with
// currentThread, as threadFromHandle does, and not looked up as an ordinary handle.
HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }
HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, LPHANDLE target, DWORD, BOOL,
                     DWORD options) {
    if (sourceProcess != GetCurrentProcess() || targetProcess != GetCurrentProcess()) {
        win32::logKernelFailure("DuplicateHandle: only handles of this process can be duplicated");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Duplicating the pseudo-handle yields a real handle to the calling thread's record, which
    // other threads can then use to mean this thread.
    std::shared_ptr<win32::KernelObject> object =
        source == GetCurrentThread() ? win32::currentThread() : win32::lookupHandle(source);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (target) *target = win32::openHandle(object);
    // The source is closed after the new handle is open, and object holds a reference throughout,
    // so the object survives the exchange. The pseudo-handle has nothing to close.
    if ((options & DUPLICATE_CLOSE_SOURCE) && source != GetCurrentThread()) CloseHandle(source);
    return TRUE;
}
