#include "Win32/Signals.h"

#include "Win32/KernelInternal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int k_signals[] = {SIGINT, SIGTERM};

// Lock-free, written from the signal handler: the signal being handled (0 when none) and the
// pipe that wakes the handler thread.
std::atomic<int> g_outstanding{0};
std::atomic<int> g_wakeFd{-1};
// The process whose handler thread reads the pipe: a forked child shares the pipe but has no such
// thread, and its signals must not reach its parent's handlers.
std::atomic<pid_t> g_wakeOwner{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

struct Handlers {
    std::mutex lock;  // the list, the installed actions and the run's state below
    std::mutex running;  // held while handlers run; removal waits for it
    std::vector<PHANDLER_ROUTINE> list;  // oldest first
    struct sigaction previous[2]{};
    bool installed = false;
    int pipe[2] = {-1, -1};
    // The program's signals, caught from its start to its end (takeCloseSignalsForTheRun): a
    // request before the first handler waits in `waiting` for it; once a handler has come, one
    // that no handler takes is part of the close under way.
    bool forTheRun = false;
    bool handlerCame = false;
    int waiting = 0;
    // The program's request that no handler took and the layer holds (waiting, or part of the
    // close): its signal, 0 when none. For tests.
    int held = 0;
};

Handlers& handlers() {
    static Handlers* instance = new Handlers;  // the handler thread may outlive static destruction
    return *instance;
}

void writeText(const char* text) {
    std::size_t length = 0;
    while (text[length]) ++length;
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text, length);
}

extern "C" void onSignal(int signal) {
    int idle = 0;
    if (!g_outstanding.compare_exchange_strong(idle, signal)) {
        writeText(signal == SIGINT ? "interrupted again before the first request was handled; ending now\n"
                                   : "terminated again before the first request was handled; ending now\n");
        ::_exit(128 + signal);
    }
    const unsigned char byte = static_cast<unsigned char>(signal);
    const int saved = errno;
    if (::getpid() == g_wakeOwner.load()) [[maybe_unused]]
        ssize_t n = ::write(g_wakeFd.load(), &byte, 1);
    errno = saved;
}

// Ends the process the way `signal` would have without any handler.
[[noreturn]] void endBySignal(int signal) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

thread_local bool t_inHandlers = false;

// Set for good once a request reached the handlers: boxes up now end, later ones are not shown.
std::atomic<bool> g_closeRequested{false};

// A signal the display turned into a close request of its windows, for its next pump.
std::atomic<bool> g_closeSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onSignalAsClose(int) { g_closeSignalled.store(true); }

bool isDefault(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

void runHandlers(int signal) {
    g_closeRequested = true;
    Handlers& h = handlers();
    std::lock_guard running(h.running);
    const DWORD type = signal == SIGINT ? CTRL_C_EVENT : CTRL_CLOSE_EVENT;
    for (;;) {
        std::vector<PHANDLER_ROUTINE> list;
        {
            std::lock_guard guard(h.lock);
            list = h.list;
        }
        t_inHandlers = true;
        bool taken = false;
        for (auto it = list.rbegin(); it != list.rend() && !taken; ++it) taken = (*it)(type) != FALSE;
        t_inHandlers = false;
        if (taken) {
            g_outstanding.store(0);
            return;
        }
        std::lock_guard guard(h.lock);
        // No handler took it (also when the last one was removed after the signal was caught).
        if (!h.forTheRun) break;
        if (h.list != list) continue;  // a handler came meanwhile: it gets the request
        // The program's: held, so that a further signal ends the process at once. Before its
        // first handler the request waits for it; after, the program is closing already.
        h.held = signal;
        if (!h.handlerCame) {
            h.waiting = signal;
            writeText("a close request came before the program could take it: it is taken once it can\n");
        } else {
            writeText("the program is closing already; a second request ends it at once\n");
        }
        return;
    }
    // Without the program's own handling the signal does what it does without handlers.
    endBySignal(signal);
}

void handlerThread(int readFd) {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t n = ::read(readFd, &byte, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        runHandlers(byte);
    }
}

// Under the lock: catches the signals, remembering their actions; or gives those back (never
// for the program's run, whose signals stay caught to its end).
void install(Handlers& h, bool catching) {
    if (catching == h.installed || (!catching && h.forTheRun)) return;
    if (catching) {
        if (h.pipe[0] < 0) {
            if (::pipe2(h.pipe, O_CLOEXEC) != 0) return;
            g_wakeFd = h.pipe[1];
            g_wakeOwner = ::getpid();
            std::thread(handlerThread, h.pipe[0]).detach();
        }
        struct sigaction action {};
        action.sa_handler = &onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int i = 0; i < 2; ++i) sigaction(k_signals[i], &action, &h.previous[i]);
    } else {
        for (int i = 0; i < 2; ++i) sigaction(k_signals[i], &h.previous[i], nullptr);
    }
    h.installed = catching;
}

}  // namespace

