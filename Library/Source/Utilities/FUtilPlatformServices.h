// Small services of the platform: the application's name, registry strings and its settings, the web
// browser, the executable's name, ASCII upper case and the process memory statistics.
// None of these raises. Any thread may call them.
//
// Registry paths name a key and a value the way a file path names a folder and a file: the
// folder part with its trailing backslash is the key, the file name without its extension is
// the value (an empty file name is the key's default value), so a value name has no dot.
#pragma once

#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <atomic>
#include <cstdint>
#include <string_view>

// The key and value name of a registry path.
void splitRegistryPath(std::u16string_view path, FString& key, FString& valueName);

// A string value (REG_SZ, REG_EXPAND_SZ, or REG_BINARY read as text) under HKEY_CLASSES_ROOT
// (root 1) or HKEY_CURRENT_USER (any other root), read through the narrow calls. The handle
// holds no string when the key or value is missing or has another type.
FSharedPtr<FString> readRegistryString(std::string_view path, int root);

// The same under HKEY_LOCAL_MACHINE, through the wide calls; values longer than 259 UTF-16 units
// count as missing too. The registry layer reads this user's value first and the machine-wide
// one after it.
FSharedPtr<FString> readMachineString(std::u16string_view path);
// Stores `value` (UTF-8, widened to UTF-16) as REG_SZ without terminator under
// HKEY_LOCAL_MACHINE, creating the key when needed. The registry layer keeps it for this user,
// so a normal user's write succeeds and wins over the machine-wide value; nothing happens when
// the key can be neither opened nor created.
void writeMachineString(std::u16string_view path, std::string_view value);

// The application's name ("Glintmoor") and title ("Glintmoor 2010", the caption of error boxes).
FString applicationName();
FString applicationTitle();

// "Software\<application title>\".
FString settingsKey();
// readMachineString(settingsKey() + name) and writeMachineString(settingsKey() + name, value).
FSharedPtr<FString> readSetting(std::u16string_view name);
void writeSetting(std::u16string_view name, std::string_view value);

// Whether a web page opens in the system's own browser rather than the user's choice: when the
// choice (the registry's http handler before `kind` 6, the user's http choice from 6 on) is
// missing or empty, or names that browser ("iexplore.exe" before 6, "IE.HTTP" from 6 on).
bool opensInSystemBrowser(std::int32_t kind, const FString* choice);
// Opens a web page in the user's browser; false when no browser could be started for it.
bool openUrl(const FString& url);

// The executable's file name without folder and extension.
FString executableName();

// A copy with the letters a to z made upper case; every other character is kept as it is, not
// cut to its low byte, so that text keeps its full Unicode.
FString toUpperAscii(std::u16string_view text);

// The memory-statistics callback: stores this process's working set and its peak in kilobytes.
// Returns the result of closing the process handle (nonzero), or the error code when the
// counters could not be read; 0 when the process could not be opened.
int updateMemoryStatistics(std::atomic<std::uint32_t>& workingSetKilobytes,
                           std::atomic<std::uint32_t>& peakWorkingSetKilobytes);
