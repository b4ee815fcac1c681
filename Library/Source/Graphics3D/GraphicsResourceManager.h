// GraphicsResourceManager: the process's one table of live 3D back-end resources by key. Use
// counts are the ownership: creation through the manager gives 1, release takes 1, and a resource
// at 0 or below is erased, released and deleted. The map is guarded by one lock (any thread); the
// replacements and the unique counter belong to the thread that draws 3D content.
#pragma once

#include "Graphics3D/GraphicsResource.h"

#include "Utilities/FSyncWindows.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ParticleRegistry;
class ResourcePackage;

enum ResourceKind : std::int32_t {
    k_kindSceneNode = 1,
    k_kindSceneLight = 2,
    k_kindSceneCamera = 3,
    k_kindSkeleton = 4,
    k_kindTransformAnimation = 5,
    k_kindSkeletalAnimation = 6,
    k_kindVertexColorAnimation = 7,
    k_kindEffectMaterial = 8,
    k_kindTexture = 9,
    k_kindTextureAnimation = 10,
    k_kindEmitter = 11,
    k_kindParticleSystem = 12,
};

class GraphicsResourceManager {
public:
    static GraphicsResourceManager& instance();
    GraphicsResourceManager() = default;
    virtual ~GraphicsResourceManager();
    GraphicsResourceManager(const GraphicsResourceManager&) = delete;
    GraphicsResourceManager& operator=(const GraphicsResourceManager&) = delete;

    GraphicsResource* find(ResourceKey key);
    // A new, unloaded resource of the kind, or null for a kind that is not one.
    GraphicsResource* create(std::int32_t kind);
    // Created, keyed (shared: low word 0; else the next unique number) by the name key of `name`,
    // loaded synchronously from base path + name, and entered. A malformed file raises its format
    // error and enters nothing.
    GraphicsResource* createByName(const std::string& name, std::int32_t kind, bool shared);
    GraphicsResource* createFromPackage(std::int32_t kind, std::uint32_t id, ResourcePackage& package);
    // Keyed (0, name key); a texture of that key already entered is answered with one more use.
    GraphicsResource* createTextureFromPackage(const std::string& name, ResourcePackage& package);
    // The shared resource of that name, its use count raised, or a new one (kinds 1 to 11).
    GraphicsResource* getOrCreateShared(std::int32_t kind, const std::string& name);
    // A private instance (kinds 1 to 11). An emitter (kind 11) comes with a private particle
    // system (kind 12) of the same name, which the emitter holds and lets go of; the system is
    // registered with the particle registry, when the manager has one, and the emitter keeps the
    // index it gives.
    GraphicsResource* createUnique(std::int32_t kind, const std::string& name);
    // A resource made in code (not loaded) entered under the name key, shared (low word 0) or as
    // a private instance, with one use; a shared key already present keeps its resource and the
    // newcomer is deleted (null is answered).
    GraphicsResource* adopt(GraphicsResource* resource, const std::string& name, bool shared);
    // A new resource for `name` that replaces the one at `oldKey` once settled.
    GraphicsResource* replace(ResourceKey oldKey, bool shared, std::int32_t kind, const std::string& name);
    // Commits every replacement and drops one use of each replaced resource; those no longer used
    // are appended to `removed` (when given) and deleted.
    void settleReplacements(std::vector<GraphicsResource*>* removed);
    // Registers a replacement made elsewhere (a private texture taking a slot).
    void addReplacement(GraphicsResource* oldResource, GraphicsResource* newResource) {
        m_replacements.emplace_back(oldResource, newResource);
    }
    void destroyIfUnused(ResourceKey key);
    void release(ResourceKey key);
    void release(GraphicsResource* resource) {
        if (resource) release(resource->m_key);
    }
    void clear();

    std::size_t size();

    std::map<ResourceKey, GraphicsResource*> m_resources;
    std::string m_basePath;
    std::uint32_t m_uniqueCounter = 0;
    // Owned; none until one is given. A render list's clear deletes it.
    ParticleRegistry* m_particleRegistry = nullptr;
    std::vector<std::pair<GraphicsResource*, GraphicsResource*>> m_replacements;

private:
    GraphicsResource* enter(GraphicsResource* resource);
    GraphicsResource* createUniqueEmitter(const std::string& name);
    void erase(ResourceKey key, bool onlyUnused, bool dropUse);

    FMutexWindows m_lock;
};
