/*
 * Cuts long waits into short steps, so that waitForObject can look at the error reporter's state
 * between them. waitForObjectQuietly uses the same step length but neither consults the reporter
 * nor runs queued calls. Both take the test replacement from one shared atomic, read anew at each
 * step.
 */
#include "Utilities/FUtilPlatformWindows.h"

#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"

#include <algorithm>
#include <atomic>

namespace {

// Must stay 2 to the power of 12: waitForObject divides by it with a shift and a mask.
constexpr DWORD k_stepMilliseconds = 4096;
constexpr DWORD k_frozenSleepMilliseconds = 1000;
constexpr int k_unexpectedResultLine = 194;  // line of the error tag

DWORD realStep(HANDLE handle, DWORD milliseconds) {
    if (handle) return WaitForSingleObjectEx(handle, milliseconds, TRUE);
    // SleepEx returns 0 when the time is up, which equals WAIT_OBJECT_0 and would pass for a
    // signalled handle.
    return SleepEx(milliseconds, TRUE) == WAIT_IO_COMPLETION ? WAIT_IO_COMPLETION : WAIT_TIMEOUT;
}

std::atomic<FWaitStep> g_testStep{nullptr};
std::atomic<FWaitClock> g_clock{nullptr};

DWORD step(HANDLE handle, DWORD milliseconds) {
    const FWaitStep replacement = g_testStep.load(std::memory_order_relaxed);
    return replacement ? replacement(handle, milliseconds) : realStep(handle, milliseconds);
}

}  // namespace

bool waitForObjectQuietly(HANDLE handle, DWORD milliseconds) {
    const bool unlimited = milliseconds == INFINITE;
    DWORD left = milliseconds;
    for (;;) {
        const DWORD length = unlimited ? k_stepMilliseconds : std::min(left, k_stepMilliseconds);
        const FWaitStep replacement = g_testStep.load(std::memory_order_relaxed);
        // Does not go through step(), whose real wait is alertable.
        const DWORD result = replacement ? replacement(handle, length) : WaitForSingleObjectEx(handle, length, FALSE);
        if (result == WAIT_OBJECT_0) return true;
        if (result != WAIT_TIMEOUT && result != WAIT_IO_COMPLETION) return false;
        if (!unlimited) {
            // Tested after the wait, so a limit of 0 still polls once; 10000 waits 4096, 4096,
            // 1808 and a last 0.
            if (left == 0) return false;
            left -= length;
        }
    }
}

FWaitStep setWaitStepForTest(FWaitStep replacement) { return g_testStep.exchange(replacement); }

void setWaitClock(FWaitClock clock) { g_clock = clock; }

bool waitForObject(FErrorReporter& reporter, HANDLE handle, DWORD milliseconds) {
    const bool unlimited = milliseconds == INFINITE;
    // 10000 ms gives 2 full steps and a last one of 1808; 4096 gives 1 and a last one of 0, a mere
    // poll.
    const DWORD fullSteps = milliseconds >> 12;
    const DWORD lastStep = milliseconds & (k_stepMilliseconds - 1);

    DWORD result = WAIT_TIMEOUT;
    for (DWORD i = 0; unlimited || i <= fullSteps;) {
        switch (reporter.state()) {
            case FErrorReporter::k_stateBoxShown:
                // Nothing moves behind the error box; a queued call still gets its wait.
                if (step(nullptr, k_frozenSleepMilliseconds) != WAIT_IO_COMPLETION) continue;
                break;
            case FErrorReporter::k_stateReported:
                throw FDebug::TreatedException();
            default:
                break;
        }
        const DWORD length = unlimited || i < fullSteps ? k_stepMilliseconds : lastStep;
        if (handle) {
            result = step(handle, length);
            if (result != WAIT_OBJECT_0 && result != WAIT_TIMEOUT && result != WAIT_IO_COMPLETION) {
                raiseError(beginError(__FILE__, k_unexpectedResultLine) << messageText(19) << u"\n\n"
                                                                        << "WaitForSingleObjectEx (" << result << ")");
            }
        } else {
            step(nullptr, length);
            result = WAIT_TIMEOUT;
        }
        // A step ended early by a queued call counts as a whole one.
        ++i;
        if (result == WAIT_OBJECT_0) break;
    }

    if (result != WAIT_OBJECT_0) return false;
    // Loaded once, so a clock removed meanwhile is not called through null.
    if (const FWaitClock clock = g_clock.load()) reporter.m_lastWake = clock();
    return true;
}
