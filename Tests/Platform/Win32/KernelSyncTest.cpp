/*
 * Exercises semaphores, events, critical sections and mutexes through their Win32 calls, largely
 * with zero-timeout waits that probe a state without blocking. Ownership is tested from
 * short-lived threads, joined before their results are read. Named mutexes are also tested between
 * processes: ChildHolder starts this same program with an environment variable set, and the
 * initializer of g_mutexChild turns that run into a holder of the name. One pipe brings back the
 * error the child saw, and another tells it when to stop.
 */
#include "Platform/Win32/KernelTesting.h"
#include "Support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

TEST(KernelSemaphore, CountStopsAtItsMaximum) {
    OwnedHandle semaphore(CreateSemaphoreW(nullptr, 0, 2, nullptr));
    ASSERT_NE(semaphore.h, nullptr);
    // No count can be -1, so reading 0 afterwards shows that the call stored the previous count.
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore.h, 1, &previous));
    EXPECT_EQ(previous, 0);

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(ReleaseSemaphore(semaphore.h, 2, &previous));  // 1 + 2 > 2
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_TRUE(ReleaseSemaphore(semaphore.h, 1, &previous));  // the failed release changed nothing
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(ReleaseSemaphore(semaphore.h, 1, nullptr));

    // The successful releases left the count at 2. Two waits take one each, and the third finds 0.
    EXPECT_EQ(WaitForSingleObject(semaphore.h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore.h, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore.h, 0), WAIT_TIMEOUT);
}

TEST(KernelSemaphore, RejectsImpossibleCounts) {
    struct Case {
        LONG initial, maximum;
    };
    // An initial count above the maximum, a negative one, and a maximum of 0.
    for (const Case c : {Case{3, 2}, Case{-1, 2}, Case{0, 0}}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr), nullptr) << c.initial << "/" << c.maximum;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(KernelEvent, ManualResetStaysSetAutoResetLetsOneWaitThrough) {
    struct Case {
        BOOL manual;
        DWORD secondWait;
    };
    for (const Case c : {Case{TRUE, WAIT_OBJECT_0}, Case{FALSE, WAIT_TIMEOUT}}) {
        OwnedHandle event(CreateEventW(nullptr, c.manual, FALSE, nullptr));
        EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(SetEvent(event.h));
        // A successful wait clears an auto-reset event, so the second one times out. A
        // manual-reset event goes on satisfying waits until ResetEvent.
        EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(event.h, 0), c.secondWait) << "manual " << c.manual;
        EXPECT_TRUE(ResetEvent(event.h));
        EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_TIMEOUT);
    }
}

TEST(KernelCriticalSection, ReentrantForItsOwnerClosedToOthers) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // The attempt needs a thread of its own, since the owner would get in again by recursion. It
    // leaves at once when it succeeds, and the join makes its result visible before the return.
    auto otherThreadGetsIn = [&] {
        bool entered = false;
        std::thread([&] {
            entered = TryEnterCriticalSection(&section) != FALSE;
            if (entered) LeaveCriticalSection(&section);
        }).join();
        return entered;
    };
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));  // again, same thread
    EXPECT_FALSE(otherThreadGetsIn());
    LeaveCriticalSection(&section);
    EXPECT_FALSE(otherThreadGetsIn());  // still held once
    LeaveCriticalSection(&section);
    EXPECT_TRUE(otherThreadGetsIn());
    DeleteCriticalSection(&section);
}

TEST(KernelMutex, OwnedByOneThreadAtATimeAndReleasedOnlyByItsOwner) {
    // TRUE makes the creator the owner, which counts once. The wait below adds a second ownership,
    // so two releases are needed and a third fails.
    OwnedHandle mutex(CreateMutexW(nullptr, TRUE, nullptr));
    EXPECT_EQ(WaitForSingleObject(mutex.h, 0), WAIT_OBJECT_0);  // recursive: owned twice now
    DWORD otherWait = 0, otherRelease = TRUE, otherError = 0;
    std::thread([&] {
        otherWait = WaitForSingleObject(mutex.h, 0);
        otherRelease = ReleaseMutex(mutex.h);
        // The last error belongs to the calling thread, so it is read here and not after the join.
        otherError = GetLastError();
    }).join();
    EXPECT_EQ(otherWait, WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherError, ERROR_NOT_OWNER);

    EXPECT_TRUE(ReleaseMutex(mutex.h));
    EXPECT_TRUE(ReleaseMutex(mutex.h));
    EXPECT_FALSE(ReleaseMutex(mutex.h));
    std::thread([&] {
        // Returns only if the two releases really freed the mutex.
        otherWait = WaitForSingleObject(mutex.h, INFINITE);
        ReleaseMutex(mutex.h);
    }).join();
    EXPECT_EQ(otherWait, WAIT_OBJECT_0);
}

