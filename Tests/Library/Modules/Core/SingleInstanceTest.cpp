// The C library's sockets come before the Win32 headers (WinSock.h then stays out of the way).
#include <sys/socket.h>
#include <sys/un.h>

#include "Support/Engine/PlatformModuleTesting.h"
#include "Support/Engine/WaitStepRecorder.h"
#include "Modules/Core/FSingleInstance.h"
#include "Support/WindowTesting.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<FString>& gamesRun() {
    static std::vector<FString> runs;
    return runs;
}

void recordGame(FSharedPtr<FString> commandLine) { gamesRun().push_back(*commandLine); }
void failingGame(FSharedPtr<FString>) { throw std::runtime_error("the run failed"); }

// A lock that nobody else holds can be taken without ERROR_ALREADY_EXISTS.
bool lockIsFree() {
    HANDLE probe = CreateMutexW(nullptr, FALSE, k_instanceName);
    const bool free = probe && GetLastError() != ERROR_ALREADY_EXISTS;
    CloseHandle(probe);
    return free;
}

class SingleInstanceTest : public testing::Test {
public:
    void releaseLock() {
        CloseHandle(m_staleLock);
        m_staleLock = nullptr;
    }

protected:
    void SetUp() override {
        gamesRun().clear();
        FErrorReporter::instance().resetForTest();
        FErrorReporter::instance().setMessageBoxForTest(
            [this](const std::string& text, const std::string&) { m_boxes.push_back(text); });
        std::lock_guard guard(windowtest::recorder().lock);
        windowtest::recorder().log.clear();
        windowtest::recorder().copyData.clear();
        windowtest::recorder().copyDataAnswer = 0;
    }
    void TearDown() override {
        if (m_window) DestroyWindow(m_window);
        if (m_classRegistered) UnregisterClassA(k_windowClassName, nullptr);
        if (m_staleLock) CloseHandle(m_staleLock);
        FErrorReporter::instance().setMessageBoxForTest({});
        FErrorReporter::instance().resetForTest();
    }

