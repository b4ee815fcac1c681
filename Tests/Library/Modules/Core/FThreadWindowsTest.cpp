#include "Support/Engine/ModuleTesting.h"
#include "Support/Engine/WaitStepRecorder.h"
#include "Modules/Core/FIdleModule.h"
#include "Modules/Core/FThreadPoolModule.h"
#include "Modules/Core/FThreadWindows.h"
#include "Support/Latch.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

class Task : public FRunnable {
public:
    explicit Task(std::function<void()> work = {}) : m_work(std::move(work)) {}
    ~Task() override { join(); }
    std::function<void()> m_work;

protected:
    void work() override {
        if (m_work) m_work();
    }
};

bool finishes(const FRunnable& task) {
    return eventually([&] { return task.state() == FRunnable::k_stateDone; });
}

// Collects the texts of the error boxes shown.
class BoxRecorder {
public:
    BoxRecorder() {
        FErrorReporter::instance().setMessageBoxForTest([this](const std::string& text, const std::string&) {
            std::lock_guard guard(m_lock);
            m_texts.push_back(text);
        });
    }
    ~BoxRecorder() { FErrorReporter::instance().setMessageBoxForTest({}); }
    std::vector<std::string> texts() {
        std::lock_guard guard(m_lock);
        return m_texts;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

DWORD exitCodeOf(HANDLE thread) {
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    return code;
}

using Threads = EngineTest;

}  // namespace

TEST_F(Threads, WorkItemsReuseTheMostRecentlyReturnedThread) {
    FakeClock clock(1000);
    FThreadPoolModule pool;
    auto first = std::make_unique<Task>();
    auto second = std::make_unique<Task>();
    FThread* firstThread = first->thread();
    FThread* secondThread = second->thread();
    ASSERT_NE(firstThread, nullptr);
    EXPECT_NE(firstThread, secondThread);  // the pool was empty: each made a thread
    first->start();
    second->start();
    ASSERT_TRUE(finishes(*first) && finishes(*second));

    first.reset();
    second.reset();
    EXPECT_EQ(pool.size(), 2u);

    Task next;
    EXPECT_EQ(next.thread(), secondThread);
    DWORD ranOn = 0;
    next.m_work = [&] { ranOn = GetCurrentThreadId(); };
    next.start();
    ASSERT_TRUE(finishes(next));
    EXPECT_EQ(ranOn, secondThread->id());

    next.reset();  // gives the thread back and takes the most recent one: the same
    EXPECT_EQ(next.thread(), secondThread);
    EXPECT_EQ(pool.size(), 1u);
}

TEST_F(Threads, PoolTrimsThreadsIdleFiveSecondsOnlyOnceTheRunIsThirtySecondsOld) {
    FakeClock clock;
    FThreadPoolModule pool;
    FThreadPoolService* service = getService<FThreadPoolService>(FEngine::k_slotThreadPool);
    ASSERT_NE(service, nullptr);
    for (std::uint32_t returnedAt : {20000u, 25000u, 25001u}) {
        clock.set(returnedAt);
        service->push(new FThread);
    }

    clock.set(29999);
    service->flush();
    EXPECT_EQ(pool.size(), 3u);

    clock.set(30000);
    service->flush();
    EXPECT_EQ(pool.size(), 1u);  // the thread returned at 25001 stays
    FThread* kept = service->pop();
    EXPECT_NE(kept, nullptr);
    EXPECT_EQ(service->pop(), nullptr);
    delete kept;
}

// The system refuses a mask that names processors outside the process: the affinity is read
// (and later checked) with the process's own mask.
TEST_F(Threads, NextItemStartsWithThePriorityAndAffinityTheThreadWasCreatedWith) {
    FakeClock clock;
    FThreadPoolModule pool;
    DWORD_PTR processMask = 0, systemMask = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask));
    DWORD_PTR createdAffinity = 0;
    auto changer = std::make_unique<Task>([&] {
        createdAffinity = SetThreadAffinityMask(GetCurrentThread(), processMask);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
        SetThreadAffinityMask(GetCurrentThread(), processMask & (~processMask + 1));  // its first processor
    });
    FThread* thread = changer->thread();
    changer->start();
    ASSERT_TRUE(finishes(*changer));
    changer.reset();

    int priority = THREAD_PRIORITY_ERROR_RETURN;
    DWORD_PTR affinity = 0;
    Task next([&] {
        priority = GetThreadPriority(GetCurrentThread());
        affinity = SetThreadAffinityMask(GetCurrentThread(), processMask);
    });
    ASSERT_EQ(next.thread(), thread);
    next.start();
    ASSERT_TRUE(finishes(next));
    EXPECT_EQ(priority, THREAD_PRIORITY_NORMAL);
    EXPECT_NE(createdAffinity, 0u);
    EXPECT_EQ(affinity, createdAffinity);
}

