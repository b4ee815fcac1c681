// Whole files through the platform's file calls, for data the engine keeps one file at a time
// (serializer documents). Any thread.
#pragma once

#include "Utilities/FString.h"

#include <cstdint>
#include <string>

// What reading a whole file found.
enum class FWholeFileRead { k_read, k_missing, k_tooLarge, k_failed };

// The whole content of `path`: missing when there is no such file, too large (nothing read) when
// it holds more than `most` bytes, failed (last error set) when it is there but cannot be opened
// or read whole.
FWholeFileRead readWholeFileFrom(const FString& path, std::string& bytes, std::int64_t most = 0x7FFFFFFF);
// The same, true only when the file was read.
bool readWholeFile(const FString& path, std::string& bytes, std::int64_t most = 0x7FFFFFFF);

// Creates `path` (emptying a file there), writes `bytes`, flushes them to the disk and closes it.
// False when any of that fails; part of the file may then be there.
bool writeWholeFile(const FString& path, const std::string& bytes);

// Writes `bytes` into `path` + ".tmp", flushes it to the disk and renames it over `path`, so a
// write that fails or is interrupted leaves the previous file whole. False (logged) on failure;
// the temporary file is then removed.
bool replaceFile(const FString& path, const std::string& bytes);
