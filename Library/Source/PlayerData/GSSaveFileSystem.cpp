/*
 * Carries out the saved-file operations with the platform layer's whole-file calls and the Windows
 * file functions, through one shared object that holds no state.
 */
#include "PlayerData/GSSaveFileSystem.h"

#include "Win32/Windows.h"

namespace {

class PlatformFiles final : public GSSaveFileSystem {
public:
    Read read(const FString& path, std::string& bytes, std::int64_t most) override {
        return readWholeFileFrom(path, bytes, most);
    }
    bool write(const FString& path, const std::string& bytes) override { return writeWholeFile(path, bytes); }
    bool rename(const FString& from, const FString& to, bool replace) override {
        // With no flags the move fails when `to` exists, so no file is overwritten; write-through
        // returns only once the move is on the disk.
        return MoveFileExW(from.c_str(), to.c_str(),
                           replace ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH : 0) != FALSE;
    }
    bool remove(const FString& path) override { return DeleteFileW(path.c_str()) != FALSE; }
    bool exists(const FString& path) override { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
};

}  // namespace

GSSaveFileSystem& GSSaveFileSystem::platform() {
    static PlatformFiles files;
    return files;
}