TEST_F(Threads, ErrorsOfTwoWorkersShowOneBoxAndUnwindTheMainThread) {
    BoxRecorder boxes;
    testsupport::Latch together(2);
    auto raise = [&] {
        together.arriveAndWait();
        F_RAISE(3, "worker failed");
    };
    Task first(raise);
    Task second(raise);
    first.start();
    second.start();
    ASSERT_TRUE(finishes(first) && finishes(second));

    // Each worker queued the re-raise to this (the main) thread; it throws in alertable waits.
    EXPECT_THROW(SleepEx(0, TRUE), FDebug::TreatedException);
    EXPECT_EQ(drainQueuedCalls(), 1);
    EXPECT_EQ(boxes.texts().size(), 1u);
    // Both threads ended with the item's result.
    EXPECT_TRUE(eventually([&] { return !first.thread()->isAlive() && !second.thread()->isAlive(); }));
    EXPECT_EQ(exitCodeOf(first.thread()->handle()), 1u);
    EXPECT_EQ(exitCodeOf(second.thread()->handle()), 1u);
    // Every later engine wait throws.
    EXPECT_THROW(waitForObject(FErrorReporter::instance(), nullptr, 10), FDebug::TreatedException);
}

TEST_F(Threads, DestroyingAStartedItemWaitsUntilItsWorkHasReturned) {
    LogLines log;
    FThreadPoolModule pool;
    std::atomic<int> finished{0};
    for (int i = 0; i < 40; ++i) {
        // The work is held a moment by another thread, so the item is destroyed while it runs
        // or before its thread has even looked at it.
        std::atomic<bool> go{false};
        std::thread releaser([&go, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(i % 4));
            go = true;
        });
        {
            Task task([&] {
                while (!go) std::this_thread::yield();
                ++finished;
            });
            task.start();
        }
        EXPECT_EQ(finished.load(), i + 1);
        releaser.join();
    }
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
    EXPECT_EQ(pool.size(), 1u);  // one thread served every item
}

