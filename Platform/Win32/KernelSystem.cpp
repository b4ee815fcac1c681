// Memory status, processor information, message boxes and the area's small text and log helpers.

#include "Win32/ProcessSettings.h"
#include "Win32/KernelInternal.h"
#include "Win32/Path.h"
#include "Win32/WinMain.h"

#include <SDL.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace win32 {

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
    const ULONGLONG unit = info.mem_unit ? info.mem_unit : 1;
    status->ullTotalPhys = info.totalram * unit;
    status->ullAvailPhys = (ULONGLONG(info.freeram) + info.bufferram) * unit;
    status->ullTotalPageFile = (ULONGLONG(info.totalram) + info.totalswap) * unit;
    status->ullAvailPageFile = status->ullAvailPhys + ULONGLONG(info.freeswap) * unit;
    status->dwMemoryLoad =
        status->ullTotalPhys ? static_cast<DWORD>(100 - status->ullAvailPhys * 100 / status->ullTotalPhys) : 0;
    status->ullTotalVirtual = addressSpaceSize();
    const ULONGLONG used = usedAddressSpace();
    status->ullAvailVirtual = used < status->ullTotalVirtual ? status->ullTotalVirtual - used : 0;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS status) {
    if (!status) return;
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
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
    if (!buffer || length >= size) return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, value, length + 1);
    return static_cast<DWORD>(length);
}

// ---------------------------------------------------------------------------------------------
// Message boxes

namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// No box can (or may) be shown: the text goes to standard error instead.
bool printInsteadOfShowing() {
    if (win32::underTest()) return true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) return true;
    return !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY");
}

struct Button {
    int id;
    const char* label;
};

// The buttons of a box type, left to right; returns how many.
int buttonsOf(UINT type, Button (&buttons)[3]) {
    switch (type & 0xF) {
        case MB_OKCANCEL:
            buttons[0] = {IDOK, "OK"};
            buttons[1] = {IDCANCEL, "Cancel"};
            return 2;
        case MB_ABORTRETRYIGNORE:
            buttons[0] = {IDABORT, "Abort"};
            buttons[1] = {IDRETRY, "Retry"};
            buttons[2] = {IDIGNORE, "Ignore"};
            return 3;
        case MB_YESNOCANCEL:
            buttons[0] = {IDYES, "Yes"};
            buttons[1] = {IDNO, "No"};
            buttons[2] = {IDCANCEL, "Cancel"};
            return 3;
        case MB_YESNO:
            buttons[0] = {IDYES, "Yes"};
            buttons[1] = {IDNO, "No"};
            return 2;
        case MB_RETRYCANCEL:
            buttons[0] = {IDRETRY, "Retry"};
            buttons[1] = {IDCANCEL, "Cancel"};
            return 2;
        default:
            buttons[0] = {IDOK, "OK"};
            return 1;
    }
}

int showMessageBox(const std::string& text, const std::string& caption, UINT type) {
    Button buttons[3];
    const int count = buttonsOf(type, buttons);
    const int defaultIndex = std::min(static_cast<int>((type >> 8) & 0xF), count - 1);

    if (printInsteadOfShowing()) {
        const std::string block = "[" + caption + "]\n" + text + "\n";
        std::fwrite(block.data(), 1, block.size(), stderr);
        std::fflush(stderr);
        return buttons[defaultIndex].id;
    }

    SDL_MessageBoxButtonData data[3];
    int escapeId = buttons[count - 1].id;  // the last button, unless there is a Cancel or No
    for (int i = 0; i < count; ++i) {
        data[i].buttonid = buttons[i].id;
        data[i].text = buttons[i].label;
        data[i].flags = 0;
        if (i == defaultIndex) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].id == IDCANCEL || (buttons[i].id == IDNO && count == 2)) escapeId = buttons[i].id;
    }
    for (int i = 0; i < count; ++i) {
        if (data[i].buttonid == escapeId) data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    switch (type & 0xF0) {
        case MB_ICONERROR:
            flags |= SDL_MESSAGEBOX_ERROR;
            break;
        case MB_ICONWARNING:
            flags |= SDL_MESSAGEBOX_WARNING;
            break;
        case MB_ICONINFORMATION:
            flags |= SDL_MESSAGEBOX_INFORMATION;
            break;
        default:
            break;
    }
    const SDL_MessageBoxData box{flags, nullptr, caption.c_str(), text.c_str(), count, data, nullptr};
    int pressed = 0;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        win32::logKernelFailure(std::string("message box not shown (") + SDL_GetError() + "): [" + caption + "] " +
                                text);
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    return pressed > 0 ? pressed : escapeId;  // closed without a button: as Escape
}

}  // namespace

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    return showMessageBox(text ? text : "", caption ? caption : "Error", type);
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    return showMessageBox(win32::utf::wideToUtf8(text), caption ? win32::utf::wideToUtf8(caption) : "Error", type);
}

LANGID GetUserDefaultUILanguage() {
    const char* locale = nullptr;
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
    for (const auto& language : k_languages)
        if (std::strncmp(locale, language.code, 2) == 0) return language.id;
    return 0x0409;
}
