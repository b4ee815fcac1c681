#include "Support/Engine/ModuleTesting.h"
#include "Support/Engine/WaitStepRecorder.h"
#include "Modules/Core/FBoundCall.h"
#include "Modules/Core/FThreadedModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A threaded module that records its ticks, hooks and jobs.
class TestModule : public FThreadedModule {
public:
    TestModule(std::uint32_t period, bool isInline) : FThreadedModule(period, isInline) {}

    void tick(std::uint32_t elapsedMs) override {
        record("tick " + std::to_string(elapsedMs));
        if (m_onTick) m_onTick();
        if (m_wakeAfterTick) wake();
        if (m_holdAfterTick != 0) holdTicksUntil(std::exchange(m_holdAfterTick, 0u));
    }
    void onStart() override { record(GetCurrentThreadId() == m_testThread ? "onStart here" : "onStart there"); }
    void onStop() override {
        FThreadedModule::onStop();
        record("onStop");
    }
    void job(int n) { record("job " + std::to_string(n)); }
    void move(int x) { record("move " + std::to_string(x)); }

    std::vector<std::string> events() {
        std::lock_guard guard(m_lock);
        return m_events;
    }
    void clearEvents() {
        std::lock_guard guard(m_lock);
        m_events.clear();
    }

    std::function<void()> m_onTick;
    bool m_wakeAfterTick = true;
    std::uint32_t m_holdAfterTick = 0;  // clock ms: the next tick's hold, 0 for none

private:
    void record(std::string event) {
        std::lock_guard guard(m_lock);
        m_events.push_back(std::move(event));
    }

    const DWORD m_testThread = GetCurrentThreadId();
    std::mutex m_lock;
    std::vector<std::string> m_events;
};

// Waits of the test thread take no real time: a wait that finds nothing lets the fake clock
// run for its whole length. Waits of other threads are real. Records the test thread's waits.
class SimulatedWaits {
public:
    explicit SimulatedWaits(FakeClock& clock)
        : m_recorder([this, &clock](const WaitStepRecorder::Step& step, std::size_t) -> DWORD {
              if (GetCurrentThreadId() != m_thread) return WaitForSingleObjectEx(step.handle, step.milliseconds, TRUE);
              const DWORD result = WaitForSingleObjectEx(step.handle, 0, TRUE);
              if (result == WAIT_TIMEOUT) clock.advance(step.milliseconds);
              if (step.milliseconds != 0) m_waits.push_back(step.milliseconds);
              return result;
          }) {}

    // The lengths of the test thread's waits other than polls.
    std::vector<DWORD> waits() const { return m_waits; }

private:
    const DWORD m_thread = GetCurrentThreadId();
    std::vector<DWORD> m_waits;
    WaitStepRecorder m_recorder;
};

using ThreadedModule = EngineTest;
using Events = std::vector<std::string>;

}  // namespace

TEST_F(ThreadedModule, TicksInWholePeriodsAndCatchesUpInOneTick) {
    FakeClock clock(1000);
    TestModule module(17, true);
    module.wake();
    SimulatedWaits waits(clock);

    module.turn();  // starts the period at 1000; the wake message ends the wait at once
    module.m_onTick = [&] { clock.advance(40); };  // the first tick takes 40 ms
    module.turn();  // waits the period out (+1 ms) and ticks once
    module.m_onTick = nullptr;
    module.turn();  // late by more than a period: no wait, two whole periods in one tick

    EXPECT_EQ(waits.waits(), (std::vector<DWORD>{17, 18}));
    EXPECT_EQ(module.events(), (Events{"tick 17", "tick 34"}));
    EXPECT_EQ(clock.now(), 1058u);
}

TEST_F(ThreadedModule, AHoldSleepsThroughWholePeriodsAndAWakeEndsIt) {
    FakeClock clock(1000);
    TestModule module(100, true);
    module.wake();
    SimulatedWaits waits(clock);
    module.turn();  // starts the period at 1000

    module.m_holdAfterTick = 1450;
    module.turn();  // ticks at 1101, then holds
    module.turn();  // the tick's own wake message: no tick while held
    module.turn();  // one wait to the period boundary after the hold, then all the periods at once
    EXPECT_EQ(module.events(), (Events{"tick 100", "tick 400"}));
    EXPECT_EQ(clock.now(), 1501u);

    // A job still runs at once during a hold, and a wake from another thread ends the hold.
    module.m_holdAfterTick = 60000;
    module.turn();  // the last tick's wake message
    module.turn();  // ticks at 1601, then holds
    module.turn();  // that tick's wake message
    module.postMessage(makeBoundCall(&module, &TestModule::job, 1));
    module.turn();
    EXPECT_EQ(clock.now(), 1601u);
    module.wake();
    module.turn();  // the wake message
    module.turn();  // the next period's boundary, not the hold's end
    EXPECT_EQ(module.events(), (Events{"tick 100", "tick 400", "tick 100", "job 1", "tick 100"}));
    EXPECT_EQ(clock.now(), 1701u);
}