TEST_F(Threads, AfterAReportedErrorItemsStillEndAndGiveTheirThreadsBack) {
    LogLines log;
    BoxRecorder boxes;
    FThreadPoolModule pool;
    {
        // Like a stream's worker: it meets an error, which is reported, and passes it on itself.
        Task failing([] {
            try {
                F_RAISE(9, "inflate failed");
            } catch (const FDebug::CordavinException&) {}
        });
        failing.start();
    }
    EXPECT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(pool.size(), 1u);

    // The pooled thread still runs the items of the unwinding.
    bool ran = false;
    {
        Task late([&] { ran = true; });
        late.start();
        EXPECT_TRUE(finishes(late));
    }
    EXPECT_TRUE(ran);
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

// The item is used again the moment it is done, as its owner would. The failed thread is held
// between its item's end and its loop's end until the owner's first wait (judging whether the
// thread may go back to the pool, or waiting for it to end): the ending thread must not be handed
// back to the pool and taken again.
TEST_F(Threads, AThreadWhoseWorkThrewNeverGoesBackToThePool) {
    BoxRecorder boxes;
    FThreadPoolModule pool;
    static testsupport::Latch* judged = nullptr;
    testsupport::Latch ownerWaits(1);
    judged = &ownerWaits;
    setFailedItemDoneHookForTest([] { judged->wait(); });
    struct Unhook {
        ~Unhook() { setFailedItemDoneHookForTest(nullptr); }
    } unhook;
    const DWORD owner = GetCurrentThreadId();
    // A pooled thread may take this answer just before the test ends and call its copy after:
    // the owner's id is copied in, and only the owner (gone by then) touches the latch.
    WaitStepRecorder real([&ownerWaits, owner](const WaitStepRecorder::Step& step, std::size_t) -> DWORD {
        if (GetCurrentThreadId() == owner) ownerWaits.countDown();
        return WaitForSingleObjectEx(step.handle, step.milliseconds, FALSE);
    });

    std::atomic<bool> ran{false};
    Task task([] { throw std::runtime_error("failed"); });
    task.start();
    while (task.state() != FRunnable::k_stateDone) std::this_thread::yield();
    // The next item gets a thread that runs it, never the one whose loop is ending.
    task.m_work = [&] { ran = true; };
    task.reset();
    task.start();
    ASSERT_TRUE(finishes(task));
    EXPECT_TRUE(ran) << "the item was marked done without running";
    drainQueuedCalls();
    FErrorReporter::instance().resetForTest();
}

// An owner that waits for an item whose work then fails is woken when the thread ends: it does
// not wait out the 5 s an item is given.
TEST_F(Threads, JoiningAnItemWhoseWorkFailsEndsWhenItsThreadDoes) {
    BoxRecorder boxes;
    const std::function<void()> failures[] = {
        [] { throw std::runtime_error("failed"); },
        [] {
            // A wait after the reported error unwinds the thread.
            FErrorReporter::instance().reportNarrow("reported");
            FSignalWindows never;
            never.wait(INFINITE);
        },
    };
    for (const auto& failure : failures) {
        testsupport::Latch go(1);
        Task failing([&] {
            go.wait();
            failure();
        });
        failing.start();
        const DWORD self = GetCurrentThreadId();
        std::mutex lock;
        std::vector<DWORD> results;
        {
            // The work fails only once the owner waits for it. Other threads may call a copy of
            // the answer after this block: they read only the owner's id, copied in.
            WaitStepRecorder real(
                [&go, &lock, &results, self](const WaitStepRecorder::Step& step, std::size_t) -> DWORD {
                    const bool owner = GetCurrentThreadId() == self && step.milliseconds != 0;
                    if (owner) go.countDown();
                    // Not alertable: the worker's error waits, queued for this thread, until the drain.
                    const DWORD result = WaitForSingleObjectEx(step.handle, step.milliseconds, FALSE);
                    if (owner) {
                        std::lock_guard guard(lock);
                        results.push_back(result);
                    }
                    return result;
                });
            failing.join();
        }
        EXPECT_EQ(failing.state(), FRunnable::k_stateDone);
        ASSERT_FALSE(results.empty());
        for (DWORD result : results) EXPECT_EQ(result, static_cast<DWORD>(WAIT_OBJECT_0));
        drainQueuedCalls();
        FErrorReporter::instance().resetForTest();
    }
}

TEST_F(Threads, OtherExceptionsOfAWorkerShowTheirTextOrUnknownException) {
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
        {[] { throw 42; }, "Unknown exception"},
    };
    for (const auto& [work, text] : cases) {
        FErrorReporter::instance().resetForTest();
        BoxRecorder boxes;
        Task task(work);
        task.start();
        ASSERT_TRUE(finishes(task));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{text});
        EXPECT_EQ(drainQueuedCalls(), 1) << text;
    }
}

TEST_F(Threads, ResettingARunningItemRaisesTheIllegalOperation) {
    BoxRecorder boxes;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    testsupport::Latch running(1);
    Task task([&running, released] {
        running.countDown();
        released.wait();
    });
    task.start();
    running.wait();

    EXPECT_THROW(task.reset(), FDebug::CordavinException);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find(messageText(3).toUtf8() + "\n\nreset(k_stateRunning)\n\n"), std::string::npos);
    EXPECT_NE(boxes.texts()[0].find("FThreadWindows.cpp (291)"), std::string::npos);

    release.set_value();
    ASSERT_TRUE(finishes(task));
}

