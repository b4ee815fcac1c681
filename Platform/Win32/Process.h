// Process and system information: the system version, this process's memory counters, handles
// to this process and its command line. Any thread may call these.
#pragma once

#include "Win32/Types.h"

#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// System version. The layer reports Windows NT 6.2 (build 9200), a workstation without service
// pack or suite bits: what the system reports to programs that name no later version.

#define VER_PLATFORM_WIN32s 0u
#define VER_PLATFORM_WIN32_WINDOWS 1u
#define VER_PLATFORM_WIN32_NT 2u

#define VER_SUITE_PERSONAL 0x0200u
#define VER_NT_WORKSTATION 1u

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
// The extended records: the basic one followed by the service pack, suite and product.
struct OSVERSIONINFOEXW : OSVERSIONINFOW {
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;

// Fills the basic or the extended record, as its size field says; any other size fails with
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionExW(LPOSVERSIONINFOW info);

// ---------------------------------------------------------------------------------------------
// Processes. Only this process can be opened (another one fails with ERROR_ACCESS_DENIED and a
// line on standard error); its handle is closed with CloseHandle.

#define PROCESS_VM_READ 0x0010u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u

HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);

struct PROCESS_MEMORY_COUNTERS {
    DWORD cb;  // the caller sets sizeof(PROCESS_MEMORY_COUNTERS)
    DWORD PageFaultCount;
    SIZE_T PeakWorkingSetSize;  // the largest resident size so far
    SIZE_T WorkingSetSize;  // the resident size
    SIZE_T QuotaPeakPagedPoolUsage;
    SIZE_T QuotaPagedPoolUsage;
    SIZE_T QuotaPeakNonPagedPoolUsage;
    SIZE_T QuotaNonPagedPoolUsage;
    SIZE_T PagefileUsage;  // the private data size
    SIZE_T PeakPagefileUsage;  // the same (no peak of it is kept)
};
typedef PROCESS_MEMORY_COUNTERS* PPROCESS_MEMORY_COUNTERS;

// For GetCurrentProcess() or a handle from OpenProcess. A size below the record's fails with
// ERROR_INSUFFICIENT_BUFFER.
BOOL GetProcessMemoryInfo(HANDLE process, PPROCESS_MEMORY_COUNTERS counters, DWORD size);

// ---------------------------------------------------------------------------------------------
// Command line: the program name and the arguments this process was started with, quoted so that
// CommandLineToArgvW gives them back. Built once; the text lives as long as the process.

LPWSTR GetCommandLineW();
