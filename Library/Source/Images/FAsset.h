// FAsset: the base of every loadable resource (images, videos and the other asset kinds). An
// asset gets its bytes as a source stream (the asynchronous result of an open through the file
// system), hands them to the loader service of its kind, and keeps a load state:
//
//   3  built, nothing known yet
//   1  a source stream is attached
//   4  loaded: the decode has run (set before it runs)
//
// Assets load from any thread. The load state, the ready flag, the source and the rewind flag
// change only under the asset's lock (its own, beside the scene object's), which is re-entrant: a
// source that arrives may load at once while the caller holds the lock.
#pragma once

#include "Utilities/FGraphSceneObjectBase.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FMemory.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"
#include "Utilities/FSyncWindows.h"

#include <atomic>
#include <cstdint>

class FAsset;
class FFile;  // a listed file of the file system (Modules/FFileModule.h)
using FFilePtr = FSharedPtr<FFile>;

// What an asset needs of the loader service of its kind; the loader services (Modules/
// FAssetLoader.h) implement it. Any thread.
class FAssetLoaderInterface {
public:
    virtual ~FAssetLoaderInterface() = default;
    // Decodes the asset's source stream into the asset. Under the asset's lock, with a source,
    // only while the asset is not ready.
    virtual void decode(FAsset& asset) = 0;
};

// What an asset needs of the file system; the file-system service (Modules/FFileModule.h)
// implements it and is found in its slot. Results travel in holders made by the caller. Any
// thread.
class FAssetFileSystem {
public:
    virtual ~FAssetFileSystem() = default;
    // Raises "Could not find file <folder>, <sub>" when no mount has the numbered file.
    virtual void openNumbered(const FInStreamPtr& holder, std::int32_t folder, std::int32_t sub) = 0;
    // The holder stays empty when nothing matches.
    virtual void open(const FInStreamPtr& holder, const FString& pattern) = 0;
    virtual void openFile(const FInStreamPtr& holder, const FFile& record) = 0;
    // The name of a listed file (lower case, with its extension).
    virtual FString recordName(const FFile& record) = 0;
};

class FAsset : public FGraphSceneObjectBase, public FHeapObject {
public:
    enum LoadState : std::int32_t {
        k_stateClosed = 0,    // the file is known, not opened
        k_stateOpened = 1,    // a source stream is attached
        k_stateInMemory = 2,  // the file's bytes are in memory
        k_stateReleased = 3,  // nothing known, or the decoded data was released
        k_stateLoaded = 4,
    };

    // Any thread.
    FAsset();
    ~FAsset() override;

    // Attaches a source stream result (state 1) and, unless a load flag defers it, loads at once
    // on the calling thread. Any thread.
    virtual void setSource(const FInStreamPtr& source);
    // Loads and decodes now, on the calling thread, unless the asset is loaded already. A decode
    // that fails leaves the asset unloaded with its source kept (read again from its start by
    // the next load), and the error propagates. Any thread.
    virtual void load();
    // `load` unless the ready flag is set. Any thread.
    virtual void ensureLoaded();
    // Chooses the loader when the asset's kind picks it by the file's extension; nothing here.
    virtual void resolveLoader();
    // The default decode: chooses a loader when none is set (without one nothing is decoded),
    // then hands the asset to its loader unless it is ready. A source without a stream raises the
    // missing-file error. Under the asset's lock.
    virtual void decode();
    // Frees the decoded data; nothing here. Under the asset's lock.
    virtual void releaseData(bool full);

    // Opens the named file through the file system and attaches it as the source (a name that
    // matches nothing attaches an empty result, which the decode reports). Any thread.
    void loadFromFile(const FString& name);
    // The same for a listed file.
    void loadFromEntry(const FFilePtr& entry);

    // True when loaded; false without waiting while another thread holds the asset's lock.
    // Any thread.
    bool isLoaded();
    LoadState loadState() const { return m_state.load(); }

    // The loader service of the asset's kind, or null. Any thread.
    FAssetLoaderInterface* loader() const { return m_loader.load(); }
    void setLoader(FAssetLoaderInterface* loader) { m_loader = loader; }

    // The source stream result: a handle on an asynchronous result, empty once a decode released
    // it. Read by the loader's decode, under the asset's lock.
    const FInStreamPtr& sourceStream() const { return m_sourceStream; }

    // The name of the asset's file when it was loaded by name or from a listed file.
    const FString& fileName() const { return m_fileName; }

    FMutexWindows& assetLock() const { return m_lock; }

    // Load flags. Set before a source is attached.
    bool m_deferLoad = false;      // no load when the source arrives; cleared by the first load
    bool m_loadWhileUsed = false;  // never load when the source arrives
    bool m_keepSource = false;     // keep the source after the decode (streamed kinds)

protected:
    // Under the asset's lock.
    void setLoadState(LoadState state) { m_state = state; }

private:
    mutable FMutexWindows m_lock;
    std::atomic<LoadState> m_state{k_stateReleased};
    std::atomic<bool> m_ready{false};
    bool m_rewindPending = false;
    FInStreamPtr m_sourceStream;
    std::atomic<FAssetLoaderInterface*> m_loader{nullptr};
    FString m_fileName;
};

using FAssetRef = FSharedPtr<FAsset>;