TEST_F(ThreadedModule, WithoutAPeriodWaitsWithoutLimitAndTicksTheTimeSinceTheLastTick) {
    FakeClock clock(500);
    TestModule module(FThreadedModule::k_noPeriod, true);
    module.m_wakeAfterTick = false;
    SimulatedWaits waits(clock);

    module.wake();
    module.turn();
    clock.set(730);
    module.wake();
    module.turn();

    EXPECT_EQ(module.events(), (Events{"tick 500", "tick 230"}));
    EXPECT_EQ(waits.waits(), (std::vector<DWORD>{4096, 4096}));  // unlimited waits, ended by the wake
}

TEST_F(ThreadedModule, ATurnRunsAtMostTheQueuedJobsCappedAtFivePlusOne) {
    const std::pair<int, int> cases[] = {{1, 1}, {3, 3}, {5, 5}, {6, 6}, {8, 6}};
    for (const auto& [queued, runs] : cases) {
        TestModule module(FThreadedModule::k_noPeriod, true);
        for (int i = 0; i < queued; ++i) module.postMessage(makeBoundCall(&module, &TestModule::job, i));
        EXPECT_TRUE(module.turn());
        EXPECT_EQ(static_cast<int>(module.events().size()), runs) << queued << " queued";
        module.clearEvents();
        if (queued > runs) {
            module.runMessages(false);
            EXPECT_EQ(static_cast<int>(module.events().size()), queued - runs);
        }
    }
}

TEST_F(ThreadedModule, PostOrReplaceKeepsOnlyTheLatestPendingCallPerTarget) {
    TestModule module(FThreadedModule::k_noPeriod, true);
    TestModule other(FThreadedModule::k_noPeriod, true);
    FBoundCall* waited = makeBoundCall(&module, &TestModule::move, 1);
    FSignalWindows& replacedSignal = waited->makeCompletion();

    module.postOrReplaceMessage(waited);
    module.postMessage(makeBoundCall(&module, &TestModule::job, 7));
    module.postOrReplaceMessage(makeBoundCall(&module, &TestModule::move, 2));
    module.postOrReplaceMessage(makeBoundCall(&other, &TestModule::move, 3));  // another target
    EXPECT_TRUE(replacedSignal.wait(0));  // the replaced job was finished, not run
    delete waited;

    module.runMessages(false);
    EXPECT_EQ(module.events(), (Events{"move 2", "job 7"}));
    EXPECT_EQ(other.events(), (Events{"move 3"}));
    EXPECT_TRUE(module.m_tracked.load());
}

TEST_F(ThreadedModule, RemovesTheJobsOfOneTargetAndReleasesTheirWaiters) {
    TestModule module(FThreadedModule::k_noPeriod, true);
    TestModule other(FThreadedModule::k_noPeriod, true);
    FBoundCall* waited = makeBoundCall(&other, &TestModule::job, 1);
    FSignalWindows& signal = waited->makeCompletion();
    module.postMessage(waited);
    module.postMessage(makeBoundCall(&module, &TestModule::job, 2));
    module.postMessage(makeBoundCall(&other, &TestModule::job, 3));

    module.removeMessagesFor(&other);
    EXPECT_TRUE(signal.wait(0));
    delete waited;

    module.runMessages(false);
    EXPECT_EQ(module.events(), (Events{"job 2"}));
    EXPECT_TRUE(other.events().empty());
}

