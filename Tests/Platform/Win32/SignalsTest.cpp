#include "Win32/KernelInternal.h"
#include "Win32/Windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// What the handlers saw, in order: handler number * 10 + control type.
std::atomic<int> g_calls[8];
std::atomic<int> g_callCount{0};
std::atomic<bool> g_secondTakes{true};

void record(int value) { g_calls[g_callCount.fetch_add(1) % 8] = value; }

BOOL WINAPI first(DWORD type) {
    record(10 + static_cast<int>(type));
    return TRUE;
}

BOOL WINAPI second(DWORD type) {
    record(20 + static_cast<int>(type));
    return g_secondTakes ? TRUE : FALSE;
}

int g_previousCalls = 0;
extern "C" void previousAction(int) { ++g_previousCalls; }

// Polls the condition until it holds (true), with a hang guard of 10 s (false).
bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return condition();
}

bool waitForCalls(int count) {
    return waitUntil([count] { return g_callCount.load() >= count; });
}

// The layer holds the program's request for `signal` (no handler took it).
bool requestHeld(int signal) {
    return waitUntil([signal] { return win32::heldCloseRequestForTest() == signal; });
}

TEST(ConsoleControl, SignalsReachTheHandlersNewestFirstAndTheOldActionsComeBack) {
    g_callCount = 0;
    g_previousCalls = 0;
    g_secondTakes = true;
    struct sigaction mine {
    }, saved[2];
    mine.sa_handler = &previousAction;
    sigemptyset(&mine.sa_mask);
    sigaction(SIGINT, &mine, &saved[0]);
    sigaction(SIGTERM, &mine, &saved[1]);

    ASSERT_TRUE(SetConsoleCtrlHandler(&first, TRUE));
    ASSERT_TRUE(SetConsoleCtrlHandler(&second, TRUE));
    std::raise(SIGINT);
    ASSERT_TRUE(waitForCalls(1));
    // Removing waits until the running handlers have returned: the request is over.
    ASSERT_TRUE(SetConsoleCtrlHandler(&second, FALSE));
    ASSERT_TRUE(SetConsoleCtrlHandler(&second, TRUE));
    g_secondTakes = false;  // now passes the request on
    std::raise(SIGTERM);
    ASSERT_TRUE(waitForCalls(3));
    g_secondTakes = true;
    EXPECT_EQ(g_calls[0].load(), 20 + static_cast<int>(CTRL_C_EVENT));
    EXPECT_EQ(g_calls[1].load(), 20 + static_cast<int>(CTRL_CLOSE_EVENT));
    EXPECT_EQ(g_calls[2].load(), 10 + static_cast<int>(CTRL_CLOSE_EVENT));
    EXPECT_EQ(g_previousCalls, 0);

    EXPECT_TRUE(SetConsoleCtrlHandler(&second, FALSE));
    EXPECT_FALSE(SetConsoleCtrlHandler(&second, FALSE));  // not there any more
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetConsoleCtrlHandler(nullptr, TRUE));
    EXPECT_TRUE(SetConsoleCtrlHandler(&first, FALSE));

    // The actions from before the first handler are back.
    std::raise(SIGINT);
    std::raise(SIGTERM);
    EXPECT_EQ(g_previousCalls, 2);
    EXPECT_EQ(g_callCount.load(), 3);
    sigaction(SIGINT, &saved[0], nullptr);
    sigaction(SIGTERM, &saved[1], nullptr);
}

BOOL WINAPI hangs(DWORD) {
    for (;;) pause();
}

TEST(ConsoleControl, ASecondSignalWhileTheFirstIsHeldEndsTheProcessAtOnce) {
    int errors[2];
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(errors[1], STDERR_FILENO);
        SetConsoleCtrlHandler(&hangs, TRUE);
        raise(SIGINT);  // held by a handler that never returns (or by no thread at all)
        raise(SIGINT);
        _exit(0);  // not reached
    }
    close(errors[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    char text[256] = {};
    [[maybe_unused]] ssize_t n = read(errors[0], text, sizeof text - 1);
    close(errors[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    EXPECT_NE(std::string(text).find("ending now"), std::string::npos) << text;
}

// A signal caught just before the last handler is removed is not lost: in a process that did not
// take its signals for the run (the program does, below), with no handler left to take it, it
// ends the process as it would have without any.
TEST(ConsoleControl, ASignalCaughtAsTheLastHandlerGoesEndsTheProcess) {
    // A fresh process (a forked one would have no handler thread when this one made it already).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_secondTakes = false;
            SetConsoleCtrlHandler(&second, TRUE);
            raise(SIGINT);  // caught; the handler thread may not have run yet
            SetConsoleCtrlHandler(&second, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            _exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
}

// The program takes its signals for its whole run: a request before its first handler waits for
// that handler, and one that no handler takes once handlers have come (the last one going as the
// signal is caught, or gone) is part of the close: no signal ends the program by its default
// action, and a second request while the first is held ends it at once.
TEST(ConsoleControl, TheProgramsSignalsNeverEndItByTheirDefaultAction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            win32::takeCloseSignalsForTheRun();
            std::raise(SIGTERM);
            if (!requestHeld(SIGTERM)) std::_Exit(5);
            g_callCount = 0;
            SetConsoleCtrlHandler(&first, TRUE);
            std::_Exit(waitForCalls(1) && g_calls[0] == 10 + static_cast<int>(CTRL_CLOSE_EVENT) ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");

    struct Case {
        const char* what;
        bool signalBeforeRemoval;
        int signal;
    };
    for (const Case& c :
         {Case{"caught as the last handler goes", true, SIGINT}, Case{"after the last handler", false, SIGTERM}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                win32::takeCloseSignalsForTheRun();
                g_secondTakes = false;  // a handler passes it on, as none had taken it
                SetConsoleCtrlHandler(&second, TRUE);
                if (c.signalBeforeRemoval) std::raise(c.signal);  // the layer's thread may not have run yet
                SetConsoleCtrlHandler(&second, FALSE);
                if (!c.signalBeforeRemoval) std::raise(c.signal);
                if (!requestHeld(c.signal)) std::_Exit(5);
                std::fprintf(stderr, "still running\n");
                std::raise(c.signal);  // ends the process inside the call
                std::_Exit(0);
            },
            testing::ExitedWithCode(128 + c.signal), "still running(.|\n)*ending now");
    }
}

}  // namespace
