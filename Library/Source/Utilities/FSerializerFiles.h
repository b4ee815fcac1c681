// Whole files through the platform's file calls, for data the engine keeps one file at a time
// (serializer documents). Any thread.
#pragma once

#include "Utilities/FString.h"

#include <cstdint>
#include <string>

// The whole content of `path`; false (last error set) when it cannot be opened or read, and false
// without reading when the file is larger than `most` bytes.
bool readWholeFile(const FString& path, std::string& bytes, std::int64_t most = 0x7FFFFFFF);

// Writes `bytes` into `path` + ".tmp", flushes it to the disk and renames it over `path`, so a
// write that fails or is interrupted leaves the previous file whole. False (logged) on failure;
// the temporary file is then removed.
bool replaceFile(const FString& path, const std::string& bytes);
