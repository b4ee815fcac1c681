// The records of the engine's file system: one file a mount knows (FFile), and the sets of records
// that listings answer.
//
// Names are engine strings and keep full Unicode.
#pragma once

#include "Utilities/FMemory.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <functional>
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
