#include "Win32/ProcessSettings.h"
#include "Win32/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::u16string> split(LPCWSTR commandLine) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    std::vector<std::u16string> result(arguments, arguments + count);
    std::free(arguments);
    return result;
}

TEST(Process, ReportsASupportedSystemVersion) {
    OSVERSIONINFOEXW extended{};
    extended.dwOSVersionInfoSize = sizeof extended;
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&extended)));
    EXPECT_EQ(extended.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_GE(extended.dwMajorVersion, 6u);
    EXPECT_EQ(extended.wSuiteMask & VER_SUITE_PERSONAL, 0u);
    EXPECT_EQ(extended.wProductType, VER_NT_WORKSTATION);

    OSVERSIONINFOW basic{};
    basic.dwOSVersionInfoSize = sizeof basic;
    ASSERT_TRUE(GetVersionExW(&basic));
    EXPECT_EQ(basic.dwMajorVersion, extended.dwMajorVersion);
    EXPECT_EQ(basic.dwMinorVersion, extended.dwMinorVersion);

    basic.dwOSVersionInfoSize = sizeof basic - 1;
    EXPECT_FALSE(GetVersionExW(&basic));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(Process, MemoryCountersOfThisProcess) {
    const HANDLE self = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
    ASSERT_NE(self, nullptr);
    PROCESS_MEMORY_COUNTERS counters{};
    ASSERT_TRUE(GetProcessMemoryInfo(self, &counters, sizeof counters));
    EXPECT_GT(counters.WorkingSetSize, 64u * 1024);
    EXPECT_GE(counters.PeakWorkingSetSize, counters.WorkingSetSize);

    // Touching more memory raises the resident size and its peak.
    std::vector<char> block(32u << 20, 1);
    PROCESS_MEMORY_COUNTERS after{};
    ASSERT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
    EXPECT_GE(after.PeakWorkingSetSize, counters.WorkingSetSize + (16u << 20)) << block[12345];
    EXPECT_TRUE(CloseHandle(self));

    EXPECT_FALSE(GetProcessMemoryInfo(self, &after, sizeof after));
    EXPECT_FALSE(GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after - 1));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetCurrentProcessId() + 100000), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Process, CommandLineSplitsBackIntoTheArguments) {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::u16string> expected;
    std::string argument;
    for (const char c : raw) {
        if (c) {
            argument += c;
            continue;
        }
        expected.emplace_back(argument.begin(), argument.end());  // ASCII here
        argument.clear();
    }
    EXPECT_EQ(split(GetCommandLineW()), expected);
    EXPECT_EQ(GetCommandLineW(), GetCommandLineW());  // built once

    const std::vector<std::string> tricky = {"C:\\Games\\My Game\\glintmoor.exe",
                                             "/debug",
                                             "",
                                             "a b",
                                             "say \"hi\"",
                                             "ends\\",
                                             "dir\\ with\\\\",
                                             "q\\\"x",
                                             "\t"};
    const std::string line = win32::commandLineOf(tricky);
    const std::u16string wide(line.begin(), line.end());
    std::vector<std::u16string> wanted;
    for (const auto& argument : tricky) wanted.emplace_back(argument.begin(), argument.end());
    EXPECT_EQ(split(wide.c_str()), wanted) << line;
}

}  // namespace
