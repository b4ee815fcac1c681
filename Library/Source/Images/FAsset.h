// FAsset: the base of every loadable resource (images, fonts, sounds, music, videos, raw data,
// button skins). An asset knows its file by a 16-bit file id and a language index, gets its bytes
// as a source stream through the file system, hands them to the loader service of its kind and
// keeps a load state:
//
//   3  built, nothing known yet; or decoded data released with the loader known and source kept
//   0  the file is known by id and language, not opened
//   1  a source stream is attached
//   2  the file's bytes are in memory (preload)
//   4  loaded: the decode has run (set before it runs)
//
// Users count their uses: an asset loads when it is first used and may give back its decoded
// data when the last use ends, as its load flags and unload policy say. A hold defers unloads.
//
// Assets load from any thread. The load state, the ready flag, the source and the rewind flag
// change only under the asset's lock (its own, beside the scene object's), which is re-entrant: a
// source that arrives may load at once while the caller holds the lock. The counts are
// interlocked and taken without the lock.
#pragma once

#include "Utilities/FGraphSceneObjectBase.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FMemory.h"
#include "Utilities/FServiceSlots.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"
#include "Utilities/FSyncWindows.h"

#include <atomic>
#include <cstdint>

class FAsset;
class FSoundAsset;  // the sound kind (Audio/FSoundAsset.h), a layer above this one
class ScreenObjectTable;  // the screen module's loaded-object table (Graph/FScreenObjectTable.h)
class FFile;  // a listed file of the file system (Modules/Files/FFileModule.h)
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

// What an asset needs of the file system; the file-system service (Modules/Files/FFileModule.h)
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
    // The name (with its extension) of the numbered file; raises as openNumbered.
    virtual FString numberedName(std::int32_t folder, std::int32_t sub) = 0;
};

// The asset messages of the remote debug link; its service (Modules/Core/FDebugLinkModule.h)
// implements them. Any thread.
class FAssetDebugLink {
public:
    virtual ~FAssetDebugLink() = default;
    virtual void assetNew(const void* asset) = 0;
    virtual void assetName(const void* asset) = 0;
    virtual void assetType(const void* asset) = 0;
    virtual void assetState(const void* asset, int state) = 0;
    virtual void assetDelete(const void* asset) = 0;
};

class FAsset : public FGraphSceneObjectBase, public FHeapObject {
public:
    enum LoadState : std::int32_t {
        k_stateClosed = 0,  // the file is known, not opened
        k_stateOpened = 1,  // a source stream is attached
        k_stateInMemory = 2,  // the file's bytes are in memory
        k_stateReleased = 3,  // nothing known, or the decoded data was released
        k_stateLoaded = 4,
    };
    // Unload policies (the last option byte of a screen-file record).
    enum UnloadPolicy : std::int32_t {
        k_policyDefault = 0,  // a partial unload gives back what the load flags allow
        k_policyKeep = 1,  // the decoded data stays when the last use ends
        k_policyRelease = 2,  // everything is released when the last use ends
    };
    // Load flags: bits of a screen-file record's option flags.
    enum LoadFlag : std::uint8_t {
        k_flagDeferLoad = 1,
        k_flagLoadWhileUsed = 2,
        k_flagKeepSource = 4,
        k_flagPreload = 8,
    };

    // Any thread. State 3, language -1, no file id, no loader, an empty source result.
    FAsset();
    ~FAsset() override;

    // Attaches a source stream result (state 1) and, unless a load flag defers it, loads at once
    // on the calling thread (with preload: reads the bytes into memory only). Any thread.
    virtual void setSource(const FInStreamPtr& source);
    // Loads and decodes now, on the calling thread, unless the asset is loaded already; in state
    // 0 the file of (file id, language) is opened first. A decode that fails leaves the asset
    // unloaded with its source kept (read again from its start by the next load), and the error
    // propagates. Any thread.
    virtual void load();
    // `load` unless the ready flag is set. Any thread.
    virtual void ensureLoaded();
    // While the asset is held, marks the unload pending; otherwise unloadNow. Any thread.
    virtual void unload(bool full);
    virtual void requestUnload(bool full);
    // Owners: objects that refer to the asset; no effect on loading. Any thread.
    virtual void addOwner();
    virtual void removeOwner();
    // Users: the first use loads; the end of the last use asks for a partial unload. Any thread.
    virtual void beginUse();
    virtual void endUse();
    // While held, unloads wait; the last unhold performs a pending one when nobody uses the
    // asset. Any thread.
    virtual void hold();
    virtual void unhold();
    // Pauses asked for by the users of the asset (interlocked). Any thread.
    virtual void addPause();
    virtual void removePause();
    // After a screen file has been read: kinds that refer to other objects of the table by id
    // look them up; nothing here. The screen module's thread.
    virtual void resolveReferences(const ScreenObjectTable& table);
    // The asset as a sound, for objects below the sound's layer that hold a screen file's sounds
    // by id; null for every other kind.
    virtual FSoundAsset* asSound() { return nullptr; }
    // Chooses the loader when the asset's kind picks it by the file's extension; nothing here.
    virtual void resolveLoader();
    // Reads the kind's own part of a screen-file record; nothing here.
    virtual void readRecordData(FInStreambuf& in);
    // The default decode: chooses a loader when none is set (without one nothing is decoded),
    // opens the file when the source has no stream, then hands the asset to its loader unless
    // it is ready. Under the asset's lock.
    virtual void decode();
    // Frees the decoded data; nothing here. Under the asset's lock.
    virtual void releaseData(bool full);