namespace win32 {

void takeCloseSignalsForTheRun() {
    Handlers& h = handlers();
    {
        std::lock_guard guard(h.lock);
        h.forTheRun = true;
        install(h, true);
    }
    // A mask handed down by whoever started the program would hold a signal sent while it was
    // being started until nothing could take it any more.
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : k_signals) sigaddset(&signals, signal);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

bool closeRequested() { return g_closeRequested.load(); }
void forgetCloseRequestForTest() {
    g_closeRequested = false;
    g_closeSignalled = false;
}

void signalsBecomeCloseRequests() {
    Handlers& h = handlers();
    std::lock_guard guard(h.lock);
    struct sigaction action {};
    action.sa_handler = &onSignalAsClose;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; ++i) {
        // While control handlers are added, their signals' own actions wait in `previous`.
        if (h.installed) {
            if (isDefault(h.previous[i])) h.previous[i] = action;
            continue;
        }
        struct sigaction current {};
        if (sigaction(k_signals[i], nullptr, &current) == 0 && isDefault(current))
            sigaction(k_signals[i], &action, nullptr);
    }
}

bool takeSignalledClose() { return g_closeSignalled.exchange(false); }

SignalHandling signalHandlingForTest() {
    Handlers& h = handlers();
    std::lock_guard guard(h.lock);
    SignalHandling now;
    now.controlHandlers = h.list.size();
    for (int i = 0; i < 2; ++i) {
        struct sigaction current {};
        sigaction(k_signals[i], nullptr, &current);
        now.actions[i] = (current.sa_flags & SA_SIGINFO) ? reinterpret_cast<std::uintptr_t>(current.sa_sigaction)
                                                         : reinterpret_cast<std::uintptr_t>(current.sa_handler);
    }
    return now;
}

int heldCloseRequestForTest() {
    Handlers& h = handlers();
    std::lock_guard guard(h.lock);
    return h.held;
}

std::uintptr_t displaySignalActionForTest() { return reinterpret_cast<std::uintptr_t>(&onSignalAsClose); }

}  // namespace win32

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add) {
    if (!handler) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Handlers& h = handlers();
    if (add) {
        std::lock_guard guard(h.lock);
        h.list.push_back(handler);
        install(h, true);
        h.handlerCame = true;
        // A request of the program's that came before its first handler goes to it now.
        if (h.waiting != 0 && ::getpid() == g_wakeOwner.load()) {
            const unsigned char byte = static_cast<unsigned char>(std::exchange(h.waiting, 0));
            h.held = 0;
            [[maybe_unused]] ssize_t n = ::write(g_wakeFd.load(), &byte, 1);
        }
        return h.installed ? TRUE : FALSE;
    }
    {
        std::lock_guard guard(h.lock);
        const auto it = std::find(h.list.rbegin(), h.list.rend(), handler);
        if (it == h.list.rend()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        h.list.erase(std::next(it).base());
        install(h, !h.list.empty());
    }
    // A handler that runs now may still use what its owner is about to destroy: wait until it
    // has returned, unless it is a handler that removes itself.
    if (!t_inHandlers) {
        std::lock_guard running(h.running);
    }
    return TRUE;
}
