/*
 * Loads stage resources by name and shares the cached kinds between their users. A load hashes the
 * name, looks in the cache, and otherwise makes an empty object of the kind and fills it from the
 * attached archive or a plain file. m_owned owns the cached objects while m_paths and m_aliases
 * only point at them, so the three must change together under m_lock. Reading and parsing run
 * without the lock, so load looks in the cache a second time before it enters its result.
 */
#include "Stage/AGResource.h"

#include "Modules/Core/FEngine.h"
#include "Stage/AGMaterial.h"
#include "Stage/AGOwnerThread.h"
#include "Stage/AGSkin.h"
#include "Modules/Files/FFileModule.h"
#include "Utilities/FDebug.h"

#include <algorithm>

namespace {

AGResourceManager::FileReader& fileReader() {
    // Made on the first call, so a reader can be set whatever the order of static initialisation.
    // An empty one means the engine's file system.
    static AGResourceManager::FileReader reader;
    return reader;
}

// The whole file through the engine's file system.
std::optional<std::vector<std::uint8_t>> readThroughFileSystem(const std::string& path) {
    const auto holder = makeAsyncResult<FInStreambuf>();
    {
        // The block ends this use of the service before the wait below.
        const FServiceUse<FFileSystemService> files(FEngine::k_slotFileSystem);
        if (!files) F_RAISE(3, "No file system service");
        files->open(holder, FString::fromUtf8(path));
    }
    FInStreambuf* stream = FAsyncResult::wait(holder);
    if (!stream) return std::nullopt;
    // A negative length counts as 0 and gives an empty file, not a failed one.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(stream->remaining(), 0)));
    const auto got = stream->sgetn(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A read may deliver less than was asked for; cutting to the real count keeps the unread zero
    // bytes from passing as file data.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
    return bytes;
}

// A name cached as one kind is never handed out as another: its reader made another object.
[[noreturn]] void raiseKindError(const std::string& name, ResourceKind cached, ResourceKind asked) {
    F_RAISE(9, "Invalid stage file " << name << ": loaded as kind " << static_cast<int>(cached)
                                     << ", asked for as kind " << static_cast<int>(asked));
}

AGResource* checkKind(AGResource& resource, const std::string& name, ResourceKind kind) {
    if (resource.m_kind != kind) raiseKindError(name, resource.m_kind, kind);
    return &resource;
}

}  // namespace

// Decides ownership in both load and release: true means the manager owns the object, false means
// the caller does. A new kind is uncached until it is listed here.
bool isCachedKind(ResourceKind kind) {
    switch (kind) {
        case ResourceKind::modelAnimation:
        case ResourceKind::skinAnimation:
        case ResourceKind::texture:
        case ResourceKind::light:
            return true;
        default:
            return false;
    }
}

// "a.b/c.d.tga" gives directory "a.b/", file name "c.d.tga", stem "c.d" and extension ".tga". The
// dot is looked for in the file name only, so one in a directory does not count; backslashes do
// not split.
void AGResource::setPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    m_directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    m_fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = m_fileName.rfind('.');
    m_stem = dot == std::string::npos ? m_fileName : m_fileName.substr(0, dot);
    m_extension = dot == std::string::npos ? std::string() : m_fileName.substr(dot);
}

void AGDirectory::load(const std::string& path) {
    // The old archive goes before the new one is opened: a failed load leaves the directory empty,
    // and views handed out by open end here.
    m_file.reset();
    m_entries.clear();
    loadFile(AGResourceManager::openFile(path));
}

void AGDirectory::loadBytes(std::vector<std::uint8_t> bytes, const std::string& name) {
    m_file.reset();
    m_entries.clear();
    loadFile(std::make_unique<AGFile>(std::move(bytes), name));
}

// Works on locals and stores them only after every entry has passed, so an error half way leaves
// no partial table.
void AGDirectory::loadFile(std::unique_ptr<AGFile> file) {
    // 12 is the size of one entry, three u32 fields.
    const std::uint32_t count = file->readCount(12);
    std::vector<Entry> entries(count);
    for (Entry& e : entries) {
        e.key = file->readU32();
        e.offset = file->readU32();
        e.size = file->readU32();
        // Summed in 64 bits: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32 bits and
        // pass the test.
        if (std::uint64_t{e.offset} + e.size > file->size())
            file->raiseFormatError("member at " + std::to_string(e.offset) + " of " + std::to_string(e.size) +
                                   " bytes past the end");
    }
    m_file = std::move(file);
    m_entries = std::move(entries);
}

