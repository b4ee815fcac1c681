// GSSaveFileSystem: the file operations saved files are made of, on full paths: all the save code
// asks of the disk. The platform's own goes through the platform layer's file calls; tests put a
// double in its place to make any one operation fail. The caller's thread.
#pragma once

#include "Utilities/FSerializerFiles.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <string>

class GSSaveFileSystem {
public:
    using Read = FWholeFileRead;

    virtual ~GSSaveFileSystem() = default;

    // The whole file into `bytes` (nothing read for a file over `most` bytes).
    virtual Read read(const FString& path, std::string& bytes, std::int64_t most) = 0;
    // Creates `path` (emptying a file there), writes `bytes`, flushes them to the disk and closes
    // it; false when any of that fails (part of the file may then be there).
    virtual bool write(const FString& path, const std::string& bytes) = 0;
    // Gives `from` the name `to`, replacing a file there when `replace`; false, and nothing
    // changed, when it fails.
    virtual bool rename(const FString& from, const FString& to, bool replace) = 0;
    virtual bool remove(const FString& path) = 0;
    virtual bool exists(const FString& path) = 0;

    // The platform's files.
    static GSSaveFileSystem& platform();
};
