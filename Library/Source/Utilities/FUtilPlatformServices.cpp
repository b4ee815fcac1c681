/*
 * Reads and writes registry strings by file-like paths, and builds the settings, the browser
 * launch and the executable's name on the same path splitting. Settings go from readSetting or
 * writeSetting through settingsKey to the machine functions, which use the wide calls. openUrl
 * first reads the user's browser choice, then lets opensInSystemBrowser decide how the page is
 * started. Nothing is kept between calls, and a failed registry read gives an empty handle.
 */
#include "Utilities/FUtilPlatformServices.h"

#include "Utilities/FSystemFeaturesWindows.h"
#include "Win32/Windows.h"

#include <string>
#include <vector>

namespace {

// Together with a terminator this exactly fills the buffer of readMachineString.
constexpr DWORD k_longestMachineString = 259;  // UTF-16 units
constexpr DWORD k_modulePathUnits = 260;

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool isStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_BINARY; }

// The narrow calls take UTF-8.
std::string narrow(const FString& text) { return text.toUtf8(); }

}  // namespace

void splitRegistryPath(std::u16string_view path, FString& key, FString& valueName) {
    // Walks back to just behind the last separator: "Software\Glintmoor 2010\Volume.x" gives the
    // key "Software\Glintmoor 2010\" and the value name "Volume". Without a separator the key is
    // empty.
    std::size_t name = path.size();
    while (name > 0 && !isSeparator(path[name - 1])) --name;
    key = FString(path.substr(0, name));
    const std::u16string_view file = path.substr(name);
    // Without a dot rfind gives npos, which min turns into the whole length. Only the last dot
    // cuts: "a.b.c" becomes "a.b".
    valueName = FString(file.substr(0, std::min(file.rfind(u'.'), file.size())));
}

FSharedPtr<FString> readRegistryString(std::string_view path, int root) {
    FString key, valueName;
    splitRegistryPath(FString::fromUtf8Lenient(path), key, valueName);
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root == 1 ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER, narrow(key).c_str(), 0, KEY_QUERY_VALUE,
                      &opened) != ERROR_SUCCESS) {
        return {};
    }
    const std::string name = narrow(valueName);
    FSharedPtr<FString> result;
    DWORD type = 0, size = 0;
    // The first query fetches only type and size, to fit the buffer to the value. If the value
    // grows before the second query, that one fails and the result stays empty.
    if (RegQueryValueExA(opened, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS && isStringType(type)) {
        std::vector<char> buffer(size + 1, '\0');
        if (RegQueryValueExA(opened, name.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) ==
            ERROR_SUCCESS) {
            // Registry data may lack a terminator, hence the spare byte: 5 bytes of data get a
            // buffer of 6 and a NUL at index 5. The second query rewrites size, so the index is
            // clamped to the buffer.
            buffer[std::min<std::size_t>(size, buffer.size() - 1)] = '\0';
            result = makeSharedString(FString::fromUtf8Lenient(buffer.data()));
        }
    }
    RegCloseKey(opened);
    return result;
}

FSharedPtr<FString> readMachineString(std::u16string_view path) {
    FString key, valueName;
    splitRegistryPath(path, key, valueName);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return {};
    FSharedPtr<FString> result;
    WCHAR buffer[k_longestMachineString + 1] = {};
    // In bytes, 520 here; a larger value makes the query fail and so counts as missing.
    DWORD type = 0, size = sizeof buffer;
    if (RegQueryValueExW(opened, valueName.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) ==
            ERROR_SUCCESS &&
        isStringType(type)) {
        // The text ends at its terminator or where the data ends.
        const std::u16string_view text(buffer, size / sizeof(WCHAR));
        const std::u16string_view value = text.substr(0, std::min(text.find(u'\0'), text.size()));
        // A value of 260 units without terminator still fits the buffer, so the limit is checked
        // here again.
        if (value.size() <= k_longestMachineString) result = makeSharedString(value);
    }
    RegCloseKey(opened);
    return result;
}

void writeMachineString(std::u16string_view path, std::string_view value) {
    FString key, valueName;
    splitRegistryPath(path, key, valueName);
    const REGSAM access = KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
    HKEY opened = nullptr;
    // Creation is tried only after opening has failed; either call leaves its handle in opened.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, access, &opened) != ERROR_SUCCESS &&
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &opened,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    const FString wide = FString::fromUtf8Lenient(value);
    // The size is in bytes, two for each unit: "abc" is stored as 6. readMachineString accepts the
    // missing terminator.
    RegSetValueExW(opened, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.data()),
                   static_cast<DWORD>(wide.size() * sizeof(WCHAR)));
    RegCloseKey(opened);
}

FString applicationName() { return u"Glintmoor"; }

FString applicationTitle() { return u"Glintmoor 2010"; }

FString settingsKey() { return u"Software\\" + applicationTitle() + u"\\"; }

FSharedPtr<FString> readSetting(std::u16string_view name) { return readMachineString(settingsKey() + FString(name)); }

void writeSetting(std::u16string_view name, std::string_view value) {
    writeMachineString(settingsKey() + FString(name), value);
}

bool opensInSystemBrowser(std::int32_t kind, const FString* choice) {
    if (!choice || choice->empty()) return true;
    return choice->find(kind < FSystemFeaturesWindows::k_windowsNt6 ? u"iexplore.exe" : u"IE.HTTP") != FString::npos;
}

bool openUrl(const FString& url) {
    const std::int32_t kind = FSystemFeaturesWindows::runningKind();
    // The first path ends in a backslash and so reads the key's default value; the second reads
    // the value "Progid".
    const FSharedPtr<FString> choice =
        kind < FSystemFeaturesWindows::k_windowsNt6
            ? readRegistryString("http\\shell\\open\\command\\", 1)
            : readRegistryString(
                  "Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice\\Progid", 0);
    // The system's browser gets the address as its parameter; otherwise the address itself is
    // opened and Windows finds the handler.
    const HINSTANCE started = opensInSystemBrowser(kind, choice.get())
                                  ? ShellExecuteW(nullptr, u"open", u"iexplore.exe", url.c_str(), u"", SW_SHOW)
                                  : ShellExecuteW(nullptr, u"open", url.c_str(), nullptr, u"", SW_SHOW);
    return reinterpret_cast<INT_PTR>(started) > 32;  // at or below 32: an error
}

FString executableName() {
    WCHAR path[k_modulePathUnits + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, k_modulePathUnits);
    FString folder, name;
    // "C:\Games\Glint.exe" gives "Glint"; a failed call has length 0 and gives an empty name.
    splitRegistryPath(std::u16string_view(path, std::min(length, k_modulePathUnits)), folder, name);
    return name;
}

FString toUpperAscii(std::u16string_view text) {
    FString upper(text);
    for (char16_t& c : upper) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return upper;
}

int updateMemoryStatistics(std::atomic<std::uint32_t>& workingSetKilobytes,
                           std::atomic<std::uint32_t>& peakWorkingSetKilobytes) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
    if (!process) return 0;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) {
        // Fetched before CloseHandle, which could replace the thread's last error.
        const DWORD error = GetLastError();
        CloseHandle(process);
        return static_cast<int>(error);
    }
    // Bytes to kilobytes: 5242880 >> 10 is 5120. The two stores are separate, so another thread
    // may briefly see the new value beside the old peak.
    workingSetKilobytes = static_cast<std::uint32_t>(counters.WorkingSetSize >> 10);
    peakWorkingSetKilobytes = static_cast<std::uint32_t>(counters.PeakWorkingSetSize >> 10);
    return CloseHandle(process);
}