    // The lock of a copy that is gone without releasing it, or of one that still runs.
    void holdLock() {
        m_staleLock = CreateMutexW(nullptr, FALSE, k_instanceName);
        ASSERT_NE(m_staleLock, nullptr);
    }
    // The running copy's window, on this thread: its procedure records what it receives.
    void openWindow() {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = windowtest::recordingProc;
        wc.lpszClassName = k_windowClassName;
        ASSERT_NE(RegisterClassExA(&wc), 0);
        m_classRegistered = true;
        m_window = CreateWindowExA(0, k_windowClassName, "running copy", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        ShowWindow(m_window, SW_SHOWNORMAL);
        ShowWindow(m_window, SW_MINIMIZE);  // not in the foreground
        windowtest::pump();
    }
    static std::size_t copyDataCount() {
        std::lock_guard guard(windowtest::recorder().lock);
        std::size_t n = 0;
        for (const auto& r : windowtest::recorder().log) n += r.message == WM_COPYDATA;
        return n;
    }
    static std::u16string received() {
        std::lock_guard guard(windowtest::recorder().lock);
        const auto& bytes = windowtest::recorder().copyData;
        std::u16string units(bytes.size() / 2, u'\0');
        std::memcpy(units.data(), bytes.data(), units.size() * 2);
        return units;
    }

    testsupport::ScopedUserEnvironment m_environment;  // lock files and class sockets
    std::vector<std::string> m_boxes;
    HANDLE m_staleLock = nullptr;
    HWND m_window = nullptr;
    bool m_classRegistered = false;
};

TEST_F(SingleInstanceTest, FirstCopyRunsTheGameAndFreesTheLockAfterwards) {
    bool heldDuringRun = false;
    static bool* held;
    held = &heldDuringRun;
    auto game = [](FSharedPtr<FString> line) {
        *held = !lockIsFree();
        recordGame(line);
    };
    EXPECT_EQ(RunSingleInstance(makeSharedString(u"/lang:fr"), game), 0);
    ASSERT_EQ(gamesRun().size(), 1u);
    EXPECT_EQ(gamesRun()[0], u"/lang:fr");
    EXPECT_TRUE(heldDuringRun);
    EXPECT_TRUE(lockIsFree());

    EXPECT_EQ(RunSingleInstance(makeSharedString(u""), failingGame), 1);
    EXPECT_TRUE(lockIsFree());
}

TEST_F(SingleInstanceTest, SecondCopyHandsItsCommandLineToTheRunningWindow) {
    holdLock();
    openWindow();
    const std::u16string line = u"/debug \u00e9t\u00e9 \"a b\"";
    EXPECT_EQ(RunSingleInstance(makeSharedString(line), recordGame), 0);
    EXPECT_TRUE(gamesRun().empty());
    EXPECT_EQ(windowtest::recorder().copyDataTag, k_commandLineCopyDataTag);
    EXPECT_EQ(received(), line + u'\0');
    EXPECT_EQ(GetForegroundWindow(), m_window);

    // An empty command line still goes across: the terminator alone.
    EXPECT_EQ(RunSingleInstance(makeSharedString(u""), recordGame), 0);
    EXPECT_EQ(windowtest::recorder().copyData.size(), 2u);
    EXPECT_EQ(received(), std::u16string(1, u'\0'));
    EXPECT_TRUE(gamesRun().empty());
}

TEST_F(SingleInstanceTest, StaleLockWithoutWindowRunsOutOfAttemptsAndReportsMessage11) {
    holdLock();
    WaitStepRecorder waits;
    EXPECT_EQ(RunSingleInstance(makeSharedString(u"x"), recordGame), 1);
    EXPECT_TRUE(gamesRun().empty());
    // Five attempts of six looks, 200 ms apart.
    const auto steps = waits.recorded();
    EXPECT_EQ(steps.size(), 5u * 5u);
    for (const auto& step : steps) EXPECT_EQ(step, (WaitStepRecorder::Step{nullptr, 200}));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].rfind(messageText(11).toUtf8() + "\n\n", 0), 0u) << m_boxes[0];

    // Every failed attempt gave its handle back: only the stale holder is left.
    releaseLock();
    EXPECT_TRUE(lockIsFree());
}

TEST_F(SingleInstanceTest, LockLeftByAnEndingCopyIsTakenAtTheNextAttempt) {
    holdLock();
    static SingleInstanceTest* self;
    self = this;
    // The other copy ends while the second looks for its window.
    WaitStepRecorder waits([](const WaitStepRecorder::Step&, std::size_t index) -> DWORD {
        if (index == 7) self->releaseLock();
        return WAIT_TIMEOUT;
    });
    EXPECT_EQ(RunSingleInstance(makeSharedString(u"second"), recordGame), 0);
    ASSERT_EQ(gamesRun().size(), 1u);
    EXPECT_EQ(gamesRun()[0], u"second");
    EXPECT_EQ(waits.recorded().size(), 10u);  // the second attempt's looks ran to the end
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(SingleInstanceTest, RefusedHandOffIsRetriedThenReported) {
    holdLock();
    openWindow();
    windowtest::recorder().copyDataAnswer = 1;
    WaitStepRecorder waits;
    EXPECT_EQ(RunSingleInstance(makeSharedString(u"x"), recordGame), 1);
    EXPECT_TRUE(waits.recorded().empty());  // the window was there at every look
    EXPECT_EQ(copyDataCount(), 5u);
    EXPECT_TRUE(gamesRun().empty());
    EXPECT_EQ(m_boxes.size(), 1u);
}

// Serves the class socket as another copy of the program does, with answers set by the test:
// "find" gets `find` (0: a window is there, 1: none), "copy data" gets `copy` (5: the window's
// thread did not take it in time), or no answer at all with k_noAnswer (the request is held).
class ScriptedPeer {
public:
    static constexpr std::uint32_t k_window = 0, k_noWindow = 1, k_busy = 5, k_noAnswer = 0xFFFFFFFFu;
    ScriptedPeer(std::uint32_t find, std::uint32_t copy) : m_find(find), m_copy(copy) {
        const std::string path = win32::window::classSocketPath(k_windowClassName);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::unlink(path.c_str());
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 4), 0);
        m_thread = std::thread([this] { serve(); });
    }
    ~ScriptedPeer() {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
        for (int fd : m_held) ::close(fd);
    }
    int copyDataRequests() const { return m_copies; }

