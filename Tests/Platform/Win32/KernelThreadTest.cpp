/*
 * Checks a thread's life as seen through its handle: start, suspension, exit code, queued calls,
 * priority and processor affinity. Most of the handle tests use Gate, whose event holds a thread
 * at a known point until the test lets it go. A thread's handle becomes signalled when the thread
 * ends, so the tests wait on it before they read the final exit code or let the thread's data go.
 */
#include "Platform/Win32/KernelTesting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// The event is manual-reset and starts unset, so one SetEvent opens the gate for good, even before
// the thread arrives. The gate must outlive the thread that uses it.
struct Gate {
    OwnedHandle event{CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> ran{false};
};

unsigned WINAPI waitThenReturn42(void* argument) {
    auto* gate = static_cast<Gate*>(argument);
    // Set before the wait, so it tells that the thread has started, not that it was let through.
    gate->ran = true;
    WaitForSingleObject(gate->event.h, INFINITE);
    return 42;
}

TEST(KernelThread, HandleIsSignalledWhenTheThreadEndsWithItsExitCode) {
    Gate gate;
    unsigned id = 0;
    OwnedHandle thread(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, waitThenReturn42, &gate, 0, &id)));
    ASSERT_NE(thread.h, nullptr);
    EXPECT_NE(id, 0u);

    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread.h, &code));
    // The gate is still closed, so the thread cannot have finished yet.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(thread.h, 0), WAIT_TIMEOUT);

    SetEvent(gate.event.h);
    EXPECT_EQ(WaitForSingleObject(thread.h, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread.h, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_TRUE(GetExitCodeThread(thread.h, &code));
    EXPECT_EQ(code, 42u);
}

TEST(KernelThread, SuspendedThreadStartsOnResume) {
    Gate gate;
    // Opened in advance, so that only the suspension can keep the thread from finishing.
    SetEvent(gate.event.h);
    OwnedHandle thread(reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 64 * 1024, waitThenReturn42, &gate, CREATE_SUSPENDED, nullptr)));
    ASSERT_NE(thread.h, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread.h, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(gate.ran);
    // Returns the suspend count from before the call: 1 for a thread created suspended, and 0
    // below, where nothing is left to resume.
    EXPECT_EQ(ResumeThread(thread.h), 1u);
    EXPECT_EQ(WaitForSingleObject(thread.h, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(gate.ran);
    EXPECT_EQ(ResumeThread(thread.h), 0u);
}

TEST(KernelThread, UncaughtExceptionEndsTheThreadWithExitCode1) {
    // The exception must stop at the thread's entry, as one that escaped a plain std::thread would
    // end the whole program.
    OwnedHandle thread(reinterpret_cast<HANDLE>(_beginthreadex(
        nullptr, 0, [](void*) -> unsigned { throw std::runtime_error("worker failed"); }, nullptr, 0, nullptr)));
    ASSERT_NE(thread.h, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread.h, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread.h, &code));
    EXPECT_EQ(code, 1u);
}

// The target is the address of an atomic in the test, carried as an integer.
void CALLBACK recordThread(ULONG_PTR target) { *reinterpret_cast<std::atomic<DWORD>*>(target) = GetCurrentThreadId(); }

TEST(KernelThread, DuplicatedCurrentThreadHandleWorksFromOtherThreads) {
    HANDLE real = nullptr;
    std::atomic<DWORD> ownId{0}, apcRanOn{0};
    std::atomic<bool> queued{false};
    std::thread worker([&] {
        // GetCurrentThread gives a pseudo handle that means whichever thread uses it. Only a
        // duplicate lets another thread name this one.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &real, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        // Stored after real is filled in, so the main thread reads real only once it is valid.
        ownId = GetCurrentThreadId();
        while (!queued) std::this_thread::yield();
        // Begins once the call is queued, and returns after running it, which lets the worker end.
        SleepEx(INFINITE, TRUE);
    });
    while (ownId == 0) std::this_thread::yield();
    OwnedHandle handle(real);
    EXPECT_NE(QueueUserAPC(recordThread, handle.h, reinterpret_cast<ULONG_PTR>(&apcRanOn)), 0u);
    queued = true;
    EXPECT_EQ(WaitForSingleObject(handle.h, INFINITE), WAIT_OBJECT_0);  // the thread ended
    worker.join();
    EXPECT_EQ(apcRanOn, ownId);
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeThread(handle.h, &code));
    EXPECT_EQ(code, 0u);
    SetLastError(ERROR_SUCCESS);
    // An ended thread can run nothing, so the call is refused and the target 0 is never used.
    EXPECT_EQ(QueueUserAPC(recordThread, handle.h, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
}

TEST(KernelThread, PriorityAndAffinityAreKeptPerThread) {
    // The normal priority comes last, so the test thread is left with it.
    for (int priority :
         {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_LOWEST, THREAD_PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_NORMAL}) {
        EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), priority));
        EXPECT_EQ(GetThreadPriority(GetCurrentThread()), priority);
    }
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // Whatever processors the process may use: all of them, then the first one alone.
    DWORD_PTR allowed = 0, machine = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &allowed, &machine));
    ASSERT_NE(allowed, 0u);
    EXPECT_EQ(allowed & ~machine, 0u);
    const DWORD_PTR original = SetThreadAffinityMask(GetCurrentThread(), allowed);
    ASSERT_NE(original, 0u);
    // Keeps the lowest set bit. For allowed = 1100 in binary, ~allowed + 1 ends in 0100, and the
    // two share only 0100.
    const DWORD_PTR first = allowed & (~allowed + 1);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), first), allowed);
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), original), first);
    // A mask naming any processor outside the process is refused, as the system refuses it.
    for (const DWORD_PTR refused : {DWORD_PTR(0), ~allowed, ~DWORD_PTR(0)}) {
        if (refused == allowed) continue;  // a process on all 64 processors
        SetLastError(0);
        EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), refused), 0u) << refused;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // Getting original back as the previous mask shows that the refused calls changed nothing.
    EXPECT_EQ(SetThreadAffinityMask(GetCurrentThread(), original), original);
    EXPECT_FALSE(GetProcessAffinityMask(GetCurrentThread(), &allowed, &machine));
}

TEST(KernelThread, IdsAreDistinctPerThread) {
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), mine);
    DWORD other = 0;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, mine);
}

}  // namespace
