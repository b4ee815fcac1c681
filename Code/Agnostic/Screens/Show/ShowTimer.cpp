#include "Agnostic/Screens/Show/ShowTimer.h"

#include "Utilities/FCallOnOwnerThread.h"

void ShowTimer::wait(std::int32_t ms) {
    m_beatMs = 0;
    start(ms, true);
}

void ShowTimer::beat(std::int32_t periodMs) {
    m_beatMs = periodMs > 0 ? periodMs : 0;
    startRepeating(periodMs);
}

void ShowTimer::endWait() {
    // Stopped, or already at its end (its step posted by the frame that ended it): nothing waits.
    // A beat is no wait: it keeps its rhythm, its running period whole.
    if (!m_running || remaining() <= 0 || m_beatMs > 0) return;
    finish();
}

void ShowTimer::end() {
    if (!m_running) return;
    // Not finished here: a wait of 0 ends at the first update with time, so a pause taken in the
    // same turn of the application thread holds the step until the resume, whether it reached
    // this thread before the end or after it.
    wait(0);
}

void ShowTimer::waitOnOwnerThread(std::int32_t ms) { marshalCall(this, &ShowTimer::wait, ms); }

void ShowTimer::beatOnOwnerThread(std::int32_t periodMs) { marshalCall(this, &ShowTimer::beat, periodMs); }

void ShowTimer::endWaitOnOwnerThread() { marshalCall(this, &ShowTimer::endWait); }

void ShowTimer::endOnOwnerThread() { marshalCall(this, &ShowTimer::end); }
