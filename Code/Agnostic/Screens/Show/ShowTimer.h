// ShowTimer: a timer the show's steps wait on (the show timer, the big board's stop and highlight
// timers). It waits once (a delay whose end runs the step armed on it) or beats (its step once
// every period, the time a frame goes past one beat counting toward the next, so that the beats
// keep their rhythm whatever the frames and however late the application thread takes them),
// and a player can end a wait at once (never a beat).
//
// Threads: as every delay effect (FEffect2DTimed.h): set up, stepped and finished on the drawing
// thread; the OnOwnerThread twins from any thread.
#pragma once

#include "Graph/FEffect2DTimed.h"

#include <cstdint>

class ShowTimer final : public FDelayEffect2D {
public:
    // Any thread: one wait of `ms`; or a beat of `periodMs` from now until it is stopped or armed
    // anew.
    void waitOnOwnerThread(std::int32_t ms);
    void beatOnOwnerThread(std::int32_t periodMs);
    // Any thread: the wait the timer still runs ends now and its step runs. A wait that ended by
    // itself before this reaches the drawing thread, or that was stopped, runs nothing more: its
    // step has run, or was dropped. A beat that runs then is left to its rhythm: nothing runs.
    void endWaitOnOwnerThread();
    // Any thread: the timer waits no more (a beat ends too) and the step armed runs at its next
    // update with time, as a wait of 0 does; nothing when it was stopped. A pause that holds the
    // timer by then (its pause count), taken before this call or after it, holds the step until
    // the resume; a stop before that update drops it.
    void endOnOwnerThread();

    // Drawing thread: the same.
    void wait(std::int32_t ms);
    void beat(std::int32_t periodMs);
    void endWait();
    void end();

    // Whether it beats (drawing thread, or after a drain).
    bool beats() const { return m_beatMs > 0; }

private:
    std::int32_t m_beatMs = 0;  // the period while it beats; 0 for a single wait
};
