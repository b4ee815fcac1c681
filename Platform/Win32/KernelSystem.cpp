// Memory status, processor information, the user's language and the area's small log helper.

#include "Win32/ProcessSettings.h"
#include "Win32/KernelInternal.h"
#include "Win32/Path.h"
#include "Win32/WinMain.h"

#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace win32 {

// The message is assembled first and handed over in a single fwrite, so lines logged by two
// threads at once do not mix within a line.
void logKernelFailure(const std::string& what) {
    const std::string line = "win32 kernel: " + what + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace win32

// ---------------------------------------------------------------------------------------------
// Memory and processors

namespace {

// The user part of the address space: the address-space limit when one is set, else 128 TiB.
ULONGLONG addressSpaceSize() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) return limit.rlim_cur;
    return ULONGLONG(1) << 47;
}

// The first field of statm is the total program size in pages. If the file cannot be opened, pages
// stays 0 and the result is 0, which the caller reports as nothing used.
ULONGLONG usedAddressSpace() {
    std::ifstream statm("/proc/self/statm");
    ULONGLONG pages = 0;
    statm >> pages;
    return pages * static_cast<ULONGLONG>(sysconf(_SC_PAGESIZE));
}

}  // namespace

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX status) {
    if (!status || status->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    // The sysinfo counts are in units of mem_unit bytes, and a unit of 0 is taken as 1 so that the
    // totals do not all become 0.
    const ULONGLONG unit = info.mem_unit ? info.mem_unit : 1;
    status->ullTotalPhys = info.totalram * unit;
    status->ullAvailPhys = (ULONGLONG(info.freeram) + info.bufferram) * unit;
    status->ullTotalPageFile = (ULONGLONG(info.totalram) + info.totalswap) * unit;
    status->ullAvailPageFile = status->ullAvailPhys + ULONGLONG(info.freeswap) * unit;
    // With 8000 bytes in total and 2000 available this gives 100 - 25 = 75 percent. A total of 0
    // would divide by zero, so the load is then 0.
    status->dwMemoryLoad =
        status->ullTotalPhys ? static_cast<DWORD>(100 - status->ullAvailPhys * 100 / status->ullTotalPhys) : 0;
    status->ullTotalVirtual = addressSpaceSize();
    const ULONGLONG used = usedAddressSpace();
    // The values are unsigned, so use above the limit would wrap to a huge number without this
    // test.
    status->ullAvailVirtual = used < status->ullTotalVirtual ? status->ullTotalVirtual - used : 0;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (!status) return;
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    // On failure the caller's structure is left as it was, and the last error set by
    // GlobalMemoryStatusEx is the sole sign of it.
    if (!GlobalMemoryStatusEx(&ex)) return;
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwMemoryLoad = ex.dwMemoryLoad;
    status->dwTotalPhys = static_cast<SIZE_T>(ex.ullTotalPhys);
    status->dwAvailPhys = static_cast<SIZE_T>(ex.ullAvailPhys);
    status->dwTotalPageFile = static_cast<SIZE_T>(ex.ullTotalPageFile);
    status->dwAvailPageFile = static_cast<SIZE_T>(ex.ullAvailPageFile);
    status->dwTotalVirtual = static_cast<SIZE_T>(ex.ullTotalVirtual);
    status->dwAvailVirtual = static_cast<SIZE_T>(ex.ullAvailVirtual);
}

// ---------------------------------------------------------------------------------------------
// Environment

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const char* value = name ? std::getenv(name) : nullptr;
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const std::size_t length = std::strlen(value);
    // A return of length + 1 asks for a larger buffer and writes nothing. For "abc", size 3
    // returns 4, while size 4 copies four bytes including the terminator and returns 3.
    if (!buffer || length >= size) return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, value, length + 1);
    return static_cast<DWORD>(length);
}

// ---------------------------------------------------------------------------------------------
// Language

LANGID GetUserDefaultUILanguage() {
    const char* locale = nullptr;
    // The first variable that is set and not empty wins. After the loop locale may still be null
    // or empty, which the length test below catches.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = std::getenv(name);
        if (locale && *locale) break;
    }
    if (!locale || std::strlen(locale) < 2) return 0x0409;
    static const struct {
        const char* code;
        LANGID id;
    } k_languages[] = {{"en", 0x0409}, {"fr", 0x040C}, {"it", 0x0410}, {"de", 0x0407},
                       {"es", 0x0C0A}, {"pl", 0x0415}, {"ru", 0x0419}, {"cs", 0x0405}};
    // Just the first two letters count, so "fr_CA.UTF-8" gives 0x040C. "C" is too short and
    // "POSIX" matches no entry, so both end as 0x0409.
    for (const auto& language : k_languages)
        if (std::strncmp(locale, language.code, 2) == 0) return language.id;
    return 0x0409;
}
