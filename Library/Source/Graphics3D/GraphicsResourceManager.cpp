/*
 * Builds resources by kind, loads them and keeps them in one map by key, with a use count deciding
 * how long each lives. Creation runs in a fixed order: make, key, count one use, load, enter, with
 * a unique_ptr owning the object until enter takes it. Removal by key goes through erase, which
 * unlinks under the lock but releases and deletes after it, since a resource's release can call
 * back into the manager. Replacements wait as pairs, old and new both alive, until
 * settleReplacements.
 */
#include "Graphics3D/GraphicsResourceManager.h"

#include "Graphics3D/Animations.h"
#include "Graphics3D/EffectMaterial.h"
#include "Graphics3D/FTextureDX9.h"
#include "Graphics3D/ParticleEmitter.h"
#include "Graphics3D/ParticleSystem.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/SceneCamera.h"
#include "Graphics3D/SceneNode.h"
#include "Graphics3D/Skeleton.h"

#include <memory>

namespace {

// A load that raises (a malformed record) first lets go of what the resource took so far.
template <class Load>
void loadOrRelease(GraphicsResource& resource, Load&& load) {
    // Uses taken on other resources before the throw would otherwise stay counted. The caller's
    // unique_ptr then deletes the half-loaded object as the exception passes on.
    try {
        load();
    } catch (...) {
        resource.release();
        throw;
    }
}

}  // namespace

GraphicsResourceManager& GraphicsResourceManager::instance() {
    static GraphicsResourceManager manager;
    return manager;
}

GraphicsResourceManager::~GraphicsResourceManager() {
    clear();
    delete m_particleRegistry;
}

// The answer carries no use of its own, so the pointer is good only while some other use keeps the
// resource in the map.
GraphicsResource* GraphicsResourceManager::find(ResourceKey key) {
    FScopedLock lock(m_lock);
    const auto it = m_resources.find(key);
    return it == m_resources.end() ? nullptr : it->second;
}

GraphicsResource* GraphicsResourceManager::create(std::int32_t kind) {
    switch (kind) {
        case k_kindSceneNode:
            return new SceneNode;
        case k_kindSceneLight:
            return new SceneLight;
        case k_kindSceneCamera:
            return new SceneCamera;
        case k_kindEmitter:
            return new FEmitterDX9;
        case k_kindParticleSystem:
            return new ParticleSystem;
        case k_kindSkeleton:
            return new Skeleton;
        case k_kindTransformAnimation:
            return new TransformAnimation;
        case k_kindSkeletalAnimation:
            return new SkeletalAnimation;
        case k_kindVertexColorAnimation:
            return new VertexColorAnimation;
        case k_kindEffectMaterial:
            return new EffectMaterial;
        case k_kindTexture:
            return new FTextureDX9;
        case k_kindTextureAnimation:
            return new TextureAnimation;
        default:
            return nullptr;
    }
}

GraphicsResource* GraphicsResourceManager::enter(GraphicsResource* resource) {
    GraphicsResource* present = nullptr;
    {
        FScopedLock lock(m_lock);
        const auto [it, entered] = m_resources.emplace(resource->m_key, resource);
        if (entered) return resource;
        // A key already present keeps its resource, and the caller gets that one with one more use:
        // a newcomer left outside the map would, released by its key, take a use of the other.
        present = it->second;
        // Raised while the lock is still held, so no other thread can drop the last use and delete
        // the resource before it is returned.
        ++present->m_useCount;
    }
    resource->release();
    delete resource;
    return present;
}

GraphicsResource* GraphicsResourceManager::createByName(const std::string& name, std::int32_t kind, bool shared) {
    std::unique_ptr<GraphicsResource> resource(create(kind));
    if (!resource) return nullptr;
    resource->m_name = m_basePath + name;
    // The key hashes the bare name, without the base path, so getOrCreateShared finds it again.
    // The counter is raised before use, so the first private instance gets low word 1 and 0 stays
    // reserved for shared resources.
    resource->m_key = {shared ? 0 : ++m_uniqueCounter, HashResourceName(name)};
    ++resource->m_useCount;
    loadOrRelease(*resource, [&] { resource->loadFromFile(resource->m_name, false); });
    // This is the unique_ptr's release, which hands ownership to enter; it does not call
    // GraphicsResource::release.
    return enter(resource.release());
}

GraphicsResource* GraphicsResourceManager::adopt(GraphicsResource* resource, const std::string& name, bool shared) {
    if (!resource) return nullptr;
    resource->m_name = name;
    resource->m_key = {shared ? 0 : ++m_uniqueCounter, HashResourceName(name)};
    resource->m_useCount = 1;
    FScopedLock lock(m_lock);
    if (!m_resources.emplace(resource->m_key, resource).second) {
        delete resource;
        return nullptr;
    }
    return resource;
}

GraphicsResource* GraphicsResourceManager::createFromPackage(std::int32_t kind, std::uint32_t id,
                                                             ResourcePackage& package) {
    std::unique_ptr<GraphicsResource> resource(create(kind));
    if (!resource) return nullptr;
    // A package resource gets a private key here: loading block 7 twice from a fresh manager gives
    // {1, 7} and {2, 7}, two separate objects.
    resource->m_key = {++m_uniqueCounter, id};
    ++resource->m_useCount;
    loadOrRelease(*resource, [&] { resource->loadFromPackage(id, package); });
    return enter(resource.release());
}

