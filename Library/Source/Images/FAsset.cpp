/*
 * Moves an asset between file, stream, memory and decoded data, with the load state choosing the
 * step. A source enters through setSource, which may run load or preloadBytes before it returns,
 * so callers further up must look at the state again afterwards. load calls the virtual decode,
 * which passes the asset to its loader, and unloadNow steps the state back as the flags and policy
 * say. The ready flag is a shortcut read without the lock; when it is clear, the state under the
 * lock decides.
 */
#include "Images/FAsset.h"

#include "Utilities/FDebug.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Utilities/FServiceSlots.h"

#include <algorithm>

namespace {

// The file system, held for one call.
struct FileSystemUse : FServiceUse<FAssetFileSystem> {
    // Raising here lets callers use get() unchecked. In a one-line call the temporary lives to the
    // end of the full expression, so the service is held throughout.
    FileSystemUse() : FServiceUse(FServiceSlots::k_slotFileSystem) {
        if (!get()) F_RAISE(3, "No file system service");
    }
};

// Longest record name, its zero byte included.
constexpr int k_maximumNameBytes = 128;

}  // namespace

FServiceUse<FAssetDebugLink> FAsset::debugLink() {
    return FServiceUse<FAssetDebugLink>(FServiceSlots::k_slotDebugLink);
}

FAsset::FAsset() : m_sourceStream(makeAsyncResult<FInStreambuf>()) {
    if (auto link = debugLink()) link->assetNew(this);
}

FAsset::~FAsset() {
    if (auto link = debugLink()) link->assetDelete(this);
}

void FAsset::setLoadState(LoadState state) {
    m_state = state;
    if (auto link = debugLink()) link->assetState(this, state);
}

// Attaching a source restarts the cycle even when the handle is unchanged: the state and ready
// flag are reset first, because the load below acts on them.
void FAsset::setSource(const FInStreamPtr& source) {
    FScopedLock guard(m_lock);
    if (!(source == m_sourceStream)) m_sourceStream = source;
    setLoadState(k_stateOpened);
    m_ready = false;
    loadUnlessDeferred();
}

void FAsset::loadUnlessDeferred() {
    if (m_deferLoad || m_loadWhileUsed) return;
    if (m_preload) {
        preloadBytes();
    } else {
        load();
    }
}

// The loader is chosen before setSource, since that call can decode at once. On return the state
// may therefore be opened, in memory or already loaded.
void FAsset::openNumberedFile() {
    if (!loader()) resolveLoader();
    const auto result = makeAsyncResult<FInStreambuf>();
    FileSystemUse().get()->openNumbered(result, m_fileId, m_language.load());
    setSource(result);
}

FSharedPtr<void> FAsset::readRemaining(FInStreambuf& stream, std::int64_t& size) {
    size = std::max<std::int64_t>(stream.remaining(), 0);
    const auto bytes = static_cast<std::size_t>(size);
    // An empty stream still gets a one-byte block, so the result is non-null with size 0.
    void* block = FHeapRegistry::allocate(bytes ? bytes : 1);
    if (!block) throw std::bad_alloc();
    // The block gets its owner before reading starts, so an error raised in the loop frees it.
    FSharedPtr<void> owner =
        FSharedPtr<void>::fromHolder(FSharedPtrHolder::create(block, &FSharedDeleters::freeBuffer));
    if (!owner) throw std::bad_alloc();
    std::int64_t totalRead = 0;
    char* target = static_cast<char*>(block);
    // sgetn may deliver fewer bytes than asked, so reading goes on until the size is reached; a
    // read that gives nothing before then raises.
    while (totalRead < size) {
        const std::streamsize got = stream.sgetn(target + totalRead, size - totalRead);
        if (got <= 0) F_RAISE(9, "totalRead (" << totalRead << ") == toRead (" << size << ")");
        totalRead += got;
    }
    return owner;
}

void FAsset::preloadBytes() {
    FScopedLock guard(m_lock);
    if (loadState() == k_stateClosed) {
        m_ready = false;
        openNumberedFile();
    }
    // Opening the file above may have run this method through setSource already; the state is then
    // in memory and the bytes must not be read twice.
    if (loadState() != k_stateOpened) return;
    setLoadState(k_stateInMemory);
    m_ready = false;
    m_deferLoad = false;
    FInStreambuf* stream = FAsyncResult::wait(m_sourceStream);
    if (!stream) F_RAISE(15, "Could not find file " << m_fileId << ", " << m_language.load());
    std::int64_t size = 0;
    const FSharedPtr<void> bytes = readRemaining(*stream, size);
    // The memory stream replaces the file stream. It is given the owner along with the raw pointer
    // because the local handle ends with this method.
    m_sourceStream = FInStreamPtr::wrap(new FMemoryStreambuf(bytes.get(), static_cast<std::size_t>(size), bytes));
}