TEST(KernelMutex, AnOwnerThatEndsAbandonsItToTheNextWaiter) {
    OwnedHandle mutex(CreateMutexW(nullptr, FALSE, nullptr));
    OwnedHandle other(CreateMutexW(nullptr, FALSE, nullptr));
    std::atomic<bool> owned{false};
    DWORD waiterResult = 0;
    // A waiter already blocked when the owner ends is woken and takes it.
    std::thread waiter;
    std::thread([&] {
        ASSERT_EQ(WaitForSingleObject(mutex.h, 0), WAIT_OBJECT_0);
        ASSERT_EQ(WaitForSingleObject(mutex.h, 0), WAIT_OBJECT_0);  // twice: the count goes too
        ASSERT_EQ(WaitForSingleObject(other.h, 0), WAIT_OBJECT_0);
        ASSERT_TRUE(ReleaseMutex(other.h));  // released properly: not abandoned
        // Started from inside the owning thread, so the mutex is already taken when the waiter
        // asks for it. Started earlier, the waiter could get it first and see no abandonment.
        waiter = std::thread([&] {
            owned = true;
            // The limit turns a missed wake-up into a WAIT_TIMEOUT after ten seconds instead of a
            // hang.
            waiterResult = WaitForSingleObject(mutex.h, 10000);
            if (waiterResult == WAIT_ABANDONED) ReleaseMutex(mutex.h);
        });
        while (!owned) std::this_thread::yield();
        Sleep(20);  // lets the waiter block (it is woken either way)
    }).join();
    waiter.join();
    EXPECT_EQ(waiterResult, WAIT_ABANDONED);

    // Later waits see a plain mutex again; a waiter that comes after the end is told as well.
    EXPECT_EQ(WaitForSingleObject(mutex.h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex.h));
    EXPECT_EQ(WaitForSingleObject(other.h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(other.h));
    // Ends while owning the mutex and with nobody waiting, so the abandonment has to be remembered
    // for the next wait.
    std::thread([&] { ASSERT_EQ(WaitForSingleObject(mutex.h, 0), WAIT_OBJECT_0); }).join();
    const HANDLE both[2] = {other.h, mutex.h};
    // Waiting for either one takes index 0 and leaves the abandoned mutex as it was. The wait for
    // both below takes the two, and one abandoned member is enough to change its result.
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 1000), WAIT_OBJECT_0);  // the free one first
    EXPECT_TRUE(ReleaseMutex(other.h));
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mutex.h));
    EXPECT_TRUE(ReleaseMutex(other.h));
}

