/*
 * Checks the engine clock that a timer module drives from its own thread, from construction until
 * after destruction. Readings come through clockNow() or the service in the engine's clock slot,
 * and log lines and signal waits pick the time up as well. The thread runs in real time, so tests
 * that need a moving clock poll with eventually() for a non-zero reading first.
 */
#include "Support/Engine/ModuleTesting.h"
#include "Support/RaceThread.h"
#include "Modules/Core/FTimerModule.h"
#include "Utilities/FLog.h"
#include "Utilities/FSyncWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <regex>
#include <thread>
#include <string>
#include <vector>

namespace {

using Clock = EngineTest;

// The last line the log wrote while `write` ran.
std::string logged(const std::function<void()>& write) {
    std::string last;
    FLogHooks::setSink([&](const std::string& line) { last = line; });
    write();
    // The sink holds a reference to the local `last`, so it must be removed before this function
    // returns.
    FLogHooks::setSink({});
    return last;
}

}  // namespace

TEST_F(Clock, ReadsZeroUntilItsThreadRunsThenCountsUntilStopped) {
    FTimerModule timer;
    EXPECT_EQ(timer.startGroup(), 1);
    EXPECT_EQ(clockNow(), 0u);
    timer.start();
    EXPECT_EQ(clockNow(), 0u);
    timer.startComplete();
    EXPECT_TRUE(eventually([] { return clockNow() > 0; }));

    timer.requestStop();  // returns once the clock thread has left its loop
    EXPECT_TRUE(timer.isStopped(0));
    const std::uint32_t stoppedAt = clockNow();
    // Long enough for a running clock to move on, so an equal reading shows that it stands still.
    Sleep(5);
    EXPECT_EQ(clockNow(), stoppedAt);
}

TEST_F(Clock, ShiftStepsTheClockBackAtItsNextUpdate) {
    FTimerModule timer;
    timer.start();
    timer.startComplete();
    ASSERT_TRUE(eventually([] { return clockNow() > 0; }));
    FClockService* clock = getService<FClockService>(FEngine::k_slotClock);
    const std::uint32_t before = clock->now();

    EXPECT_EQ(clock->shift(100000), 100000u);
    // The signed difference also holds when the step wraps below zero: from 5, going back 100000
    // gives 4294867301, and the difference is still -100000.
    EXPECT_TRUE(eventually([&] { return static_cast<std::int32_t>(clock->now() - before) < 0; }));
    timer.requestStop();
}

TEST_F(Clock, StampsLogLinesAndWakeTimesWhileItExists) {
    FSignalWindows signal;
    FErrorReporter& reporter = FErrorReporter::instance();
    {
        FTimerModule timer;
        timer.start();
        timer.startComplete();
        ASSERT_TRUE(eventually([] { return clockNow() > 0; }));

        EXPECT_TRUE(std::regex_match(logged([] { F_LOG(Default) << "tick"; }), std::regex(R"(tick \[ @ [1-9]\d*\])")));
        // Cleared so that a non-zero value can only come from the wait below.
        reporter.m_lastWake = 0;
        signal.release();
        EXPECT_TRUE(signal.wait(0));
        EXPECT_GT(reporter.m_lastWake.load(), 0u);
        timer.requestStop();
    }
    EXPECT_EQ(logged([] { F_LOG(Default) << "tock"; }), "tock [ @ ]");
    reporter.m_lastWake = 0;
    signal.release();
    EXPECT_TRUE(signal.wait(0));
    EXPECT_EQ(reporter.m_lastWake.load(), 0u);
}

TEST_F(Clock, ReadersRacingItsBuildAndDestructionGetATimeAndKeepTheLastOne) {
    std::atomic<std::uint32_t> latest{0};
    testsupport::RaceThread reader([&] { latest = clockNow(); });
    reader.waitForPasses();  // the race starts once the reader runs
    for (int i = 0; i < 30; ++i) {
        auto timer = std::make_unique<FTimerModule>();
        // Odd rounds run the clock thread through a full start and stop; even rounds only build
        // and destroy the module.
        if (i % 2) {
            timer->start();
            timer->startComplete();
            timer->requestStop();
        }
    }
    reader.stop();

    std::uint32_t last = 0;
    {
        FTimerModule timer;
        timer.startComplete();
        ASSERT_TRUE(eventually([] { return clockNow() > 0; }));
        timer.requestStop();
        last = clockNow();
    }
    EXPECT_EQ(getService<FClockService>(FEngine::k_slotClock), nullptr);
    EXPECT_EQ(clockNow(), last);  // a thread still reading after the stop sees the last time
}
