// The 3D stage engine's resources: the base of every loadable 3D object, the ".dir" archive and
// the resource manager that loads, caches and releases resources by their hashAGName key.
//
// ".dir" (little-endian): u32 count n, n entries {u32 hashAGName of the member's path, u32 offset
// from the start of the file, u32 size}, then the members' bytes anywhere in the file.
//
// Threads: the application thread builds figures and views through the manager while the
// drawing thread gives resources back (and loads a few) in its frames: the manager's tables and
// use counts are kept under one lock, and files are read and parsed outside it.
#pragma once

#include "Stage/AGMemBuffer.h"
#include "Utilities/FSyncWindows.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FThreadCallQueue;

enum class ResourceKind : std::uint32_t {
    modelAnimation = 1,
    skinAnimation = 2,
    material = 3,
    texture = 4,
    camera = 6,
    light = 7,
    model = 8,
    skin = 9,
    textureAnimation = 10,
};

// Kinds shared through the cache (one object per name, counted uses); the others are fresh
// objects that belong to their caller.
bool isCachedKind(ResourceKind kind);

class AGResource {
public:
    virtual ~AGResource() = default;
    // Reads the resource's format.
    virtual void Load(AGMemBuffer& buffer) = 0;

    // Splits a path into file name, stem, extension (dot included) and directory ("/" included).
    void setPath(const std::string& path);

    ResourceKind m_kind = ResourceKind::texture;
    std::string m_fileName;
    std::string m_stem;
    std::string m_extension;
    std::string m_directory;
    std::int32_t m_useCount = 0;
    std::uint32_t m_pathKey = 0;
    std::uint32_t m_aliasKey = 0;
};

// An opened ".dir" archive: the whole file in memory and its entries.
class AGDirectory {
public:
    struct Entry {
        std::uint32_t key = 0;
        std::uint32_t offset = 0;
        std::uint32_t size = 0;
    };

    // Reads the archive (openFile: a missing file raises): frees what was held before. Raises
    // the format error for a table or a member that does not fit the file.
    void load(const std::string& path);
    // Reads an archive already in memory.
    void loadBytes(std::vector<std::uint8_t> bytes, const std::string& name);
    // A view of the first member whose key matches; null when none does. Valid while the
    // archive lives.
    std::unique_ptr<AGMemBuffer> open(std::uint32_t key) const;

    const std::vector<Entry>& entries() const { return m_entries; }

private:
    void loadFile(std::unique_ptr<AGFile> file);

    std::unique_ptr<AGFile> m_file;
    std::vector<Entry> m_entries;
};

class AGResourceManager {
public:
    // Reads a whole file; nullopt when it cannot be opened.
    using FileReader = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& path)>;

    AGResourceManager();
    virtual ~AGResourceManager();
    AGResourceManager(const AGResourceManager&) = delete;
    AGResourceManager& operator=(const AGResourceManager&) = delete;

    // The process-wide manager (made and deleted by the 3D engine's start-up and shut-down).
    static AGResourceManager* instance() { return s_instance; }

    // Factories of the kinds the platform form makes. Meshes are never loaded by name: a
    // model's reader fills the empty one made here from its own file.
    virtual std::unique_ptr<AGResource> createMaterial() = 0;
    virtual std::unique_ptr<AGResource> createTexture() = 0;
    virtual std::unique_ptr<AGResource> createCamera() = 0;
    virtual std::unique_ptr<AGResource> createLight() = 0;
    virtual std::unique_ptr<AGResource> createModel() = 0;
    virtual std::unique_ptr<AGResource> createMesh() = 0;

    // Any thread (as the rest of the manager's operations unless stated). The resource under
    // `alias` when one is cached there, else load.
    AGResource* get(const std::string& name, const char* alias, ResourceKind kind);
    // Loads a resource (or takes the cached one) and counts one use. Reads the member of the
    // directory attached by the calling thread under the name's key, else the file prefix + name
    // (openFile: a missing file raises), and raises the format error when the name is cached as
    // another kind. Two threads loading one cached name at once share the first one entered.
    AGResource* load(const std::string& name, const char* alias, ResourceKind kind);
    // The cached resource, no use counted: it lives while its user holds a use.
    AGResource* findByPath(std::uint32_t key) const;
    AGResource* findByAlias(const std::string& alias) const;
    // Gives back one use: uncached kinds are deleted at once, cached ones with their last use.
    void release(AGResource* resource);
    // Deletes every cached resource.
    void clear();
    // Any thread: release on the drawing thread (AGOwnerThread.h).
    void releaseOnOwnerThread(AGResource* resource);
    // Any thread: queues the release without the thread test.
    static void queueRelease(FThreadCallQueue& queue, AGResourceManager* manager, AGResource* resource);

    void setPathPrefix(const std::string& prefix) { m_prefix = prefix; }
    const std::string& pathPrefix() const { return m_prefix; }
    // The archive read from instead of plain files while set (not owned), by the loads of the
    // thread that set it: a batch of loads of its own.
    void setDirectory(const AGDirectory* directory);
    const AGDirectory* directory() const;

    // How whole files are read: through the engine's file system (so files may sit in zip
    // archives) unless replaced.
    static void setFileReader(FileReader reader);
    static std::optional<std::vector<std::uint8_t>> readFile(const std::string& path);
    // The whole file in a buffer that owns it; a file that cannot be opened raises the file
    // stream's own error, "Could not open file " and the path.
    static std::unique_ptr<AGFile> openFile(const std::string& path);

private:
    std::unique_ptr<AGResource> create(ResourceKind kind);
    // With m_lock held: the cached resource under the key, its use counted; null when none.
    // Raises (after letting the lock go) when it was cached as another kind.
    AGResource* takeCached(std::unique_lock<FMutexWindows>& lock, std::uint32_t key, const std::string& name,
                           ResourceKind kind);
    AGResource* findByPathLocked(std::uint32_t key) const;

    static AGResourceManager* s_instance;
    // The tables, the use counts of cached resources and the attached directory. Re-entrant: a
    // resource deleted under it gives back what it holds.
    mutable FMutexWindows m_lock;
    std::map<std::uint32_t, AGResource*> m_paths;
    std::map<std::uint32_t, AGResource*> m_aliases;
    std::vector<std::unique_ptr<AGResource>> m_owned;  // cached resources
    std::string m_prefix;
    const AGDirectory* m_directory = nullptr;
    DWORD m_directoryThread = 0;  // the thread whose loads read m_directory
};