private:
    void serve() {
        for (;;) {
            const int peer = ::accept(m_fd, nullptr, nullptr);
            if (peer < 0) return;
            std::uint32_t head[2] = {};
            std::uint64_t handle = 0;
            std::uint32_t status = k_noWindow;
            if (::recv(peer, head, sizeof head, MSG_WAITALL) == sizeof head &&
                ::recv(peer, &handle, sizeof handle, MSG_WAITALL) == sizeof handle) {
                if (head[1] == 1) status = m_find;
                if (head[1] == 2) {
                    ++m_copies;
                    status = m_copy;
                }
            }
            if (status == k_noAnswer) {
                m_held.push_back(peer);
                continue;
            }
            const std::uint64_t value = 0x1234;
            const std::uint32_t ids[2] = {99999, 1};
            [[maybe_unused]] ssize_t sent = ::send(peer, &status, sizeof status, MSG_NOSIGNAL);
            sent = ::send(peer, &value, sizeof value, MSG_NOSIGNAL);
            sent = ::send(peer, ids, sizeof ids, MSG_NOSIGNAL);
            ::close(peer);
        }
    }

    const std::uint32_t m_find, m_copy;
    int m_fd = -1;
    std::atomic<int> m_copies{0};
    std::vector<int> m_held;
    std::thread m_thread;
};

// The class socket of a copy that holds the lock but never answers: hung, or a leftover
// process that kept the lock and the socket. Either it takes no connection (its queue is full),
// or it takes them and answers nothing.
class SilentPeer {
public:
    explicit SilentPeer(bool accepts) {
        const std::string path = win32::window::classSocketPath(k_windowClassName);
        ::unlink(path.c_str());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 0), 0);
        if (accepts) {
            m_thread = std::thread([this] {
                for (int client; (client = ::accept(m_fd, nullptr, nullptr)) >= 0;) m_held.push_back(client);
            });
        } else {
            // One connection fills a queue of none; nobody ever takes it.
            const int queued = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            EXPECT_EQ(::connect(queued, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            m_held.push_back(queued);
        }
    }
    ~SilentPeer() {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        if (m_thread.joinable()) m_thread.join();
        for (int fd : m_held) ::close(fd);
    }

private:
    int m_fd = -1;
    std::vector<int> m_held;
    std::thread m_thread;
};

TEST_F(SingleInstanceTest, ACopyThatNeverAnswersEndsInMessage11RatherThanAWait) {
    holdLock();
    win32::window::setPeerTimeoutForTest(20);  // a second each, here shortened
    for (const bool accepts : {false, true}) {
        SCOPED_TRACE(accepts ? "takes connections" : "takes none");
        m_boxes.clear();
        FErrorReporter::instance().resetForTest();
        SilentPeer peer(accepts);
        WaitStepRecorder waits;
        EXPECT_EQ(RunSingleInstance(makeSharedString(u"x"), recordGame), 1);
        EXPECT_TRUE(gamesRun().empty());
        EXPECT_EQ(waits.recorded().size(), 5u * 5u);  // every look found nothing
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].rfind(messageText(11).toUtf8() + "\n\n", 0), 0u) << m_boxes[0];
    }
    win32::window::setPeerTimeoutForTest(0);
}

TEST_F(SingleInstanceTest, UndeliveredCommandLineIsNotTakenAsAccepted) {
    ScriptedPeer peer(ScriptedPeer::k_window, ScriptedPeer::k_noWindow);  // the window vanished meanwhile
    FRunningCopy seen = FRunningCopy::k_busy;
    EXPECT_FALSE(passToRunningInstance(makeSharedString(u"lost"), &seen));
    EXPECT_EQ(peer.copyDataRequests(), 1);
    EXPECT_EQ(seen, FRunningCopy::k_gone);
}