    // Reads the common part of a screen-file record (file id, name, options), sets state 0 and
    // reads the kind's part (readRecordData). A name without its zero byte within 128 bytes
    // raises "Invalid screen file (1)"; a record cut short raises the stream's error.
    void readRecordHeader(FInStreambuf& in);
    // The language of the asset's file; a new one unloads what is loaded and, unless a load flag
    // defers it, loads again at once. Nothing when the language is unchanged. Any thread.
    void setLanguage(std::int32_t language);
    // Makes the asset one of a known file: keeps the source after decoding, no preload, state 0,
    // then language 0.
    void setFileId(std::int16_t id);

    // Opens the named file through the file system and attaches it as the source (a name that
    // matches nothing attaches an empty result, which the decode reports). Any thread.
    void loadFromFile(const FString& name);
    // The same for a listed file.
    void loadFromEntry(const FFilePtr& entry);

    // True when loaded; false without waiting while another thread holds the asset's lock.
    // Any thread.
    bool isLoaded();
    LoadState loadState() const { return m_state.load(); }
    bool isReady() const { return m_ready.load(); }

    // The loader service of the asset's kind, or null. Any thread.
    FAssetLoaderInterface* loader() const { return m_loader.load(); }
    // A loader published in an engine slot is used only while the slot still holds it: a decode
    // that races the loader module's end decodes on a whole loader or not at all. Any thread.
    void setLoader(FAssetLoaderInterface* loader);
    // The loader published in `slot` (none when the slot is empty). Any thread.
    void setLoaderFromSlot(FServiceSlots::Slot slot);

    // The source stream result: a handle on an asynchronous result, empty once a decode released
    // it. Read by the loader's decode, under the asset's lock.
    const FInStreamPtr& sourceStream() const { return m_sourceStream; }

    // The name of the asset's file: given when loaded by name or from a listed file, asked of
    // the file system for a numbered file. Any thread.
    FString fileName() const;

    std::int16_t fileId() const { return m_fileId; }
    std::int32_t language() const { return m_language.load(); }
    std::int32_t unloadPolicy() const { return m_unloadPolicy; }
    std::int32_t ownerCount() const { return m_ownerCount.load(); }
    std::int32_t useCount() const { return m_useCount.load(); }
    std::int32_t holdCount() const { return m_holdCount.load(); }
    std::int32_t pauseCount() const;

    FMutexWindows& assetLock() const { return m_lock; }

    // Reads a screen-file record name (bytes up to a zero byte, at most 128 with it) and drops
    // it; a name without its end raises "Invalid screen file (1)", tagged with the caller's
    // source file and line when given (the screen module's own records), else with this file's.
    static void skipRecordName(FInStreambuf& in);
    static void skipRecordName(FInStreambuf& in, const char* sourceFile, int line);
    // Reads the rest of `stream` into a block of the engine heap; answers the block and its size.
    // Raises the stream's error when it ends early.
    static FSharedPtr<void> readRemaining(FInStreambuf& stream, std::int64_t& size);

    // Load flags. Set before a source is attached.
    bool m_deferLoad = false;  // no load when the source arrives; cleared by the first load
    bool m_loadWhileUsed = false;  // never load when the source arrives; load on use
    bool m_keepSource = false;  // keep the source after the decode (streamed kinds)
    bool m_preload = false;  // read the whole file into memory when the source arrives
    std::int32_t m_unloadPolicy = k_policyDefault;

protected:
    // Releases the decoded data, and the source, as `full`, the unload policy and the load flags
    // say. Any thread.
    virtual void unloadNow(bool full);
    // Under the asset's lock; reported to the debug link.
    void setLoadState(LoadState state);
    // The remote debug link, held while the result lives; empty when there is none.
    static FServiceUse<FAssetDebugLink> debugLink();

private:
    // Unless a load flag defers it: preloadBytes with preload, else load. Under the lock.
    void loadUnlessDeferred();
    // Opens the file of (file id, language) through the file system and attaches it.
    void openNumberedFile();
    // State 0: opens the file; state 1: reads the source into memory (state 2). Under the lock.
    void preloadBytes();

    mutable FMutexWindows m_lock;
    std::atomic<std::int32_t> m_ownerCount{0};
    std::atomic<std::int32_t> m_useCount{0};
    std::atomic<std::int32_t> m_holdCount{0};
    std::atomic<bool> m_unloadPending{false};
    std::int16_t m_fileId = 0;
    std::atomic<LoadState> m_state{k_stateReleased};
    std::atomic<bool> m_ready{false};
    std::atomic<std::int32_t> m_language{-1};
    bool m_rewindPending = false;
    FInStreamPtr m_sourceStream;
    std::atomic<FAssetLoaderInterface*> m_loader{nullptr};
    std::atomic<int> m_loaderSlot{-1};  // the slot the loader is published in, or -1
    FString m_fileName;
};

using FAssetRef = FSharedPtr<FAsset>;
