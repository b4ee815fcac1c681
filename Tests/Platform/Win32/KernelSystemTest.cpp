/*
 * Checks the clocks, the interlocked operations, the memory status and the reading of environment
 * variables. The tests share no state, and each compares return values as well as effects, since
 * these calls report old values, new values or needed sizes through their results.
 */
#include "Platform/Win32/KernelTesting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(KernelTime, ProcessClockCountsWallTimeWhileThreadsSleep) {
    const long before = processClockMilliseconds();
    const DWORD ticks = GetTickCount();
    Sleep(30);  // no processor time is spent here
    EXPECT_GE(processClockMilliseconds() - before, 30);
    // The unsigned difference stays right even if the tick count wraps between the two readings.
    EXPECT_GE(GetTickCount() - ticks, 30u);
    EXPECT_GE(before, 0);
}

TEST(KernelInterlocked, CompareExchangeSwapsOnlyOnMatch) {
    volatile LONG value = 5;
    // The arguments are target, new value, comparand. 4 does not match 5, so nothing is stored,
    // and the old value comes back either way.
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 4), 5);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(InterlockedCompareExchange(&value, 9, 5), 5);
    EXPECT_EQ(value, 9);
    // Returns the value before the addition: 9 becomes 12, which the exchange below hands back.
    // The decrement returns the new value instead, 1 - 1 = 0.
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(InterlockedExchange(&value, 1), 12);
    EXPECT_EQ(InterlockedDecrement(&value), 0);

    int a = 0, b = 0;
    void* volatile pointer = &a;
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, &b), &a);
    EXPECT_EQ(InterlockedCompareExchangePointer(&pointer, &b, &a), &a);
    EXPECT_EQ(pointer, &b);
}

TEST(KernelInterlocked, ConcurrentIncrementsAreNotLost) {
    volatile LONG counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // Four threads of 10000 steps make 40000. A plain increment could lose steps when two
            // threads read the same value.
            for (int i = 0; i < 10000; ++i) InterlockedIncrement(&counter);
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 40000);
}

TEST(KernelMemory, StatusNeedsItsLengthAndReportsConsistentFigures) {
    MEMORYSTATUSEX status{};
    // dwLength is still 0 here, and the call is refused until it holds the structure's size.
    EXPECT_FALSE(GlobalMemoryStatusEx(&status));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    status.dwLength = sizeof status;
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    EXPECT_GT(status.ullTotalPhys, 0u);
    EXPECT_LE(status.ullAvailPhys, status.ullTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);
    EXPECT_LE(status.ullAvailVirtual, status.ullTotalVirtual);

    MEMORYSTATUS narrow{};
    // This older call fills in dwLength itself.
    GlobalMemoryStatus(&narrow);
    EXPECT_EQ(narrow.dwLength, sizeof narrow);
    EXPECT_EQ(narrow.dwTotalPhys, status.ullTotalPhys);
}

TEST(KernelEnvironment, VariablesAreReadWithTheirSizes) {
    setenv("GLINTMOOR_TEST_VARIABLE", "abc", 1);
    char buffer[8] = "xxxxxxx";
    // Success returns the length without the nul, 3 here. A short buffer gets the size with it, 4.
    EXPECT_EQ(GetEnvironmentVariableA("GLINTMOOR_TEST_VARIABLE", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "abc");
    // Too small (the nul needs room too): the size needed, the buffer untouched.
    char small[3] = {'y', 'y', 'y'};
    EXPECT_EQ(GetEnvironmentVariableA("GLINTMOOR_TEST_VARIABLE", small, sizeof small), 4u);
    EXPECT_EQ(small[0], 'y');
    unsetenv("GLINTMOOR_TEST_VARIABLE");
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetEnvironmentVariableA("GLINTMOOR_TEST_VARIABLE", buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

}  // namespace
