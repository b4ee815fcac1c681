// The ordered mount list of the engine's file system: finds files by name or by number across
// every mount, and the configuration it is built from (archive priorities, the archive key).
// Lookups by number raise the corrupted-file error when nothing is found.
#pragma once

#include "Modules/Files/FDirectoryArchive.h"
#include "Modules/Files/FZipStreambuf.h"

#include <list>
#include <optional>

// The priority of every entry of the product archive.
constexpr std::int32_t k_productArchivePriority = 6;
// The priority of an update archive by its extension (lower case, as records are): ".u" and two
// characters c1 c2 give 7 + 36 v(c1) + v(c2), where v of a digit is its value, v of a letter its
// code less that of "a" after folding to lower case, and v of any other character 0 (".u00" and
// ".uaa" give 7, ".u01" 8, ".u10" 43). None for other extensions. Any thread.
std::optional<std::int32_t> updateArchivePriority(const FString& extension);

// The traditional-encryption key material of the configuration: the application setting
// "ArchiveKey" (24 hexadecimal digits), the user's value first, else the machine's. None when
// it is missing or malformed (reported, never with its text). Any thread.
FZipKey readArchiveKey();

// The mounts searched by the file system, in order. Changed only while the program starts
// (mounts) and stops; read from any thread. Archives are built by the zip archive service.
class FFileMountList {
public:
    // `key` is the traditional-encryption key material from the configuration.
    explicit FFileMountList(const FZipKey& key);

    // Makes the eight directory mounts and appends those searched by name (executable folder,
    // both application-data folders, current folder, drive root).
    void mountDirectories(const FString& application);
    // The directory mount of `kind` (after mountDirectories).
    FSharedPtr<FFileArchive> directory(FDirectoryArchive::Kind kind) const;

    // Appends a mount.
    void append(const FSharedPtr<FFileArchive>& mount);
    // Mounts the archive file `record` into `holder` and appends that holder (raises when it is
    // not a valid archive, and then appends nothing).
    void mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record);
    // The same into a new holder.
    FSharedPtr<FFileArchive> mount(const FFilePtr& record);
    // Mounts the first record matching `pattern`; none when nothing matches.
    FSharedPtr<FFileArchive> mountFirst(const FString& pattern);
    // Removes every entry holding `mount`.
    void unmount(const FFileArchive* mount);

    // Adds to `into` every record matching `pattern`; of several records with one name the
    // one of strictly greater priority wins, else the earlier mount's.
    void list(FFileSet& into, const FString& pattern) const;

    FInStreamPtr openNumbered(std::int32_t folder, std::int32_t sub) const;
    FFilePtr findNumbered(std::int32_t folder, std::int32_t sub) const;
    // The first record matching `pattern`, opened; none when nothing matches.
    FInStreamPtr open(const FString& pattern) const;
    FInStreamPtr openFile(const FFile& record) const;

    // MD5 of the file matching `pattern` as 32 lower-case hexadecimal digits; empty when no
    // file matches. A stream that ends before its announced size raises the corrupted-file
    // error.
    FString md5Hex(const FString& pattern) const;

    // Deletes the file of a directory record; false for archive entries and on failure.
    static bool remove(const FFile& record);

private:
    FZipKey m_key;
    std::list<FSharedPtr<FFileArchive>> m_mounts;
    FSharedPtr<FFileArchive> m_directories[8];  // kinds 2 to 9
};
