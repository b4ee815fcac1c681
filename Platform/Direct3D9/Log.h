// Log lines of the Direct3D 9 layer: what it refuses or cannot honour goes to the standard
// error stream, so that a failing call is never silent. Any thread.
#pragma once

#include <atomic>

namespace d3d9 {

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace d3d9

// Logs the line the first time this statement runs in the process.
#define D3D9_LOG_ONCE(...)                                                \
    do {                                                                  \
        static std::atomic<bool> d3d9LoggedOnce{false};                   \
        if (!d3d9LoggedOnce.exchange(true)) ::d3d9::logLine(__VA_ARGS__); \
    } while (0)
