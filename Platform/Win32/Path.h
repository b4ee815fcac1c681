// Internal helpers of the file, shell and registry parts of the layer: Windows path resolution
// onto the local file system, the per-user base folders and atomic file replacement.
// Any thread may call these; none keeps state between calls.
#pragma once

#include "Win32/File.h"
#include "Win32/Types.h"
#include "Win32/Utf.h"

#include <cstdint>

#include <string>
#include <string_view>

namespace win32::path {

// Sets the last error and returns `result`: the common tail of every failing (and, with
// ERROR_SUCCESS, of many succeeding) calls.
template <typename T>
T fail(DWORD error, T result) {
    SetLastError(error);
    return result;
}

// The text codec (Utf.h), under the names this part has always used.
using utf::appendUtf8;
using utf::decodeUtf8;
using utf::equalsIgnoreCase;
using utf::foldCase;
using utf::foldUtf8;
using utf::fromUtf8;
using utf::narrowToUtf8;
using utf::toUtf8;

// A Windows path mapped onto the local file system.
struct Resolved {
    enum class State {
        Exists,  // path names an existing entry
        MissingLeaf,  // the folder exists, the last name does not (path keeps its spelling)
        MissingFolder,  // a folder on the way is missing or is not a folder
        Invalid,  // the name cannot be expressed (broken UTF-16, empty)
    };
    std::string path;  // UTF-8, "/" separated
    State state = State::Invalid;

    bool exists() const { return state == State::Exists; }
    // The error a lookup of this path reports when it needs the entry to exist.
    DWORD missingError() const;
};

// Maps a Windows path onto the file system. Both "\" and "/" separate names. A drive prefix
// such as "C:" is dropped, so "C:\" is the root "/": the game sees one drive. "\\?\" long-path
// prefixes are dropped too. "." and ".." are applied to the text, as Windows does, before the
// file system is asked. Each name is looked up as spelt first and, when missing, among the
// folder's entries without regard to case (exact spellings win; among several that differ only
// in case the first in sorted order is taken). A missing last name keeps the caller's spelling.
Resolved resolve(std::string_view utf8Path);
Resolved resolve(LPCWSTR path);

// Win32 error code for an errno value of a file-system call.
DWORD errorFromErrno(int error);

// The user's home folder ($HOME, else the password database, else "/").
std::string homeDirectory();

// An XDG base folder: the variable's value when it is an absolute path, else home + fallback.
std::string xdgDirectory(const char* variable, const char* fallbackUnderHome);

// What the find and attribute calls report of an entry (symbolic links are followed).
struct EntryInfo {
    DWORD attributes = 0;
    std::uint64_t size = 0;
    FILETIME changed{};  // status change, the nearest Linux has to a creation time
    FILETIME accessed{};
    FILETIME written{};
};
bool entryInfo(const std::string& path, EntryInfo& info);

// The executable's path ("/" separated).
std::string executablePath();

// The last name of a Windows path as spelt ("\" or "/" separated).
std::string_view lastName(std::string_view path);

// True when the path names a folder (or a link to one).
bool isDirectory(const std::string& path);

// Creates a folder and every missing folder above it. True when it exists afterwards.
bool createDirectories(const std::string& path, unsigned mode = 0777);

// Flushes a folder's entries (after a rename into it) to disk.
void syncDirectory(const std::string& folder);

// Replaces a file's contents as one step: the bytes go to a new file beside it, which is
// flushed and then renamed over the old one, so a reader sees the old or the new file whole.
bool writeFileAtomically(const std::string& path, std::string_view bytes);

// The folder part of a "/" separated path ("." when there is none).
std::string parentOf(const std::string& path);

// Copies text and its terminator into a caller's buffer of `size` units the way the
// Get...Directory and GetTempPath calls do: the length without terminator when it fits, else
// the size needed including the terminator (nothing copied).
DWORD copyOut(std::u16string_view text, LPWSTR buffer, DWORD size);

}  // namespace win32::path
