/*
 * Answers Win32 queries about the running process from fixed version numbers, getrusage and the
 * files under /proc/self. Memory figures are read afresh on each call, whereas the command line is
 * built on first use and then shared for the life of the process. Its arguments are split at their
 * NUL bytes, quoted by the Windows rules and joined, then kept in both UTF-8 and UTF-16. Handles
 * opened here carry an object type of their own, which the memory query checks before it answers.
 */
#include "Win32/ProcessSettings.h"
#include "Win32/Process.h"

#include "Win32/HandleTable.h"
#include "Win32/Kernel.h"
#include "Win32/KernelInternal.h"
#include "Win32/Path.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

constexpr DWORD k_major = 6;
constexpr DWORD k_minor = 2;
constexpr DWORD k_build = 9200;

// The object behind an OpenProcess handle: this process.
class ProcessObject : public win32::KernelObject {};

// Info is the basic record and Extended the longer one that begins with it. The caller's size
// field decides which of the two is filled.
template <typename Info, typename Extended>
BOOL fillVersion(Info* info) {
    if (!info || (info->dwOSVersionInfoSize != sizeof(Info) && info->dwOSVersionInfoSize != sizeof(Extended))) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Kept aside because the clearing wipes the size field too. Clearing exactly this many bytes
    // stays within the record the caller declared.
    const DWORD size = info->dwOSVersionInfoSize;
    std::memset(info, 0, size);
    info->dwOSVersionInfoSize = size;
    info->dwMajorVersion = k_major;
    info->dwMinorVersion = k_minor;
    info->dwBuildNumber = k_build;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    if (size == sizeof(Extended)) reinterpret_cast<Extended*>(info)->wProductType = VER_NT_WORKSTATION;
    return TRUE;
}

// A "Name:   <n> kB" line of /proc/self/status in bytes; 0 when absent.
SIZE_T statusBytes(const std::string& status, const char* name) {
    // The leading newline ties the match to the start of a line, so the text passed in must have
    // one before its first line as well.
    const std::string key = std::string("\n") + name + ":";
    const std::size_t at = status.find(key);
    if (at == std::string::npos) return 0;
    std::istringstream in(status.substr(at + key.size()));
    SIZE_T kilobytes = 0;
    in >> kilobytes;
    return kilobytes * 1024;
}

std::string quoted(const std::string& argument) {
    // Backslashes alone need no quoting, since they are literal unless a quote follows. An empty
    // argument must be quoted or it would vanish from the line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself escaped.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');  // before the closing quote
    return out + '"';
}

struct CommandLine {
    std::string narrow;
    std::u16string wide;
};

// The static initialiser runs once even if several threads arrive together. The object is not
// freed, so pointers into its text stay valid during exit.
const CommandLine& processCommandLine() {
    static const CommandLine* line = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> arguments;
        // Each argument ends in a NUL, so two in a row mean an empty argument, which is kept. The
        // last NUL moves start to the end of the data and adds nothing.
        for (std::size_t start = 0; start < raw.size();) {
            const std::size_t end = raw.find('\0', start);
            arguments.push_back(raw.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        auto* made = new CommandLine;
        made->narrow = win32::commandLineOf(arguments);
        made->wide = win32::path::fromUtf8(made->narrow);
        return made;
    }();
    return *line;
}

}  // namespace

BOOL GetVersionExW(LPOSVERSIONINFOW info) { return fillVersion<OSVERSIONINFOW, OSVERSIONINFOEXW>(info); }

// The access and inherit arguments have no effect. Each successful call makes a new object.
HANDLE OpenProcess(DWORD, BOOL, DWORD processId) {
    if (processId != GetCurrentProcessId()) {
        win32::logKernelFailure("OpenProcess: only this process can be opened (asked for " + std::to_string(processId) +
                                ")");
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return win32::openHandle(std::make_shared<ProcessObject>());
}

BOOL GetProcessMemoryInfo(HANDLE process, PPROCESS_MEMORY_COUNTERS counters, DWORD size) {
    // The value from GetCurrentProcess is accepted by comparison; any other handle must lead to a
    // ProcessObject.
    if (process != GetCurrentProcess() && !win32::lookupHandleAs<ProcessObject>(process)) return FALSE;
    if (!counters || size < sizeof(PROCESS_MEMORY_COUNTERS)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::ifstream in("/proc/self/status");
    std::ostringstream text;
    // The added newline lets statusBytes find the first line too.
    text << '\n' << in.rdbuf();
    const std::string status = text.str();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);

    std::memset(counters, 0, sizeof *counters);
    counters->cb = sizeof *counters;
    counters->PageFaultCount = static_cast<DWORD>(usage.ru_minflt + usage.ru_majflt);
    counters->WorkingSetSize = statusBytes(status, "VmRSS");
    // A missing VmHWM line reads as 0, so the peak is raised to at least the current size.
    counters->PeakWorkingSetSize = std::max(statusBytes(status, "VmHWM"), counters->WorkingSetSize);
    counters->PagefileUsage = counters->PeakPagefileUsage = statusBytes(status, "VmData");
    // A running process has resident memory, so 0 means the status could not be read. The counters
    // have already been overwritten by then.
    if (counters->WorkingSetSize == 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}

// The cast only fits the Win32 signature: all callers share this text and must not write to it.
LPWSTR GetCommandLineW() { return const_cast<LPWSTR>(processCommandLine().wide.c_str()); }

namespace win32 {

std::string commandLineOf(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i == 0) {
            // The program name ends at the first blank or its closing quote; it has no escapes.
            const std::string& name = arguments[0];
            // Quotes are added only for a blank or an empty name, and backslashes stay single,
            // unlike in quoted.
            line = name.empty() || name.find_first_of(" \t") != std::string::npos ? '"' + name + '"' : name;
        } else {
            line += ' ' + quoted(arguments[i]);
        }
    }
    return line;
}

}  // namespace win32
