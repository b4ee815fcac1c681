// The call queue across threads: writers on several threads, and the flush hand-shake between
// the application thread and a test main loop.
#include "Support/Engine/SceneTestLoop.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FString.h"
#include "Utilities/FThreadCallQueue.h"
#include "Utilities/FUtilPlatformWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks on the draining thread that every writer's records arrive whole and in order.
class Sink : public FBase {
public:
    static constexpr int k_writers = 2;

    void take(const int& writer, const int& sequence, const FString& check) {
        if (writer < 0 || writer >= k_writers || check != FString::fromAscii(label(writer, sequence)) ||
            sequence != next[writer]) {
            ++faults;
            return;
        }
        ++next[writer];
    }
    static std::string label(int writer, int sequence) {
        return "writer " + std::to_string(writer) + " record " + std::to_string(sequence);
    }

    int next[k_writers] = {};
    int faults = 0;
};

TEST(FThreadCallQueueThreads, TwoWritersFillingTheAreasAtOnceLoseAndCorruptNothing) {
    // Far more than one area's worth from each writer; once with a drain running all along.
    constexpr int k_perWriter = 30000;
    for (const bool drainMeanwhile : {false, true}) {
        SCOPED_TRACE(drainMeanwhile ? "draining meanwhile" : "draining afterwards");
        std::atomic<int> wakes{0};
        FDelegate<void()>* waker = makeFunctionDelegate(
            &wakes, +[](std::atomic<int>* count) { count->fetch_add(1); });
        FThreadCallQueue queue(waker);
        freeDelegate(waker);
        Sink sink;
        std::atomic<int> writing{Sink::k_writers};
        std::atomic<bool> draining{!drainMeanwhile};  // the writes start once the drainer runs
        std::vector<std::thread> writers;
        for (int w = 0; w < Sink::k_writers; ++w) {
            writers.emplace_back([&, w] {
                while (!draining) std::this_thread::yield();
                for (int i = 0; i < k_perWriter; ++i)
                    callOnOwnerThread(queue, &sink, &Sink::take, w, i, FString::fromAscii(Sink::label(w, i)));
                --writing;
            });
        }
        std::thread drainer([&] {
            while (drainMeanwhile && writing > 0) {
                queue.drain();
                draining = true;
            }
        });
        for (auto& writer : writers) writer.join();
        drainer.join();
        queue.drain();

        EXPECT_EQ(sink.faults, 0);
        EXPECT_EQ(sink.next[0], k_perWriter);
        EXPECT_EQ(sink.next[1], k_perWriter);
        EXPECT_EQ(wakes, Sink::k_writers * k_perWriter);
        EXPECT_FALSE(queue.hasPendingCalls());
    }
}

class Counter : public FBase {
public:
    void set(const int& v) { value = v; }
    int value = 0;
};

// Notes when the flushing thread enters the engine wait routine, then waits for real.
std::atomic<bool> g_flusherWaiting{false};
DWORD noteWaitingStep(HANDLE handle, DWORD milliseconds) {
    g_flusherWaiting = true;
    return WaitForSingleObjectEx(handle, milliseconds, TRUE);
}

class FlushHandShakeTest : public ::testing::Test {
protected:
    FThreadCallQueue m_queue;
    Counter m_counter;
};

TEST_F(FlushHandShakeTest, TheFlushingThreadWaitsUntilTheOwnerThreadHasDrained) {
    SceneTestLoop mainLoop(m_queue);
    ASSERT_TRUE(callOnOwnerThread(m_queue, &m_counter, &Counter::set, 7));
    mainLoop.hold();
    g_flusherWaiting = false;
    const FWaitStep previous = setWaitStepForTest(&noteWaitingStep);
    std::atomic<bool> returned{false};
    bool ran = false;
    std::thread application([&] {
        ran = m_queue.flush(mainLoop);
        returned = true;
    });
    while (!g_flusherWaiting && !returned) std::this_thread::yield();
    EXPECT_FALSE(returned);
    EXPECT_EQ(mainLoop.queuedJobs(), 1u);
    mainLoop.resume();
    application.join();
    setWaitStepForTest(previous);

    EXPECT_TRUE(ran);
    EXPECT_EQ(m_counter.value, 7);
    EXPECT_FALSE(m_queue.hasPendingCalls());
}

TEST_F(FlushHandShakeTest, NothingQueuedReturnsAtOnceWithoutInvolvingTheOwnerThread) {
    SceneTestLoop mainLoop(m_queue);
    EXPECT_FALSE(m_queue.flush(mainLoop));
    EXPECT_EQ(mainLoop.drainsPosted(), 0);
}

TEST_F(FlushHandShakeTest, ADiscardedDrainLetsTheFlusherGoAndKeepsTheRecords) {
    SceneTestLoop mainLoop(m_queue);
    ASSERT_TRUE(callOnOwnerThread(m_queue, &m_counter, &Counter::set, 3));
    mainLoop.hold();
    bool ran = true;
    std::thread application([&] { ran = m_queue.flush(mainLoop); });
    while (mainLoop.queuedJobs() == 0) std::this_thread::yield();
    mainLoop.discardQueued();
    application.join();
    EXPECT_FALSE(ran);
    EXPECT_EQ(m_counter.value, 0);
    EXPECT_TRUE(m_queue.hasPendingCalls());
    mainLoop.resume();
    mainLoop.runAndWait([&] { m_queue.drain(); });
    EXPECT_EQ(m_counter.value, 3);
}

TEST_F(FlushHandShakeTest, AFlushThatUnwindsWithdrawsItsDrain) {
    SceneTestLoop mainLoop(m_queue);
    ASSERT_TRUE(callOnOwnerThread(m_queue, &m_counter, &Counter::set, 9));
    mainLoop.hold();
    FErrorReporter::instance().resetForTest();
    EXPECT_THROW(FString::fromUtf8("\xC0\x80"), FDebug::CordavinException);  // an error is reported
    std::thread application([&] { EXPECT_THROW(m_queue.flush(mainLoop), FDebug::TreatedException); });
    application.join();
    FErrorReporter::instance().resetForTest();
    mainLoop.resume();  // the late drain job finds itself withdrawn
    mainLoop.runAndWait([] {});
    EXPECT_EQ(m_counter.value, 0);
    EXPECT_TRUE(m_queue.hasPendingCalls());
}

TEST_F(FlushHandShakeTest, OnTheDrainingThreadAFlushDrainsAtOnce) {
    SceneTestLoop mainLoop(m_queue);
    ASSERT_TRUE(callOnOwnerThread(m_queue, &m_counter, &Counter::set, 4));
    FThreadCallQueue::OwnerScope frame(m_queue);
    EXPECT_TRUE(m_queue.flush(mainLoop));
    EXPECT_EQ(m_counter.value, 4);
    EXPECT_EQ(mainLoop.drainsPosted(), 0);
}

}  // namespace