std::unique_ptr<AGMemBuffer> AGDirectory::open(std::uint32_t key) const {
    if (!m_file) return nullptr;
    // Searches in file order, so the first of two entries with the same key wins.
    for (const Entry& e : m_entries)
        if (e.key == key) return std::make_unique<AGMemBuffer>(m_file->begin() + e.offset, e.size, m_file->name());
    return nullptr;
}

AGResourceManager* AGResourceManager::s_instance = nullptr;

// The manager made last becomes the instance.
AGResourceManager::AGResourceManager() { s_instance = this; }

AGResourceManager::~AGResourceManager() {
    // Done while s_instance is still set, so resources deleted here can still reach the manager
    // through it.
    clear();
    // A manager made later may have taken the place; it must stay.
    if (s_instance == this) s_instance = nullptr;
}

void AGResourceManager::setFileReader(FileReader reader) { fileReader() = std::move(reader); }

std::optional<std::vector<std::uint8_t>> AGResourceManager::readFile(const std::string& path) {
    if (fileReader()) return fileReader()(path);
    return readThroughFileSystem(path);
}

std::unique_ptr<AGFile> AGResourceManager::openFile(const std::string& path) {
    auto bytes = readFile(path);
    // The file input stream's error, as it raises it: no header of its own.
    if (!bytes) raiseError(beginError(F_SOURCE_TAG) << "Could not open file " << path);
    return std::make_unique<AGFile>(std::move(*bytes), path);
}

// Only makes the empty object: kinds that depend on the platform come from the virtual factories,
// the rest are built here. Load sets its path, key and kind.
std::unique_ptr<AGResource> AGResourceManager::create(ResourceKind kind) {
    switch (kind) {
        case ResourceKind::material:
            return createMaterial();
        case ResourceKind::texture:
            return createTexture();
        case ResourceKind::camera:
            return createCamera();
        case ResourceKind::light:
            return createLight();
        case ResourceKind::model:
            return createModel();
        case ResourceKind::textureAnimation:
            return std::make_unique<AGTextureAnim>();
        case ResourceKind::skin:
            return std::make_unique<AGSkin>();
        case ResourceKind::skinAnimation:
            return std::make_unique<AGSkinAnimation>();
        case ResourceKind::modelAnimation:
            return std::make_unique<AGModelAnimation>();
        default:
            F_RAISE(3, "3D resources of kind " << static_cast<int>(kind) << " are not built");
    }
}

AGResource* AGResourceManager::get(const std::string& name, const char* alias, ResourceKind kind) {
    // The alias is tried first and `name` is then not looked at, but a resource of another kind
    // under that alias raises.
    if (alias)
        if (AGResource* found = findByAlias(alias)) return checkKind(*found, alias, kind);
    return load(name, alias, kind);
}

AGResource* AGResourceManager::takeCached(std::unique_lock<FMutexWindows>& lock, std::uint32_t key,
                                          const std::string& name, ResourceKind kind) {
    AGResource* found = findByPathLocked(key);
    if (!found) return nullptr;
    if (found->m_kind != kind) {
        // Copied while the lock is held: once it is let go, another thread may delete the
        // resource.
        const ResourceKind cached = found->m_kind;
        lock.unlock();
        raiseKindError(name, cached, kind);
    }
    // Counted under the same lock as the lookup, so a release on another thread cannot delete the
    // resource in between.
    ++found->m_useCount;
    return found;
}

AGResource* AGResourceManager::load(const std::string& name, const char* alias, ResourceKind kind) {
    // The key comes from the bare name, without the path prefix; the cache and the archive members
    // are both looked up by it.
    const std::uint32_t key = hashAGName(name);
    const AGDirectory* directory = nullptr;
    {
        std::unique_lock<FMutexWindows> lock(m_lock);
        if (AGResource* cached = takeCached(lock, key, name, kind)) return cached;
        // A load on any other thread ignores the archive and reads plain files.
        if (m_directory && m_directoryThread == GetCurrentThreadId()) directory = m_directory;
    }
    // Read and parsed outside the lock (a reader loads what its resource refers to): the other
    // thread's frames do not wait on files.
    std::unique_ptr<AGResource> made = create(kind);
    const std::string path = m_prefix + name;
    {
        // A member of the attached archive, else the plain file.
        std::unique_ptr<AGMemBuffer> buffer = directory ? directory->open(key) : nullptr;
        if (!buffer) buffer = openFile(path);
        // Path and key are in place before Load, so a reader can use them, for example to find
        // files beside its own. If Load raises, `made` deletes the object and the tables have not
        // been touched.
        made->setPath(path);
        made->m_pathKey = key;
        made->Load(*buffer);
        // Set after Load, so a reader cannot rely on m_kind, which starts out as texture.
        made->m_kind = kind;
    }
    if (!isCachedKind(kind)) {
        ++made->m_useCount;
        return made.release();  // the caller's: release deletes it
    }
    // Declared after `made`, so it is destroyed first: a surplus copy is deleted with the lock
    // already free.
    std::unique_lock<FMutexWindows> lock(m_lock);
    // Loaded meanwhile by another thread: that one is shared, and this copy goes.
    if (AGResource* cached = takeCached(lock, key, name, kind)) return cached;
    AGResource* resource = made.get();
    m_paths[key] = resource;
    if (alias) {
        // Kept in the resource so that release can erase the alias entry; 0 stands for no alias.
        resource->m_aliasKey = hashAGName(alias);
        m_aliases[resource->m_aliasKey] = resource;
    }
    m_owned.push_back(std::move(made));
    ++resource->m_useCount;
    return resource;
}