GraphicsResource* GraphicsResourceManager::createTextureFromPackage(const std::string& name, ResourcePackage& package) {
    std::unique_ptr<GraphicsResource> resource(create(k_kindTexture));
    // The map is not searched first: a name already entered is loaded again, and enter then drops
    // the newcomer in favour of the one present.
    resource->m_key = {0, HashResourceName(name)};
    ++resource->m_useCount;
    loadOrRelease(*resource, [&] { resource->loadFromPackageByName(name, package); });
    return enter(resource.release());
}

GraphicsResource* GraphicsResourceManager::getOrCreateShared(std::int32_t kind, const std::string& name) {
    if (kind < k_kindSceneNode || kind > k_kindEmitter) return nullptr;
    {
        FScopedLock lock(m_lock);
        const auto it = m_resources.find({0, HashResourceName(name)});
        if (it != m_resources.end()) {
            // Lookup and count happen under one lock, so the resource found cannot be erased in
            // between.
            ++it->second->m_useCount;
            return it->second;
        }
    }
    // Loading runs outside the lock, so two threads may both load the same name; enter keeps the
    // first and gives its pointer to both.
    return createByName(name, kind, true);
}

GraphicsResource* GraphicsResourceManager::createUnique(std::int32_t kind, const std::string& name) {
    // Tested before the range check, because the emitter's kind, 11, lies above
    // k_kindTextureAnimation, 10.
    if (kind == k_kindEmitter) return createUniqueEmitter(name);
    if (kind < k_kindSceneNode || kind > k_kindTextureAnimation) return nullptr;
    return createByName(name, kind, false);
}

GraphicsResource* GraphicsResourceManager::createUniqueEmitter(const std::string& name) {
    auto* emitter = static_cast<ParticleEmitter*>(createByName(name, k_kindEmitter, false));
    ParticleSystem* system = nullptr;
    try {
        system = static_cast<ParticleSystem*>(createByName(name, k_kindParticleSystem, false));
    } catch (...) {
        // The emitter is already in the map with one use, so a failed system load has to take it
        // out again.
        release(emitter);
        throw;
    }
    emitter->m_companionSystem = system;
    // Only the index is kept: the emitter takes a group of the frame's registry when it spawns.
    if (m_particleRegistry) emitter->m_registryIndex = m_particleRegistry->registerSystem(system);
    return emitter;
}

GraphicsResource* GraphicsResourceManager::replace(ResourceKey oldKey, bool shared, std::int32_t kind,
                                                   const std::string& name) {
    GraphicsResource* old = find(oldKey);
    GraphicsResource* resource = shared ? getOrCreateShared(kind, name) : createUnique(kind, name);
    if (old && resource) {
        // The old resource keeps its use and its place in the map until settleReplacements, so
        // whoever still points at it can go on using it.
        resource->m_previous = old;
        m_replacements.emplace_back(old, resource);
    }
    return resource;
}

void GraphicsResourceManager::settleReplacements(std::vector<GraphicsResource*>* removed) {
    // All pairs are committed and all uses dropped before the first deletion, so no commit in this
    // loop meets an object that the loop below has deleted.
    for (auto& [old, resource] : m_replacements) {
        resource->commit();
        old->commit();
        --old->m_useCount;
    }
    if (removed) removed->clear();
    while (!m_replacements.empty()) {
        GraphicsResource* old = m_replacements.back().first;
        GraphicsResource* resource = m_replacements.back().second;
        m_replacements.pop_back();
        if (old->m_useCount < 1) {
            // Cleared before the deletion, so the new resource is not left pointing at freed
            // memory.
            if (resource->m_previous == old) resource->m_previous = nullptr;
            // The object is deleted on the next step, so a caller may compare these pointers but
            // must not follow them.
            if (removed) removed->push_back(old);
            // The use was already taken in the first loop; release would take a second one.
            destroyIfUnused(old->m_key);
        }
    }
}

void GraphicsResourceManager::erase(ResourceKey key, bool onlyUnused, bool dropUse) {
    GraphicsResource* erased = nullptr;
    {
        FScopedLock lock(m_lock);
        const auto it = m_resources.find(key);
        if (it == m_resources.end()) return;
        GraphicsResource* resource = it->second;
        // Read once, under the lock, so the decision rests on a single value. On release a count
        // of 2 becomes 1 and the resource stays; a count of 1 becomes 0 and it goes.
        const std::int32_t uses = dropUse ? --resource->m_useCount : resource->m_useCount.load();
        if (uses <= 0 || !onlyUnused) {
            erased = resource;
            m_resources.erase(it);
        }
    }
    if (erased) {
        // Done after the lock is dropped: a material's release, for example, comes back into erase
        // for each of its textures.
        erased->release();
        delete erased;
    }
}

void GraphicsResourceManager::destroyIfUnused(ResourceKey key) { erase(key, true, false); }

void GraphicsResourceManager::release(ResourceKey key) { erase(key, true, true); }

// Deletes each entry whatever its use count and without calling release, since held resources that
// are in the map get their own turn. Entries are unlinked one at a time so that no destructor runs
// under the lock.
void GraphicsResourceManager::clear() {
    m_replacements.clear();
    for (;;) {
        GraphicsResource* resource = nullptr;
        {
            FScopedLock lock(m_lock);
            if (m_resources.empty()) break;
            resource = m_resources.begin()->second;
            m_resources.erase(m_resources.begin());
        }
        delete resource;
    }
}

std::size_t GraphicsResourceManager::size() {
    FScopedLock lock(m_lock);
    return m_resources.size();
}
