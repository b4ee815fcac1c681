// Time: every counter here is monotonic wall time.

#include "Win32/Kernel.h"

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point processStart() {
    static const Clock::time_point start = Clock::now();
    return start;
}

// Taken while the program loads, so that the process clock counts from the start.
const Clock::time_point g_loadTime = processStart();

template <typename Unit>
long long sinceEpoch() {
    return std::chrono::duration_cast<Unit>(Clock::now().time_since_epoch()).count();
}

}  // namespace

DWORD GetTickCount() { return static_cast<DWORD>(sinceEpoch<std::chrono::milliseconds>()); }
ULONGLONG GetTickCount64() { return static_cast<ULONGLONG>(sinceEpoch<std::chrono::milliseconds>()); }

long processClockMilliseconds() {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - processStart()).count());
}
