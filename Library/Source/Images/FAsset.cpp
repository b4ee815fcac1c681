#include "Images/FAsset.h"

#include "Utilities/FDebug.h"
#include "Utilities/FServiceSlots.h"

FAsset::FAsset() : m_sourceStream(makeAsyncResult<FInStreambuf>()) {}

FAsset::~FAsset() = default;

void FAsset::setSource(const FInStreamPtr& source) {
    FScopedLock guard(m_lock);
    m_sourceStream = source;
    setLoadState(k_stateOpened);
    m_ready = false;
    if (!m_deferLoad && !m_loadWhileUsed) load();
}

void FAsset::load() {
    if (m_ready) return;
    FScopedLock guard(m_lock);
    if (loadState() == k_stateLoaded) {
        m_ready = true;
        return;
    }
    if (m_rewindPending) {
        if (FInStreambuf* stream = FAsyncResult::wait(m_sourceStream)) stream->pubseekpos(0);
        m_rewindPending = false;
    }
    const LoadState before = loadState();
    setLoadState(k_stateLoaded);
    try {
        decode();
    } catch (...) {
        setLoadState(before);
        m_rewindPending = true;
        throw;
    }
    if (!m_keepSource) m_sourceStream.release();
    m_ready = true;
    m_deferLoad = false;
}

void FAsset::ensureLoaded() {
    if (!m_ready) load();
}

void FAsset::resolveLoader() {}

void FAsset::decode() {
    if (!loader()) resolveLoader();
    FAssetLoaderInterface* assetLoader = loader();
    if (!assetLoader) return;
    if (!FAsyncResult::wait(m_sourceStream)) F_RAISE(15, "Could not find file " << m_fileName);
    if (!m_ready) assetLoader->decode(*this);
}

void FAsset::releaseData(bool) {}

namespace {

FAssetFileSystem& fileSystem() {
    auto* files = findService<FAssetFileSystem>(FServiceSlots::k_slotFileSystem);
    if (!files) F_RAISE(3, "No file system service");
    return *files;
}

}  // namespace

void FAsset::loadFromFile(const FString& name) {
    const auto result = makeAsyncResult<FInStreambuf>();
    fileSystem().open(result, name);
    {
        FScopedLock guard(m_lock);
        m_fileName = name;
    }
    setSource(result);
}

void FAsset::loadFromEntry(const FFilePtr& entry) {
    const auto result = makeAsyncResult<FInStreambuf>();
    FString name;
    if (entry) {
        FAssetFileSystem& files = fileSystem();
        files.openFile(result, *entry);
        name = files.recordName(*entry);
    }
    {
        FScopedLock guard(m_lock);
        m_fileName = name;
    }
    setSource(result);
}

bool FAsset::isLoaded() {
    if (m_ready) return true;
    if (!m_lock.tryLock()) return false;
    const bool loaded = loadState() == k_stateLoaded;
    m_lock.unlock();
    return loaded;
}