void FAsset::load() {
    if (m_ready) return;
    FScopedLock guard(m_lock);
    // Reached with the ready flag clear when another thread finished first, when a partial unload
    // kept the data, or when a decode in progress calls back, as FImage::decode does through
    // setPivot.
    if (loadState() == k_stateLoaded) {
        m_ready = true;
        return;
    }
    if (loadState() == k_stateClosed) openNumberedFile();
    // An earlier decode has moved the stream's read position, so a kept source goes back to its
    // start before it is read again.
    if (m_rewindPending) {
        if (FInStreambuf* stream = FAsyncResult::wait(m_sourceStream)) stream->pubseekpos(0);
        m_rewindPending = false;
    }
    if (m_preload && loadState() == k_stateOpened) preloadBytes();
    // openNumberedFile can complete a whole nested load through setSource, in which case nothing
    // is left to decode.
    if (loadState() != k_stateLoaded) {
        const LoadState before = loadState();
        // Set before decoding so that a nested load on this thread returns at once instead of
        // decoding again.
        setLoadState(k_stateLoaded);
        try {
            decode();
        } catch (...) {
            setLoadState(before);
            m_rewindPending = true;
            throw;
        }
        // A preloaded source stays because a partial unload returns to it; otherwise, without the
        // keep flag, the next load after an unload opens the file anew.
        if (!m_preload && !m_keepSource) m_sourceStream.release();
        m_ready = true;
    }
    m_deferLoad = false;
}

void FAsset::ensureLoaded() {
    if (!m_ready) load();
}

void FAsset::unload(bool full) {
    if (m_holdCount.load() > 0) {
        m_unloadPending = true;
        return;
    }
    unloadNow(full);
}

void FAsset::unloadNow(bool full) {
    // Cleared even when the policy keeps the data: the next load finds the loaded state and only
    // sets the flag again.
    m_ready = false;
    if (!full && m_unloadPolicy == k_policyKeep) return;
    // After this branch the asset knows just its id and language, so the next load opens the file
    // again.
    if (full || m_unloadPolicy == k_policyRelease) {
        FScopedLock guard(m_lock);
        if (loadState() != k_stateClosed) {
            if (loadState() == k_stateLoaded || m_keepSource) releaseData(full);
            setLoadState(k_stateClosed);
            m_sourceStream.release();
        }
        return;
    }
    // With neither flag set, a partial unload leaves the decoded data in place.
    if (!m_loadWhileUsed && !m_preload) return;
    FScopedLock guard(m_lock);
    if (loadState() == k_stateLoaded) {
        releaseData(false);
        setLoadState(m_preload ? k_stateInMemory : loader() ? k_stateReleased : k_stateOpened);
        // Without a source there is nothing to decode again. For example, load-while-used alone
        // had its source released by load, so it ends closed and the next use reopens the file.
        if (!FAsyncResult::wait(m_sourceStream)) setLoadState(k_stateClosed);
    }
    if (FAsyncResult::wait(m_sourceStream)) {
        if (m_loadWhileUsed && loader()) {
            m_sourceStream.release();
            setLoadState(k_stateClosed);
        } else {
            // A preloaded asset usually ends here: its bytes stay in memory and the next load
            // rewinds them.
            m_rewindPending = true;
        }
    }
}

void FAsset::requestUnload(bool full) { unload(full); }

void FAsset::addOwner() { ++m_ownerCount; }

void FAsset::removeOwner() { --m_ownerCount; }

void FAsset::beginUse() {
    // Counted before loading, so an unhold on another thread sees the use and leaves the data
    // alone.
    ++m_useCount;
    ensureLoaded();
}

void FAsset::endUse() {
    if (--m_useCount < 1) requestUnload(false);
}

void FAsset::hold() { ++m_holdCount; }

void FAsset::unhold() {
    // The exchange lets one thread alone claim the pending unload, and runs only when the hold
    // count reaches zero. The flag does not record `full`, so the deferred unload is a partial
    // one. If the asset is still in use the request is dropped, as endUse makes its own.
    if (--m_holdCount != 0 || !m_unloadPending.exchange(false)) return;
    if (m_useCount.load() < 1) requestUnload(false);
}

void FAsset::addPause() { std::atomic_ref<std::int32_t>(m_pauseCount).fetch_add(1); }

void FAsset::removePause() { std::atomic_ref<std::int32_t>(m_pauseCount).fetch_sub(1); }

std::int32_t FAsset::pauseCount() const {
    // The atomic reference needs a non-const object; the cast serves a plain read.
    return std::atomic_ref<std::int32_t>(const_cast<std::int32_t&>(m_pauseCount)).load();
}

void FAsset::resolveReferences(const ScreenObjectTable&) {}

void FAsset::resolveLoader() {}

void FAsset::readRecordData(FInStreambuf&) {}

void FAsset::setLoader(FAssetLoaderInterface* loader) {
    const auto* published = dynamic_cast<FEngineInterface*>(loader);
    // The slot is stored before the loader, and decode reads them in the opposite order, so a
    // thread that sees the new loader does not pair it with the slot from before. A null or
    // unpublished loader gives -1.
    m_loaderSlot = published && published->isPublished() ? published->slot() : -1;
    m_loader = loader;
}