AGResource* AGResourceManager::findByPath(std::uint32_t key) const {
    const std::lock_guard<FMutexWindows> guard(m_lock);
    return findByPathLocked(key);
}

// Takes no lock itself, so the caller must hold m_lock for as long as it relies on the result.
AGResource* AGResourceManager::findByPathLocked(std::uint32_t key) const {
    const auto it = m_paths.find(key);
    return it == m_paths.end() ? nullptr : it->second;
}

AGResource* AGResourceManager::findByAlias(const std::string& alias) const {
    const std::lock_guard<FMutexWindows> guard(m_lock);
    const auto it = m_aliases.find(hashAGName(alias));
    return it == m_aliases.end() ? nullptr : it->second;
}

void AGResourceManager::release(AGResource* resource) {
    if (!resource) return;
    // An uncached resource is its caller's alone: no table holds it.
    if (!isCachedKind(resource->m_kind)) {
        delete resource;
        return;
    }
    // Must stay above the guard: locals are destroyed in reverse order, so the lock is freed
    // before the resource's destructor runs.
    std::unique_ptr<AGResource> last;  // deleted once the lock is let go
    const std::lock_guard<FMutexWindows> guard(m_lock);
    // A resource the cache no longer holds (cleared at shut-down) is gone already.
    if (findByPathLocked(resource->m_pathKey) != resource) return;
    // After two loads of one name the count is 2: the first release stops here with 1, the second
    // goes on to delete.
    if (--resource->m_useCount > 0) return;
    if (resource->m_aliasKey != 0) m_aliases.erase(resource->m_aliasKey);
    m_paths.erase(resource->m_pathKey);
    const auto owned = std::find_if(m_owned.begin(), m_owned.end(),
                                    [&](const std::unique_ptr<AGResource>& r) { return r.get() == resource; });
    if (owned == m_owned.end()) return;
    // Moved out first, so the erase only destroys an empty pointer while the lock is held.
    last = std::move(*owned);
    m_owned.erase(owned);
}

// There is one slot for all threads: a second call replaces the first caller's archive. Null
// detaches it. The archive is not owned and must live until it is detached.
void AGResourceManager::setDirectory(const AGDirectory* directory) {
    const std::lock_guard<FMutexWindows> guard(m_lock);
    m_directory = directory;
    m_directoryThread = directory ? GetCurrentThreadId() : 0;
}

const AGDirectory* AGResourceManager::directory() const {
    const std::lock_guard<FMutexWindows> guard(m_lock);
    return m_directory;
}

void AGResourceManager::releaseOnOwnerThread(AGResource* resource) {
    callStageOnOwnerThread(this, &AGResourceManager::release, resource);
}

// Static, with the manager passed in, so the caller names the one the queued call will run on.
void AGResourceManager::queueRelease(FThreadCallQueue& queue, AGResourceManager* manager, AGResource* resource) {
    appendCall(queue, manager, &AGResourceManager::release, resource);
}

// Ignores the use counts: pointers still held to cached resources are dead afterwards. Uncached
// resources are in no table and stay with their callers.
void AGResourceManager::clear() {
    std::vector<std::unique_ptr<AGResource>> owned;  // deleted once the lock is let go
    const std::lock_guard<FMutexWindows> guard(m_lock);
    m_aliases.clear();
    m_paths.clear();
    // The swap empties m_owned under the lock; as in release, the order of the two locals puts the
    // deletion after the unlock.
    owned.swap(m_owned);
}
