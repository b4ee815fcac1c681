// The file-system service that the file module publishes in the engine's file-system slot.
#pragma once

#include "Images/FAsset.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Files/FDirectoryArchive.h"

#include <cstdint>

// Moves the object of `result` into the caller's result holder `into`: the two holders exchange
// their objects, so every sharer of `into` sees the result. Nothing when either is null. The
// thread that produced the result.
template <class T>
void moveResult(const FSharedPtr<T>& into, const FSharedPtr<T>& result) {
    FSharedPtrHolder::swapObjects(into.holder(), result.holder());
}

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
