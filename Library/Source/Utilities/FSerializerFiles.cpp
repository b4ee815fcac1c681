#include "Utilities/FSerializerFiles.h"

#include "Utilities/FLog.h"

#include "Win32/Windows.h"

#include <algorithm>

namespace {

// Closes a file handle on every way out.
struct FileHandle {
    HANDLE h;
    ~FileHandle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    bool close() {
        const bool closed = CloseHandle(h) != FALSE;
        h = INVALID_HANDLE_VALUE;
        return closed;
    }
};

}  // namespace

bool writeWholeFile(const FString& path, const std::string& bytes) {
    FileHandle file{
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    if (!bytes.empty() && (!WriteFile(file.h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                           written != bytes.size())) {
        return false;
    }
    return FlushFileBuffers(file.h) && file.close();
}

FWholeFileRead readWholeFileFrom(const FString& path, std::string& bytes, std::int64_t most) {
    FileHandle file{CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FWholeFileRead::k_missing
                                                                              : FWholeFileRead::k_failed;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.h, &size) || size.QuadPart < 0) return FWholeFileRead::k_failed;
    if (size.QuadPart > std::min<std::int64_t>(most, 0x7FFFFFFF)) return FWholeFileRead::k_tooLarge;
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (bytes.empty() ||
        (ReadFile(file.h, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size()))
        return FWholeFileRead::k_read;
    return FWholeFileRead::k_failed;
}

bool readWholeFile(const FString& path, std::string& bytes, std::int64_t most) {
    return readWholeFileFrom(path, bytes, most) == FWholeFileRead::k_read;
}

bool replaceFile(const FString& path, const std::string& bytes) {
    const FString temporary = path + u".tmp";
    if (!writeWholeFile(temporary, bytes)) {
        F_LOG(Warn) << "cannot write " << temporary << " (error " << GetLastError() << ")";
        DeleteFileW(temporary.c_str());
        return false;
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        F_LOG(Warn) << "cannot replace " << path << " (error " << GetLastError() << ")";
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}