void FAsset::setLoaderFromSlot(FServiceSlots::Slot slot) {
    const FServiceUse<FAssetLoaderInterface> use(slot);
    setLoader(use.get());
}

void FAsset::decode() {
    if (!loader()) resolveLoader();
    FAssetLoaderInterface* assetLoader = loader();
    // Returning normally lets load mark the asset loaded, though it holds no data.
    if (!assetLoader) return;
    if (!FAsyncResult::wait(m_sourceStream) && m_fileId != 0) openNumberedFile();
    if (!FAsyncResult::wait(m_sourceStream)) F_RAISE(15, "Could not find file " << m_fileName);
    // Opening the file above can load and decode through setSource; this stops a second decode.
    if (m_ready) return;
    const int slot = m_loaderSlot.load();
    if (slot < 0) {
        assetLoader->decode(*this);
        return;
    }
    // A published loader decodes only while its module still publishes it; one that has gone
    // decodes nothing, as no loader does.
    const FServiceUse<FAssetLoaderInterface> use(static_cast<FServiceSlots::Slot>(slot));
    // The slot may hold a different service by now, so the pointer must match the one chosen
    // earlier.
    if (use.get() == assetLoader) assetLoader->decode(*this);
}

void FAsset::releaseData(bool) {}

void FAsset::skipRecordName(FInStreambuf& in) { skipRecordName(in, F_SOURCE_TAG); }

void FAsset::skipRecordName(FInStreambuf& in, const char* sourceFile, int line) {
    for (int count = 1;; ++count) {
        if (in.readU8() == 0) return;
        // The check follows the read: 127 characters and a zero byte pass, while a 128th byte that
        // is not zero raises.
        if (count == k_maximumNameBytes) raiseError(beginError(sourceFile, line) << "Invalid screen file (1)");
    }
}

void FAsset::readRecordHeader(FInStreambuf& in) {
    m_fileId = in.readS16();
    skipRecordName(in);
    if (auto link = debugLink()) link->assetName(this);
    const std::int16_t options = in.readS16();
    // Each option takes four bytes, and the last one decides the flags and policy. Flags of 10,
    // for instance, give load-while-used (2) and preload (8). A count of zero or less leaves the
    // fields as they were.
    for (std::int16_t i = 0; i < options; ++i) {
        in.readS16();
        const std::uint8_t flags = in.readU8();
        m_deferLoad = (flags & k_flagDeferLoad) != 0;
        m_loadWhileUsed = (flags & k_flagLoadWhileUsed) != 0;
        m_keepSource = (flags & k_flagKeepSource) != 0;
        m_preload = (flags & k_flagPreload) != 0;
        m_unloadPolicy = in.readU8();
    }
    {
        FScopedLock guard(m_lock);
        setLoadState(k_stateClosed);
    }
    readRecordData(in);
}

void FAsset::setLanguage(std::int32_t language) {
    if (language == m_language.load()) return;
    FScopedLock guard(m_lock);
    // The loaded data belongs to the old language's file, so a full unload is asked for before the
    // language changes; a load from the closed state then opens the new file.
    if (loadState() != k_stateClosed) unload(true);
    m_ready = false;
    m_language = language;
    loadUnlessDeferred();
}

void FAsset::setFileId(std::int16_t id) {
    m_fileId = id;
    m_keepSource = true;
    m_preload = false;
    {
        FScopedLock guard(m_lock);
        setLoadState(k_stateClosed);
    }
    // A new asset has language -1, so this counts as a change and loads unless deferred. If the
    // language is 0 already, the call returns and the file waits for the next load.
    setLanguage(0);
}

void FAsset::loadFromFile(const FString& name) {
    const auto result = makeAsyncResult<FInStreambuf>();
    FileSystemUse().get()->open(result, name);
    {
        FScopedLock guard(m_lock);
        // Stored before setSource, whose immediate decode may need the name for its error message.
        m_fileName = name;
    }
    setSource(result);
}

void FAsset::loadFromEntry(const FFilePtr& entry) {
    const auto result = makeAsyncResult<FInStreambuf>();
    FString name;
    // A null entry attaches an empty result under an empty name.
    if (entry) {
        const FileSystemUse files;
        files->openFile(result, *entry);
        name = files->recordName(*entry);
    }
    {
        FScopedLock guard(m_lock);
        m_fileName = name;
    }
    setSource(result);
}

FString FAsset::fileName() const {
    {
        FScopedLock guard(m_lock);
        if (!m_fileName.empty() || m_fileId == 0) return m_fileName;
    }
    // The file system is asked after the lock is released.
    return FileSystemUse().get()->numberedName(m_fileId, m_language.load());
}

bool FAsset::isLoaded() {
    if (m_ready) return true;
    if (!m_lock.tryLock()) return false;
    // The loaded state is set before decoding starts, so it can be trusted only under the lock.
    const bool loaded = loadState() == k_stateLoaded;
    m_lock.unlock();
    return loaded;
}
