/*
 * Checks how waits end: by a signal, a timeout, a queued call or a bad handle. A call queued to a
 * thread stays there until that thread enters an alertable wait, which runs it on that thread and
 * returns WAIT_IO_COMPLETION. The tests queue calls both through QueueUserAPC and through the
 * internal win32::queueApcToThread, which takes a thread id and a callable.
 */
#include "Platform/Win32/KernelTesting.h"
#include "Win32/KernelInternal.h"
#include "Win32/Windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The counter travels as an integer, so the atomic behind it must live until the call has run.
void CALLBACK countCall(ULONG_PTR counter) { ++*reinterpret_cast<std::atomic<int>*>(counter); }

TEST(KernelApc, RunsOnlyInsideAlertableWaits) {
    OwnedHandle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> calls{0};
    ASSERT_NE(QueueUserAPC(countCall, GetCurrentThread(), reinterpret_cast<ULONG_PTR>(&calls)), 0u);

    // None of these four waits is alertable, so the call stays queued whether they block or not.
    EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObjectEx(event.h, 5, FALSE), WAIT_TIMEOUT);
    Sleep(1);
    EXPECT_EQ(SleepEx(0, FALSE), 0u);
    EXPECT_EQ(calls, 0);

    // An unlimited alertable wait returns because of the queued call.
    EXPECT_EQ(WaitForSingleObjectEx(event.h, INFINITE, TRUE), WAIT_IO_COMPLETION);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(SleepEx(0, TRUE), 0u);  // the queue is empty again
    EXPECT_EQ(calls, 1);
}

TEST(KernelApc, CallQueuedFromAnotherThreadRunsOnTheWaitingThread) {
    // Nothing sets this event, so only the queued call can end the wait.
    OwnedHandle never(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::atomic<DWORD> waiterId{0}, ranOn{0};
    std::atomic<DWORD> result{0};
    std::thread waiter([&] {
        waiterId = GetCurrentThreadId();
        result = WaitForSingleObjectEx(never.h, INFINITE, TRUE);
    });
    while (waiterId == 0) std::this_thread::yield();
    // The id is published before the wait begins. A call queued in that gap stays queued and ends
    // the wait as soon as it starts.
    ASSERT_TRUE(win32::queueApcToThread(waiterId, [&] { ranOn = GetCurrentThreadId(); }));
    waiter.join();
    EXPECT_EQ(result, WAIT_IO_COMPLETION);
    EXPECT_EQ(ranOn, waiterId);
    EXPECT_FALSE(win32::queueApcToThread(waiterId, [] {}));  // the thread has ended
}

TEST(KernelApc, CallsRunInOrderAndAThrowingCallLeavesTheRestQueued) {
    std::vector<int> order;
    const DWORD self = GetCurrentThreadId();
    ASSERT_TRUE(win32::queueApcToThread(self, [&] { order.push_back(1); }));
    ASSERT_TRUE(win32::queueApcToThread(self, [] { throw std::runtime_error("unwind"); }));
    ASSERT_TRUE(win32::queueApcToThread(self, [&] { order.push_back(3); }));

    // The first call runs, and the second leaves the queue as it throws out of SleepEx. The third
    // is kept for the next alertable sleep.
    EXPECT_THROW(SleepEx(INFINITE, TRUE), std::runtime_error);
    EXPECT_EQ(order, std::vector<int>({1}));
    EXPECT_EQ(SleepEx(INFINITE, TRUE), WAIT_IO_COMPLETION);
    EXPECT_EQ(order, std::vector<int>({1, 3}));
}

TEST(KernelWait, SignalFromAnotherThreadEndsAnUnlimitedWait) {
    OwnedHandle semaphore(CreateSemaphoreW(nullptr, 0, 10, nullptr));
    // Either order works, since a release that comes before the wait leaves a count of 1 for it.
    std::thread releaser([&] { ReleaseSemaphore(semaphore.h, 1, nullptr); });
    EXPECT_EQ(WaitForSingleObject(semaphore.h, INFINITE), WAIT_OBJECT_0);
    releaser.join();
}

TEST(KernelWait, MultipleObjectsAnyOrAll) {
    OwnedHandle a(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    OwnedHandle b(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    const HANDLE both[2] = {a.h, b.h};
    // Only b, at index 1, is set. That satisfies a wait for either one, while the wait for both
    // needs a as well.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(a.h);
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(0, both, FALSE, 0), WAIT_FAILED);
}

TEST(KernelWait, UnknownHandleFails) {
    // Created set, so a wait that still reached the event would succeed instead of failing.
    HANDLE closed = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    CloseHandle(closed);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObjectEx(closed, 0, TRUE), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
}

}  // namespace