TEST_F(Threads, AnItemThatDoesNotEndIsLoggedAndItsThreadLeftRunning) {
    LogLines log;
    // Once it runs, the item's work touches nothing of the item, which is deleted under it.
    class StuckTask : public FRunnable {
    public:
        StuckTask(testsupport::Latch& running, std::shared_future<void> released)
            : m_running(running), m_released(std::move(released)) {}
        ~StuckTask() override { join(); }

    protected:
        void work() override {
            const std::shared_future<void> released = m_released;
            m_running.countDown();
            released.wait();
        }

    private:
        testsupport::Latch& m_running;
        std::shared_future<void> m_released;
    };
    std::promise<void> release;
    testsupport::Latch running(1);
    auto task = std::make_unique<StuckTask>(running, release.get_future().share());
    task->start();
    running.wait();
    HANDLE thread = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), task->thread()->handle(), GetCurrentProcess(), &thread, 0, FALSE,
                                DUPLICATE_SAME_ACCESS));
    {
        // The 5 s the item is given pass at once.
        const DWORD self = GetCurrentThreadId();
        WaitStepRecorder quick([self](const WaitStepRecorder::Step& step, std::size_t) -> DWORD {
            if (GetCurrentThreadId() == self && step.milliseconds != 0) return WAIT_TIMEOUT;
            return WaitForSingleObjectEx(step.handle, step.milliseconds, TRUE);
        });
        task.reset();
    }
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("did not end within 5 s"), std::string::npos);
    EXPECT_EQ(exitCodeOf(thread), STILL_ACTIVE);

    release.set_value();  // the item ends; its thread ends without touching the deleted item
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    EXPECT_EQ(exitCodeOf(thread), 2u);
    CloseHandle(thread);
}

TEST_F(Threads, IdleModuleTrimsThePoolAndCallsEachListenerOnceAtIdlePriority) {
    FakeClock clock(40000);
    auto pool = std::make_unique<FThreadPoolModule>();
    auto idle = std::make_unique<FIdleModule>();  // takes its thread now
    FThreadPoolService* poolService = getService<FThreadPoolService>(FEngine::k_slotThreadPool);
    clock.set(30000);
    poolService->push(new FThread);  // idle for 10 s
    clock.set(40000);
    poolService->push(new FThread);  // just returned

    FIdleListenerService* listeners = getService<FIdleListenerService>(FEngine::k_slotIdleListeners);
    ASSERT_NE(listeners, nullptr);
    struct Counts {
        std::atomic<int> ticks{0};
        std::atomic<int> calls{0};
        std::atomic<int> priority{THREAD_PRIORITY_ERROR_RETURN};
        static void tick(Counts* counts) {
            counts->priority = GetThreadPriority(GetCurrentThread());
            ++counts->ticks;
        }
        static void call(Counts* counts) { ++counts->calls; }
    } counts;
    auto share = [](FDelegate<void()>* delegate) {
        FIdleListener shared = makeSharedDelegate(delegate);
        freeDelegate(delegate);
        return shared;
    };
    const FIdleListener counter = share(makeFunctionDelegate(&counts, &Counts::tick));
    const FIdleListener listener = share(makeFunctionDelegate(&counts, &Counts::call));
    listeners->addListener(counter);
    listeners->addListener(listener);
    listeners->addListener(listener);  // already present
    listeners->addListener(FIdleListener());  // null: skipped

    idle->start();
    idle->startComplete();
    EXPECT_TRUE(eventually([&] {
        clock.advance(10);
        return counts.ticks.load() >= 2;
    }));
    idle->requestStop();
    EXPECT_TRUE(eventually([&] { return idle->isStopped(50); }));

    EXPECT_EQ(counts.calls.load(), counts.ticks.load());
    EXPECT_EQ(counts.priority.load(), THREAD_PRIORITY_IDLE);
    EXPECT_LT(clock.now(), 45000u);
    EXPECT_EQ(pool->size(), 1u);  // the thread idle for 10 s is gone
    listeners->removeListener(listener);
    listeners->removeListener(listener);  // absent: nothing
    idle.reset();
    pool.reset();
}