// A copy that holds the lock and answers, but cannot take the command line now, is running: the
// second start tells the player and ends with 0, where message 11 would send them to reboot.
TEST_F(SingleInstanceTest, ACopyStillStartingOrHeldByABoxIsLeftToRunAndThePlayerTold) {
    holdLock();
    win32::window::setPeerTimeoutForTest(20);  // five seconds for a window's answer, here shortened
    struct Case {
        const char* what;
        std::uint32_t find, copy;
        std::size_t looks, copies;
    };
    for (const Case& c : {
             // Its window is not there yet (it asks the update question first): five attempts
             // of six looks, then the notice.
             Case{"no window yet", ScriptedPeer::k_noWindow, ScriptedPeer::k_noWindow, 5u * 5u, 0u},
             // Its window is there but a start-up box holds it: the notice at the first attempt,
             // whether its listener answers "busy" or nothing in time.
             Case{"window held by a box", ScriptedPeer::k_window, ScriptedPeer::k_busy, 0u, 1u},
             Case{"window held, no answer", ScriptedPeer::k_window, ScriptedPeer::k_noAnswer, 0u, 1u},
         }) {
        SCOPED_TRACE(c.what);
        m_boxes.clear();
        ScriptedPeer peer(c.find, c.copy);
        WaitStepRecorder waits;
        EXPECT_EQ(RunSingleInstance(makeSharedString(u"/second"), recordGame), 0);
        EXPECT_TRUE(gamesRun().empty());
        EXPECT_EQ(waits.recorded().size(), c.looks);
        EXPECT_EQ(static_cast<std::size_t>(peer.copyDataRequests()), c.copies);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0], FString(k_alreadyStartingText).toUtf8());
        EXPECT_EQ(FErrorReporter::instance().state(), FErrorReporter::k_stateNoError);  // no error raised
    }
    win32::window::setPeerTimeoutForTest(0);
}

// The second copy of the program, run in a process of its own by the test below: this test
// program started with the variable set hands its command line over before any test runs, or
// fails with exit code 3 if it would run the game.
constexpr const char* k_childLine = "GLINTMOOR_SECOND_COPY_LINE";

[[maybe_unused]] const bool g_secondCopy = [] {
    const char* line = std::getenv(k_childLine);
    if (!line) return false;
    const int code =
        RunSingleInstance(makeSharedString(FString::fromUtf8(line)), [](FSharedPtr<FString>) { std::_Exit(3); });
    std::_Exit(code);
}();

int runSecondCopy(platformtest::PlatformTest& first, const std::string& line) {
    setenv(k_childLine, line.c_str(), 1);
    std::string self(4096, '\0');
    self.resize(static_cast<std::size_t>(readlink("/proc/self/exe", self.data(), self.size())));
    char* argv[] = {self.data(), nullptr};
    posix_spawn_file_actions_t quiet;  // the child's test report is not ours
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    unsetenv(k_childLine);
    if (spawned != 0) return -1;
    // The first copy runs its main loop meanwhile.
    int status = 0;
    for (;;) {
        first.pumpOnce();
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0) return -1;
        Sleep(1);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RunningCopyTest : public platformtest::PlatformTest {};

TEST_F(RunningCopyTest, SecondStartHandsItsCommandLineToTheApplicationThreadAndEnds) {
    HANDLE firstCopysLock = CreateMutexW(nullptr, FALSE, k_instanceName);
    startApplicationThread();
    ShowWindow(m_window, SW_MINIMIZE);

    EXPECT_EQ(runSecondCopy(*this, "/lang:fr \"Jean Dupr\u00e9\""), 0);
    EXPECT_EQ(runSecondCopy(*this, ""), 0);
    ASSERT_TRUE(eventually([&] { return m_application->commandLines().size() == 2; }));
    const auto received = m_application->commandLines();
    EXPECT_EQ(received[0].first, u"/lang:fr \"Jean Dupr\u00e9\"");
    EXPECT_TRUE(received[0].second);  // on the application's thread
    EXPECT_EQ(received[1].first, u"");
    EXPECT_FALSE(IsIconic(m_window));
    EXPECT_EQ(GetForegroundWindow(), m_window);
    CloseHandle(firstCopysLock);
}

}  // namespace
