// The engine's file system: listed files (FFile), mounts (FFileArchive), the ordered mount list
// that finds files by name or by number across every mount (FFileMountList) and the module that
// publishes it as the file-system service (FFileModule).
//
// Names are engine strings and keep full Unicode. Lookups by name never raise (a miss is an
// empty answer); lookups by number raise the corrupted-file error when nothing is found.
#pragma once

#include "Images/FAsset.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FModule.h"
#include "Modules/Files/FZipStreambuf.h"
#include "Utilities/FBase.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FOutStreambuf.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <list>
#include <optional>
#include <set>

class FFileArchive;

// One file a mount knows.
class FFile : public FHeapObject {
public:
    virtual ~FFile() = default;

    FFileArchive* m_archive = nullptr;  // the mount it belongs to (outlives the record)
    FString m_name;  // lower case; an archive entry's whole path in the archive
    FString m_extension;  // from the last ".", dot included; empty when none
    FSharedPtr<const FString> m_folder;  // folder holding the file, or the archive's name
    std::int32_t m_priority = 0;  // the highest priority wins when names collide
    std::int64_t m_size = 0;  // uncompressed size for archive entries
    bool m_plain = true;  // not encrypted

    // Record names are lower case in the ASCII range; other characters are kept.
    static void toLower(FString& name);
    // The extension of `name`: from its last ".", empty when there is none.
    static FString extensionOf(const FString& name);

    // The one record `mount` lists for `name`; raises when there is none or more than one.
    static FSharedPtr<FFile> findByName(const FString& name, FFileArchive& mount);

    // Wildcard match of a record name, from the end: "?" is any one character but a separator,
    // "*" a run inside one section ("." "/" "\" separate sections); case and slashes are
    // folded. Raises for a "?" between a "*" and the start of its section.
    static bool matches(const FString& name, const FString& pattern);
};

using FFilePtr = FSharedPtr<FFile>;
// Records ordered by identity.
struct FFileIdentity {
    bool operator()(const FFilePtr& a, const FFilePtr& b) const { return std::less<>()(a.holder(), b.holder()); }
};
using FFileSet = std::set<FFilePtr, FFileIdentity>;
using FOutStreamPtr = FSharedPtr<FOutStreambuf>;

// Moves the object of `result` into the caller's result holder `into`: the two holders exchange
// their objects, so every sharer of `into` sees the result. Nothing when either is null. The
// thread that produced the result.
template <class T>
void moveResult(const FSharedPtr<T>& into, const FSharedPtr<T>& result) {
    FSharedPtrHolder::swapObjects(into.holder(), result.holder());
}

// A mount: a folder of the local file system or an archive. Any thread may read from a mount
// once it is built.
class FFileArchive : public FBase, public FHeapObject {
public:
    // Empties the records, then drops the calls still queued for a tracked mount.
    virtual ~FFileArchive();

    // The records whose name matches `pattern`.
    virtual FFileSet list(const FString& pattern);
    // A stream for one of this mount's records (started), or none.
    virtual FInStreamPtr open(const FFile& record) = 0;
    virtual FInStreamPtr openNumbered(std::int32_t folder, std::int32_t sub) = 0;
    virtual FFilePtr findNumbered(std::int32_t folder, std::int32_t sub) = 0;
    // A new file of at most `cap` bytes; mounts that cannot write answer none.
    virtual FOutStreamPtr create(const FString& name, std::int32_t cap);
    virtual FString rootPath() const;

protected:
    FFileSet m_files;  // the records an archive knows (directory mounts list the disk instead)
};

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

// Creates every folder on `path` (relative paths start at the mount's root); errors are ignored.
void createDirectories(const FFileArchive& mount, const FString& path);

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

// The file-system service (the file-system slot). Results travel in holders that the caller
// makes (makeAsyncResult), passes, then waits on (FAsyncResult::wait) and reads; every operation
// fills its holder at once on the calling thread, and a holder stays empty on a miss where
// noted. Any thread: the application module, loaders, workers and the main thread.
class FFileSystemService : public FEngineInterface, public FAssetFileSystem {
public:
    explicit FFileSystemService(Publishing publishing = k_publishNow)
        : FEngineInterface(FEngine::k_slotFileSystem, publishing) {}

    FString recordName(const FFile& record) override { return record.m_name; }
    FString numberedName(std::int32_t folder, std::int32_t sub) override { return findNumbered(folder, sub)->m_name; }

    // Mounts the first record matching `pattern` into `holder`; nothing when none matches.
    virtual void mountFirst(const FSharedPtr<FFileArchive>& holder, const FString& pattern) = 0;
    // Mounts the archive file `record` into `holder` and appends it to the mounts.
    virtual void mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record) = 0;
    virtual void unmount(const FFileArchive* archive) = 0;
    virtual void list(FFileSet& into, const FString& pattern) = 0;
    // openNumbered, open and openFile: FAssetFileSystem. Raises "Could not find file <folder>,
    // <sub>" when no mount has the numbered file; of several, the highest priority wins.
    virtual FFilePtr findNumbered(std::int32_t folder, std::int32_t sub) = 0;
    virtual FString md5Hex(const FString& pattern) = 0;
    virtual bool remove(const FFile& record) = 0;
    // The directory mount of a kind from 2 to 8; none for any other kind.
    virtual FSharedPtr<FFileArchive> directory(FDirectoryArchive::Kind kind) = 0;
};

class FFileModule : public FModule {
public:
    // Main thread. Reads the archive key material, makes the directory mounts of the
    // application's folders and publishes the file-system service.
    FFileModule();
    ~FFileModule() override;

    int startGroup() const override { return 13; }

    FFileSystemService& service() { return m_service; }
    FFileMountList& mounts() { return m_mounts; }

private:
    class Service : public FFileSystemService {
    public:
        // Published by the module once the mounts are made (callers on other threads may use
        // the service at once).
        explicit Service(FFileMountList& mounts) : FFileSystemService(k_publishLater), m_mounts(mounts) {}
        void mountFirst(const FSharedPtr<FFileArchive>& holder, const FString& pattern) override;
        void mount(const FSharedPtr<FFileArchive>& holder, const FFilePtr& record) override;
        void unmount(const FFileArchive* archive) override { m_mounts.unmount(archive); }
        void list(FFileSet& into, const FString& pattern) override { m_mounts.list(into, pattern); }
        void openNumbered(const FInStreamPtr& holder, std::int32_t folder, std::int32_t sub) override;
        FFilePtr findNumbered(std::int32_t folder, std::int32_t sub) override;
        void open(const FInStreamPtr& holder, const FString& pattern) override;
        void openFile(const FInStreamPtr& holder, const FFile& record) override;
        FString md5Hex(const FString& pattern) override { return m_mounts.md5Hex(pattern); }
        bool remove(const FFile& record) override { return FFileMountList::remove(record); }
        FSharedPtr<FFileArchive> directory(FDirectoryArchive::Kind kind) override;

    private:
        FFileMountList& m_mounts;
    };

    FFileMountList m_mounts;
    Service m_service{m_mounts};
};
