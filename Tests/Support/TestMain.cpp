// The main of every test program: tells the platform layer the product's name and that it runs
// under test, as the process entry does for the program, picks the headless drivers unless the
// caller chose others, then runs the tests. Each test starts as if the program had not been asked
// to close, whatever signal the test before it raised, and with no key held, whatever keys it
// pressed. The same defaults hold under ctest, the order check and a program started by hand. The
// tests run in a fresh working folder of their own, whatever the folder they were started from
// holds (a content pack lies in the build folder), removed at exit.
#include "Win32/KernelInternal.h"
#include "Win32/ProcessSettings.h"
#include "Support/StartingFolder.h"
#include "Support/TestEnvironment.h"
#include "Win32/WinMain.h"
#include "Win32/WindowInternal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

class StartEachTestAfresh : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        win32::forgetCloseRequestForTest();
        win32::window::forgetKeysForTest();
        m_signals = win32::signalHandlingForTest();
    }
    // Each test leaves the console control handlers and the signals' actions as it found them
    // (the display's own action, set once when it starts, may take the default's place).
    void OnTestEnd(const testing::TestInfo&) override {
        const win32::SignalHandling now = win32::signalHandlingForTest();
        EXPECT_EQ(now.controlHandlers, m_signals.controlHandlers) << "the test left console control handlers behind";
        for (int i = 0; i < 2; ++i) {
            const auto before = m_signals.actions[i];
            const bool displayStarted = before == reinterpret_cast<std::uintptr_t>(SIG_DFL) &&
                                        now.actions[i] == win32::displaySignalActionForTest();
            EXPECT_TRUE(now.actions[i] == before || displayStarted)
                << "the test changed the action of " << (i == 0 ? "SIGINT" : "SIGTERM");
        }
    }

    win32::SignalHandling m_signals;
};

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    win32::configureProcess({"glintmoor", true});
    // A death test's child runs in its parent's folder (the test framework takes it there): it
    // ends without removing anything.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild |= std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test");
    std::unique_ptr<testsupport::TempDir> working;
    if (!deathTestChild) {
        testsupport::setStartingFolder(std::filesystem::current_path());
        working = std::make_unique<testsupport::TempDir>();
        std::filesystem::current_path(working->path());
    }
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new StartEachTestAfresh);
    const int result = RUN_ALL_TESTS();
    if (working) std::filesystem::current_path(std::filesystem::temp_directory_path());
    return result;
}
