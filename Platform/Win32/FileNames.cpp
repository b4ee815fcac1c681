// Calls on names rather than handles: delete, rename, folders, attributes, and the module,
// current and temporary folders.
#include "Win32/File.h"

#include "Win32/Path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using win32::path::fail;

using win32::path::isDirectory;
using win32::path::Resolved;

BOOL failFromErrno() { return fail(win32::path::errorFromErrno(errno), FALSE); }

// Directories are turned away before unlink is tried, so the caller gets ERROR_ACCESS_DENIED for
// them whatever errno unlink would have set.
BOOL deleteResolved(const Resolved& target) {
    if (!target.exists()) return fail(target.missingError(), FALSE);
    if (isDirectory(target.path)) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (::unlink(target.path.c_str()) != 0) return failFromErrno();
    return fail(ERROR_SUCCESS, TRUE);
}

BOOL createDirectoryResolved(const Resolved& target) {
    if (target.exists()) return fail(ERROR_ALREADY_EXISTS, FALSE);
    // mkdir creates one level only, so just the last component may be missing; an absent parent or
    // an invalid name is reported through missingError.
    if (target.state != Resolved::State::MissingLeaf) return fail(target.missingError(), FALSE);
    if (::mkdir(target.path.c_str(), 0777) != 0) return failFromErrno();
    return fail(ERROR_SUCCESS, TRUE);
}

DWORD attributesResolved(const Resolved& target) {
    win32::path::EntryInfo info;
    if (!target.exists()) return fail(target.missingError(), INVALID_FILE_ATTRIBUTES);
    // The entry can vanish between resolving the name and reading it, so this failure is handled
    // even though exists() was true.
    if (!win32::path::entryInfo(target.path, info))
        return fail(win32::path::errorFromErrno(errno), INVALID_FILE_ATTRIBUTES);
    return fail(ERROR_SUCCESS, info.attributes);
}

template <typename Char>
DWORD copyModulePath(const std::basic_string<Char>& path, Char* buffer, DWORD size) {
    if (path.empty()) return fail(ERROR_GEN_FAILURE, DWORD{0});
    if (!buffer) return fail(ERROR_INVALID_PARAMETER, DWORD{0});
    // Strictly greater, because the terminator needs a place too: a path of 10 characters needs
    // size 11, and the result is 10, without the terminator.
    if (size > path.size()) {
        path.copy(buffer, path.size());
        buffer[path.size()] = 0;
        return fail(ERROR_SUCCESS, static_cast<DWORD>(path.size()));
    }
    // Too small a buffer gets a cut but terminated path: with size 5, four characters and the
    // null. Returning size itself tells the caller it was cut; size 0 writes nothing.
    if (size > 0) {
        path.copy(buffer, size - 1);
        buffer[size - 1] = 0;
    }
    return fail(ERROR_INSUFFICIENT_BUFFER, size);
}

std::string currentDirectory() {
    std::string buffer(256, '\0');
    // Doubles the buffer (256, 512, 1024 and so on) while getcwd reports ERANGE. Any other error
    // yields an empty string, which GetCurrentDirectoryW takes as failure and explains from errno.
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

std::string tempDirectory() {
    const char* value = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR falls back to /tmp, so folder is never empty and back()
    // below is valid. "/var/tmp" becomes "/var/tmp/".
    std::string folder = (value && value[0] == '/') ? value : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

BOOL DeleteFileW(LPCWSTR fileName) { return deleteResolved(win32::path::resolve(fileName)); }

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
    const Resolved source = win32::path::resolve(existingFileName);
    if (!source.exists()) return fail(source.missingError(), FALSE);
    const Resolved target = win32::path::resolve(newFileName);
    // A missing last component is the normal case for a new name and passes; only an unusable name
    // or an absent parent folder stops the move here.
    if (target.state == Resolved::State::Invalid || target.state == Resolved::State::MissingFolder) {
        return fail(target.missingError(), FALSE);
    }
    std::string destination = target.path;
    if (target.exists()) {
        if (target.path == source.path) {
            // The same entry found under another spelling: a change of case only.
            std::string spelt;
            win32::path::toUtf8(newFileName, spelt);
            // Renaming "save.dat" to "Save.dat" resolves both names to the existing "save.dat".
            // Renaming to that path would change nothing, so the last name is taken from the
            // caller's spelling; no replace flag is needed.
            destination = win32::path::parentOf(target.path) + "/" + std::string(win32::path::lastName(spelt));
        } else if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
            return fail(ERROR_ALREADY_EXISTS, FALSE);
        } else if (isDirectory(target.path)) {
            // Even with MOVEFILE_REPLACE_EXISTING an existing directory is never replaced.
            return fail(ERROR_ACCESS_DENIED, FALSE);
        }
    }
    if (::rename(source.path.c_str(), destination.c_str()) != 0) {
        if (errno == EXDEV) {
            std::fprintf(stderr,
                         "MoveFileEx: %s and %s are on different file systems; moves by copying are not supported\n",
                         source.path.c_str(), destination.c_str());
        }
        return failFromErrno();
    }
    // Write-through syncs the folders, since a rename changes their entries: the destination's,
    // and the source's only when it is a different one.
    if (flags & MOVEFILE_WRITE_THROUGH) {
        const std::string from = win32::path::parentOf(source.path);
        const std::string to = win32::path::parentOf(destination);
        win32::path::syncDirectory(to);
        if (from != to) win32::path::syncDirectory(from);
    }
    return fail(ERROR_SUCCESS, TRUE);
}

// The security attributes are ignored; the new folder gets mode 0777 less the process umask.
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
    return createDirectoryResolved(win32::path::resolve(pathName));
}

DWORD GetFileAttributesW(LPCWSTR fileName) { return attributesResolved(win32::path::resolve(fileName)); }

// The real path is handed back with "/" separators; every call of the layer takes "/" and "\"
// alike, so callers that split or extend it with either separator keep working.
DWORD GetModuleFileNameW(HMODULE, LPWSTR fileName, DWORD size) {
    // The module handle is ignored, so any value gives the running executable's path. Size and
    // result count characters of the converted text, not UTF-8 bytes.
    return copyModulePath(win32::path::fromUtf8(win32::path::executablePath()), fileName, size);
}

DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
    const std::string folder = currentDirectory();
    if (folder.empty()) return fail(win32::path::errorFromErrno(errno), DWORD{0});
    return win32::path::copyOut(win32::path::fromUtf8(folder), buffer, size);
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
    return win32::path::copyOut(win32::path::fromUtf8(tempDirectory()), buffer, size);
}
