// A mount of the engine's file system: a folder of the local file system or an archive, with the
// records it knows. Lookups by name never raise (a miss is an empty answer).
#pragma once

#include "Modules/Files/FFile.h"
#include "Utilities/FBase.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FOutStreambuf.h"

#include <cstdint>

using FOutStreamPtr = FSharedPtr<FOutStreambuf>;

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

// Creates every folder on `path` (relative paths start at the mount's root); errors are ignored.
void createDirectories(const FFileArchive& mount, const FString& path);