TEST(KernelNamedMutex, SecondHandleInTheProcessFindsTheNameTaken) {
    testsupport::ScopedUserEnvironment user;
    // Set to the very error a taken name gives, so reading ERROR_SUCCESS shows that a create with
    // a fresh name resets it.
    SetLastError(ERROR_ALREADY_EXISTS);
    OwnedHandle first(CreateMutexW(nullptr, FALSE, u"Kernel Test/Name"));
    ASSERT_NE(first.h, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    {
        OwnedHandle second(CreateMutexW(nullptr, FALSE, u"Kernel Test/Name"));
        ASSERT_NE(second.h, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
        // Both handles name one mutex.
        EXPECT_EQ(WaitForSingleObject(first.h, 0), WAIT_OBJECT_0);
        // Taken through one handle and released through the other, which works only if they share
        // the mutex.
        EXPECT_TRUE(ReleaseMutex(second.h));
    }
    // The second handle went with its scope, so this close gives up the name. The new handle then
    // replaces the old value, and the destructor closes that one.
    CloseHandle(first.h);
    first.h = CreateMutexW(nullptr, FALSE, u"Kernel Test/Name");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // the last handle was closed: the name was free
}

// Another process holding a named mutex: it is this test program started with
// GLINTMOOR_MUTEX_CHILD set, which, before any test runs, creates the name, reports the error it
// saw on descriptor 3 and keeps the mutex until its standard input closes.
[[maybe_unused]] const bool g_mutexChild = [] {
    // An ordinary run finds no variable and carries on to its tests. The child never leaves this
    // initializer, because it ends in _exit.
    const char* name = std::getenv("GLINTMOOR_MUTEX_CHILD");
    if (!name) return false;
    const std::u16string wide(name, name + std::strlen(name));  // the names are ASCII
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wide.c_str());
    // 9999 marks a failed create, whose own error could otherwise be mistaken for an expected one.
    const std::string line = std::to_string(mutex ? GetLastError() : 9999u) + "\n";
    if (write(3, line.data(), line.size()) >= 0) {
        char c;
        // Blocks until the parent's end of the pipe is closed and read returns 0. Any bytes
        // received are ignored.
        while (read(0, &c, 1) > 0) {}
    }
    CloseHandle(mutex);
    _exit(0);
}();

// Runs the child described above for as long as the object lives. The constructor returns only
// after the child has reported or its pipe has closed, so the mutex has been tried by the time
// reported() is called.
class ChildHolder {
public:
    explicit ChildHolder(const std::string& name) {
        int report[2], hold[2];
        // O_CLOEXEC keeps the original pipe ends out of the new program. If the child kept
        // hold[1], its own read would never see the end of input. The copies dup2 makes at 0 and 3
        // lose the flag and stay open.
        if (pipe2(report, O_CLOEXEC) != 0 || pipe2(hold, O_CLOEXEC) != 0) return;
        // The strings and pointer arrays are prepared before the fork, because allocating between
        // fork and exec can deadlock if another thread held the allocator's lock.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("GLINTMOOR_MUTEX_CHILD=" + name);
        std::vector<char*> envp;
        // Pointers are taken only once env is complete, since growing it could move the strings.
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string exe = "/proc/self/exe";
        char* argv[] = {exe.data(), nullptr};
        m_pid = fork();
        if (m_pid == 0) {
            dup2(hold[0], 0);
            dup2(report[1], 3);
            int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
            dup2(devnull, 1);
            execve(argv[0], argv, envp.data());
            // Reached only if execve fails. The report pipe then closes without a line, and
            // m_reported stays -1.
            _exit(127);
        }
        // The parent drops its copies of the child's ends. With report[1] open here, the loop
        // below would wait forever on a child that died silently.
        close(hold[0]);
        close(report[1]);
        m_hold = hold[1];
        char buffer[32] = {};
        ssize_t n = 0, got;
        // Reads single bytes up to the line feed and keeps room for the nul. For "183\n" it stops
        // with n = 3, and atoi stops at the line feed. "0\n" gives n = 1, which keeps a reported 0
        // apart from no report.
        while (n < static_cast<ssize_t>(sizeof buffer) - 1 && (got = read(report[0], buffer + n, 1)) == 1 &&
               buffer[n] != '\n') {
            ++n;
        }
        close(report[0]);
        m_reported = n > 0 ? std::atoi(buffer) : -1;
    }
    ~ChildHolder() { stop(SIGKILL); }

    // The error the child's CreateMutex saw, or -1 when it reported nothing.
    long reported() const { return m_reported; }

    // Ends the child (SIGKILL: it dies holding the handle) and reaps it.
    void stop(int signal) {
        // A second call does nothing, so the destructor may follow an explicit stop.
        if (m_pid <= 0) return;
        // Closing this end lets the child's read finish. With signal 0 nothing else ends it, so
        // this must come before waitpid.
        if (m_hold >= 0) close(m_hold);
        m_hold = -1;
        if (signal) kill(m_pid, signal);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_hold = -1;
    long m_reported = -1;
};

TEST(KernelNamedMutex, NameHeldByAnotherProcessIsTakenUntilThatProcessEnds) {
    testsupport::ScopedUserEnvironment user;
    const std::string name = "Glintmoor-kernel-test";
    const std::u16string wideName = u"Glintmoor-kernel-test";

    ChildHolder child(name);
    ASSERT_EQ(child.reported(), static_cast<long>(ERROR_SUCCESS));
    {
        // Closed before the child is stopped, so that this process does not keep the name taken
        // itself.
        OwnedHandle here(CreateMutexW(nullptr, TRUE, wideName.c_str()));
        EXPECT_NE(here.h, nullptr);  // a handle even though the name is taken
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    }
    child.stop(SIGKILL);  // dies without closing its handle
    {
        OwnedHandle here(CreateMutexW(nullptr, FALSE, wideName.c_str()));
        // stop() has reaped the child by now, so its claim on the name is gone.
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

        ChildHolder second(name);  // now the other process finds it taken
        EXPECT_EQ(second.reported(), static_cast<long>(ERROR_ALREADY_EXISTS));
        second.stop(0);
    }
}

}  // namespace
