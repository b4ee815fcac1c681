#include "Support/Engine/WaitStepRecorder.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FSyncWindows.h"
#include "Utilities/FUtilPlatformWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using Step = WaitStepRecorder::Step;
const HANDLE k_someHandle = reinterpret_cast<HANDLE>(std::uintptr_t(0x1234));

class WaitForObject : public testing::Test {
protected:
    void TearDown() override {
        reporter().setMessageBoxForTest({});
        reporter().resetForTest();
        setWaitClock(nullptr);
    }
    static FErrorReporter& reporter() { return FErrorReporter::instance(); }
};

TEST_F(WaitForObject, SplitsTheTimeIntoSteps) {
    struct Case {
        DWORD milliseconds;
        std::vector<DWORD> steps;
    };
    const Case cases[] = {
        {10000, {4096, 4096, 1808}},
        {0, {0}},
        {4095, {4095}},
        {4096, {4096, 0}},
    };
    for (const Case& c : cases) {
        WaitStepRecorder recorder;
        EXPECT_FALSE(waitForObject(reporter(), k_someHandle, c.milliseconds));
        std::vector<DWORD> lengths;
        for (const Step& s : recorder.recorded()) {
            EXPECT_EQ(s.handle, k_someHandle);
            lengths.push_back(s.milliseconds);
        }
        EXPECT_EQ(lengths, c.steps) << c.milliseconds << " ms";
    }
}

TEST_F(WaitForObject, UnlimitedWaitStepsUntilSignalledAndStampsTheWakeTime) {
    WaitStepRecorder recorder([](const Step&, std::size_t index) {
        return index == 0 ? WAIT_IO_COMPLETION : index < 5 ? WAIT_TIMEOUT : WAIT_OBJECT_0;
    });
    setWaitClock([]() -> std::uint32_t { return 777; });
    reporter().m_lastWake = 0;
    EXPECT_TRUE(waitForObject(reporter(), k_someHandle, INFINITE));
    EXPECT_EQ(recorder.recorded(), std::vector<Step>(6, Step{k_someHandle, 4096}));
    EXPECT_EQ(reporter().m_lastWake, 777u);

    setWaitClock(nullptr);  // no clock service: the time is left alone
    reporter().m_lastWake = 5;
    EXPECT_TRUE(waitForObject(reporter(), k_someHandle, INFINITE));
    EXPECT_EQ(reporter().m_lastWake, 5u);
}

TEST_F(WaitForObject, NullHandleIsOneAlertableSleep) {
    {
        WaitStepRecorder recorder([](const Step&, std::size_t) { return WAIT_IO_COMPLETION; });
        EXPECT_FALSE(waitForObject(reporter(), nullptr, 10));
        EXPECT_EQ(recorder.recorded(), std::vector<Step>({{nullptr, 10}}));
    }
    EXPECT_FALSE(waitForObject(reporter(), nullptr, 10));  // the real sleep
}

TEST_F(WaitForObject, UnexpectedWaitResultRaisesSystemError) {
    std::string shown;
    reporter().setMessageBoxForTest([&](const std::string& text, const std::string&) { shown = text; });
    WaitStepRecorder recorder([](const Step&, std::size_t) { return WAIT_FAILED; });
    EXPECT_THROW(waitForObject(reporter(), k_someHandle, 100), FDebug::CordavinException);
    EXPECT_EQ(shown.rfind(messageText(19).toUtf8() + "\n\nWaitForSingleObjectEx (4294967295)\n\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("FUtilPlatformWindows.cpp (194)"), std::string::npos) << shown;
}

TEST_F(WaitForObject, QueuedCallRunsInsideTheWaitWhichThenGoesOn) {
    FSignalWindows signal;
    std::atomic<HANDLE> waiterHandle{nullptr};
    std::atomic<bool> signalled{false}, callRan{false};
    std::thread waiter([&] {
        HANDLE self = nullptr;
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        waiterHandle = self;
        signalled = waitForObject(reporter(), signal.handle(), INFINITE);
    });
    while (!waiterHandle) std::this_thread::yield();
    QueueUserAPC([](ULONG_PTR flag) { *reinterpret_cast<std::atomic<bool>*>(flag) = true; }, waiterHandle,
                 reinterpret_cast<ULONG_PTR>(&callRan));
    while (!callRan) std::this_thread::yield();
    EXPECT_FALSE(signalled);  // the call did not end the wait
    signal.release();
    waiter.join();
    EXPECT_TRUE(signalled);
    CloseHandle(waiterHandle);
}

}  // namespace
