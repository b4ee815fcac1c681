// GraphicsResource: the base of every loadable object of the 3D back end (nodes, lights, cameras,
// skeletons, animations, materials, textures, emitters, particle systems), keyed by name or
// package block and counted by use (GraphicsResourceManager).
#pragma once

#include "Graphics3D/FileStream.h"

#include <atomic>
#include <compare>
#include <cstdint>
#include <string>

class ResourcePackage;

// Low word 0 for a shared resource, else a per-manager counter; high word the name key or the
// package block id. Ordered by high word, then low word.
struct ResourceKey {
    std::uint32_t low = 0;
    std::uint32_t high = 0;

    friend bool operator==(const ResourceKey&, const ResourceKey&) = default;
    friend std::strong_ordering operator<=>(const ResourceKey& a, const ResourceKey& b) {
        if (auto c = a.high <=> b.high; c != 0) return c;
        return a.low <=> b.low;
    }
};

// The load states of the kinds that load in steps.
enum ResourceLoadState : std::int32_t {
    k_loadIdle = 0,
    k_loadLoading = 1,
    k_loadRead = 2,  // the data is in; dependent resources (textures) may not be ready yet
    k_loadReady = 3,
    k_loadFailed = 4,
};

class GraphicsResource : public ReadCompletionListener {
public:
    ~GraphicsResource() override = default;

    void onReadDone(std::uint32_t, std::uint32_t) override {}
    virtual void commit() {}
    virtual bool isReady() { return true; }
    // Loads the block whose id is the name key of `name`.
    virtual void loadFromPackageByName(const std::string&, ResourcePackage&) {}
    virtual void loadFromPackage(std::uint32_t, ResourcePackage&) {}
    // `name` is the full path; a malformed file raises its format error.
    virtual void loadFromFile(const std::string& name, bool asynchronous) = 0;
    // Lets go of what the resource holds of other resources, before it is deleted.
    virtual void release() = 0;

    ResourceKey m_key;
    std::atomic<std::int32_t> m_useCount{0};
    GraphicsResource* m_previous = nullptr;  // the resource this one replaces
    std::string m_name;
};
