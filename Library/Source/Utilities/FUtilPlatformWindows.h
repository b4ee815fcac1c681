// The wait routine. Every blocking wait of the engine goes through waitForObject: it is always
// alertable (queued calls and read completions run during it), it waits in steps of at most
// 4096 ms, it freezes while the first error's box is on screen and it throws
// FDebug::TreatedException once an error has been reported. Any thread may call it.
#pragma once

#include "Win32/Windows.h"

#include <cstdint>

class FErrorReporter;

// Waits for `handle` for at most `milliseconds` (INFINITE: no limit). A null handle makes it a
// pure alertable sleep. True when the handle was signalled.
bool waitForObject(FErrorReporter& reporter, HANDLE handle, DWORD milliseconds);

// The wait of code that must not throw: ending a thread, waiting for a work item, handing a
// thread back. The same steps (and test replacement) as waitForObject, but not alertable (queued
// calls stay queued for the next engine wait), never frozen behind the error box and never
// throwing. True when the handle was signalled. Any thread.
bool waitForObjectQuietly(HANDLE handle, DWORD milliseconds);

// One alertable step of a wait: WaitForSingleObjectEx(handle, ms, TRUE), or for a null handle
// SleepEx(ms, TRUE) answered as WAIT_TIMEOUT or WAIT_IO_COMPLETION.
using FWaitStep = DWORD (*)(HANDLE handle, DWORD milliseconds);

// For tests: replaces the step (null restores the real one); returns the previous replacement.
FWaitStep setWaitStepForTest(FWaitStep step);

// The clock whose milliseconds stamp the reporter's last-wake time. The clock service installs
// it when it starts and removes it (null) when it stops; without it the time is not written.
using FWaitClock = std::uint32_t (*)();
void setWaitClock(FWaitClock clock);
