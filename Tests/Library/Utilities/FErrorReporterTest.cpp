#include "Support/Engine/WaitStepRecorder.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"
#include "Utilities/FSyncWindows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

namespace {

using Step = WaitStepRecorder::Step;

class ErrorReporter : public testing::Test {
protected:
    // Other tests (the process module's) leave their own title behind.
    void SetUp() override {
        reporter().resetForTest();
        reporter().setApplicationTitle(u"Glintmoor");
    }
    void TearDown() override {
        reporter().setMessageBoxForTest({});
        reporter().setApplicationTitle(u"Glintmoor");
        reporter().resetForTest();
    }
    static FErrorReporter& reporter() { return FErrorReporter::instance(); }

    // Raises the common shape of engine error: header 19, blank line, text.
    static void raise(const char* text) { F_RAISE(19, text); }
};

TEST_F(ErrorReporter, TwoThreadsRaisingAtOnceShowOneBox) {
    std::atomic<int> boxes{0};
    reporter().setMessageBoxForTest([&](const std::string&, const std::string&) { ++boxes; });
    std::barrier start(2);
    std::atomic<int> first{0}, treated{0};
    auto raiser = [&](const char* text) {
        start.arrive_and_wait();
        try {
            raise(text);
        } catch (const FDebug::CordavinException&) {
            ++first;
        } catch (const FDebug::TreatedException&) {
            ++treated;
        }
    };
    std::thread a(raiser, "from a"), b(raiser, "from b");
    a.join();
    b.join();
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(treated, 1);
    EXPECT_EQ(reporter().state(), FErrorReporter::k_stateReported);
}

TEST_F(ErrorReporter, WaitsFreezeWhileTheBoxIsShownAndThrowOnceItIsClosed) {
    std::promise<void> shown, close;
    std::shared_future<void> closed = close.get_future().share();
    reporter().setMessageBoxForTest([&](const std::string&, const std::string&) {
        shown.set_value();
        closed.wait();
    });
    std::thread raiser([] { EXPECT_THROW(raise("first"), FDebug::CordavinException); });
    shown.get_future().wait();
    ASSERT_EQ(reporter().state(), FErrorReporter::k_stateBoxShown);

    // Another thread's wait sleeps in one-second steps without ever waiting on its handle; the
    // second sleep is cut by a queued call, which gives it one step of its wait. The box closes
    // during the fourth sleep.
    const HANDLE handle = reinterpret_cast<HANDLE>(std::uintptr_t(0x5678));
    static std::promise<void>* s_close = &close;
    WaitStepRecorder recorder([](const Step& step, std::size_t index) {
        if (index == 1) return WAIT_IO_COMPLETION;
        if (index == 4) {
            s_close->set_value();
            while (FErrorReporter::instance().state() != FErrorReporter::k_stateReported) std::this_thread::yield();
        }
        return step.handle ? WAIT_TIMEOUT : DWORD(0);
    });
    EXPECT_THROW(waitForObject(reporter(), handle, 10000), FDebug::TreatedException);
    raiser.join();
    EXPECT_EQ(recorder.recorded(),
              std::vector<Step>({{nullptr, 1000}, {nullptr, 1000}, {handle, 4096}, {nullptr, 1000}, {nullptr, 1000}}));

    // Once reported, every wait throws at once, without a step.
    WaitStepRecorder after;
    FSignalWindows signal;
    signal.release();
    EXPECT_THROW(signal.wait(0), FDebug::TreatedException);
    EXPECT_TRUE(after.recorded().empty());
}

TEST_F(ErrorReporter, EmptySpecificTextStillShowsHeaderBlankLineAndTag) {
    std::string shown, caption;
    reporter().setMessageBoxForTest([&](const std::string& text, const std::string& title) {
        shown = text;
        caption = title;
    });
    EXPECT_THROW(raise(""), FDebug::CordavinException);
    const std::string header = messageText(19).toUtf8();
    EXPECT_EQ(shown.rfind(header + "\n\n\n\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("FErrorReporterTest.cpp ("), std::string::npos) << shown;
    EXPECT_EQ(shown.back(), ')');
    EXPECT_EQ(caption, "Glintmoor");
}

TEST_F(ErrorReporter, RealBoxUnderTestPrintsTitleAndTextOnce) {
    setenv("GLINTMOOR_UNDER_TEST", "1", 1);
    reporter().setApplicationTitle(u"Glintmoor 2010");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(reporter().reportNarrow("Unknown exception"));
    EXPECT_FALSE(reporter().report(u"second error"));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Glintmoor 2010"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Unknown exception"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("second error"), std::string::npos) << printed;
}

TEST_F(ErrorReporter, HidesAForegroundWindowOfThisProcessBeforeTheBox) {
    static std::atomic<int> s_hidden{0};
    s_hidden = 0;
    std::atomic<int> hiddenWhenShown{-1};
    reporter().setHideForegroundWindow([] {
        ++s_hidden;
        return true;
    });
    reporter().setMessageBoxForTest([&](const std::string&, const std::string&) { hiddenWhenShown = s_hidden.load(); });
    EXPECT_TRUE(reporter().report(u"text"));
    reporter().setHideForegroundWindow(nullptr);
    EXPECT_EQ(hiddenWhenShown, 1);
}

// While the first error's box is up, the foreground window is that box: a second error (another
// thread meeting the same fault) leaves it on the screen.
TEST_F(ErrorReporter, ASecondErrorWhileTheBoxIsUpHidesNoWindow) {
    static std::atomic<int> s_hidden{0};
    s_hidden = 0;
    reporter().setHideForegroundWindow([] {
        ++s_hidden;
        return true;
    });
    std::promise<void> shown, close;
    std::shared_future<void> closed = close.get_future().share();
    reporter().setMessageBoxForTest([&](const std::string&, const std::string&) {
        shown.set_value();
        closed.wait();
    });
    std::thread first([&] { EXPECT_TRUE(reporter().report(u"first")); });
    shown.get_future().wait();
    EXPECT_FALSE(reporter().report(u"second"));
    EXPECT_FALSE(reporter().reportNarrow("third"));
    EXPECT_EQ(s_hidden, 1);
    close.set_value();
    first.join();
    EXPECT_FALSE(reporter().report(u"after the box"));
    reporter().setHideForegroundWindow(nullptr);
    EXPECT_EQ(s_hidden, 1);
}

}  // namespace