TEST_F(ThreadedModule, StartsOnItsOwnThreadRunsJobsQueuedBeforeTheStopAndNoneAfter) {
    auto* module = new TestModule(FThreadedModule::k_noPeriod, false);
    module->start();
    module->postMessage(makeBoundCall(module, &TestModule::job, 1));
    module->postMessage(makeBoundCall(module, &TestModule::job, 2));
    module->requestStop();
    module->postMessage(makeBoundCall(module, &TestModule::job, 3));
    EXPECT_EQ(module->events(), (Events{"onStart there"}));  // the loop waits for startComplete
    EXPECT_TRUE(module->hasFlag(FModule::k_flagStopping));

    module->startComplete();
    EXPECT_TRUE(eventually([&] { return module->isStopped(50); }));
    EXPECT_EQ(module->events(), (Events{"onStart there", "job 1", "job 2", "onStop"}));
    delete module;  // job 3 is dropped with the module
}

TEST_F(ThreadedModule, SynchronousCallReturnsAfterTheJobRanOnTheModuleThread) {
    struct Probe : FBase {
        DWORD thread = 0;
        void where() { thread = GetCurrentThreadId(); }
    } probe;
    TestModule module(FThreadedModule::k_noPeriod, false);
    module.start();
    module.startComplete();

    module.postAndWait(makeBoundCall(&probe, &Probe::where));
    EXPECT_NE(probe.thread, 0u);
    EXPECT_NE(probe.thread, GetCurrentThreadId());

    module.requestStop();
    EXPECT_TRUE(eventually([&] { return module.isStopped(50); }));
}

// A synchronous call made by one of the module's own jobs runs at once instead of waiting for a
// turn that can never come.
TEST_F(ThreadedModule, SynchronousCallFromTheModuleThreadRunsAtOnce) {
    struct Probe : FBase {
        TestModule* module = nullptr;
        std::atomic<bool> innerRan{false};
        std::atomic<bool> outerReturned{false};
        void inner() { innerRan = true; }
        void outer() {
            module->postAndWait(makeBoundCall(this, &Probe::inner));
            outerReturned = true;
        }
    } probe;
    TestModule module(FThreadedModule::k_noPeriod, false);
    probe.module = &module;
    module.start();
    module.startComplete();

    module.postMessage(makeBoundCall(&probe, &Probe::outer));
    ASSERT_TRUE(eventually([&] { return probe.outerReturned.load(); }));
    EXPECT_TRUE(probe.innerRan);

    module.requestStop();
    EXPECT_TRUE(eventually([&] { return module.isStopped(50); }));
}

TEST_F(ThreadedModule, InlineModuleStartsOnTheCallingThreadAndCountsAsStoppedAtOnce) {
    TestModule module(1, true);
    module.start();
    module.startComplete();
    EXPECT_EQ(module.events(), (Events{"onStart here"}));
    EXPECT_TRUE(module.isInline());
    module.requestStop();
    EXPECT_TRUE(module.isStopped(0));
}

// The hook after the messages may wait for another thread that posts to the module meanwhile,
// as the application module's flush waits for the main thread, which may post a key or a
// pointer move before it drains. Here the turn finds its announcement with no job behind it (the
// job was removed), the branch that once ran the hook under the queue's lock. A poster held by
// that lock would hold the hook for good: the hook's wait is bounded so that such a test ends.
TEST_F(ThreadedModule, TheHookAfterMessagesMayWaitForAThreadThatPostsToTheModule) {
    struct WaitingModule : TestModule {
        WaitingModule() : TestModule(FThreadedModule::k_noPeriod, true) {}
        void afterMessages(std::uint32_t) override {
            if (!m_armed.exchange(false)) return;
            auto posted = std::make_shared<std::promise<void>>();
            std::future<void> done = posted->get_future();
            m_poster = std::thread([this, posted] {
                postMessage(makeBoundCall(static_cast<TestModule*>(this), &TestModule::job, 9));
                posted->set_value();
            });
            // A hang guard, not a timing check: the post needs no more than the lock.
            m_posterGotThrough = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        }
        std::atomic<bool> m_armed{true};
        std::thread m_poster;
        bool m_posterGotThrough = false;
    } module;
    TestModule gone(FThreadedModule::k_noPeriod, true);

    module.postMessage(makeBoundCall(&gone, &TestModule::job, 1));
    module.removeMessagesFor(&gone);
    EXPECT_TRUE(module.turn());
    module.m_poster.join();
    EXPECT_TRUE(module.m_posterGotThrough) << "the poster waited for the queue's lock while the hook waited for it";

    EXPECT_TRUE(module.turn());  // the poster's job runs at the next turn
    EXPECT_EQ(module.events(), (Events{"job 9"}));
}
