// The directory mounts of the engine's file system: the eight roots of the local file system.
#pragma once

#include "Modules/Files/FFileArchive.h"

// A folder of the local file system: one of the eight roots. Listing goes to the disk on every
// call; records carry the priority of the root.
class FDirectoryArchive : public FFileArchive {
public:
    enum Kind : std::int32_t {
        k_executableFolder = 2,
        k_commonData = 3,  // common application data, maker, application
        k_userData = 4,  // the user's application data, maker, application
        k_currentFolder = 5,
        k_relative = 6,  // names resolve against the current folder
        k_commonProgramFiles = 7,  // common program files, maker, maker
        k_temporary = 8,
        k_driveRoot = 9,
    };

    // `application` names the application's folder under the maker's folder.
    FDirectoryArchive(Kind kind, const FString& application);

    Kind kind() const { return m_kind; }
    static std::int32_t priorityOf(Kind kind);

    FFileSet list(const FString& pattern) override;
    FInStreamPtr open(const FFile& record) override;
    FInStreamPtr openNumbered(std::int32_t folder, std::int32_t sub) override;
    FFilePtr findNumbered(std::int32_t folder, std::int32_t sub) override;
    // A capped output stream over the root path and `name` (a name holding ":" is a full path).
    FOutStreamPtr create(const FString& name, std::int32_t cap) override;
    // Computed on every call, ending with a separator; missing data folders are created.
    FString rootPath() const override;

private:
    Kind m_kind;
    FString m_application;
};
