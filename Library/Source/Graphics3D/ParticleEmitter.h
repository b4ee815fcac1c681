// Particle emitters (resource kind 11): a scene node that spawns billboard particles from its
// position by its particle system, moves and ages them every frame, writes them as quads into a
// dynamic vertex buffer and draws them with the effect's particle techniques. Live particles sit
// in a group of the frame's ParticleRegistry. The thread that draws 3D content (loads: the thread
// that loads the resources).
//
// Record (little-endian): 16 f32 emitter matrix, u32 bone name key, u32 parent name key, 3 f32
// position, 3 f32 and i32 (ignored), the particle core record (ParticleSystem.h) at byte 100,
// u32 materials, each {i32 (ignored), zero-terminated name}. The package form is the same; its
// materials are found by name key in the package.
#pragma once

#include "Graphics3D/ParticleSystem.h"
#include "Graphics3D/SceneNode.h"

#include <cstdint>
#include <memory>
#include <vector>

class Particle {
public:
    virtual ~Particle() = default;

    std::uint32_t m_age = 0;  // frames
    AGVector3 m_position{};
    AGVector3 m_velocity{};
    ParticleSystem::Rgba m_colour{1, 1, 1, 0};
    float m_size = 1.0f;
};

// The live particles of every emitter of a frame, by group index. The registry outlives the
// emitters registered with it.
class ParticleRegistry {
public:
    struct Group {
        ParticleSystem* system = nullptr;
        std::vector<std::unique_ptr<Particle>> particles;
        IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    };

    virtual ~ParticleRegistry();
    // The group takes the particles over.
    virtual void addParticles(FEffectPool3DDX9& frame, std::vector<std::unique_ptr<Particle>>& particles,
                              std::uint16_t index);
    virtual std::uint16_t registerSystem(ParticleSystem* system);
    // Empties a group whose emitter is gone (the indices of the others stay).
    void forgetGroup(std::uint16_t index);

    Group* group(std::uint16_t index) { return index < m_groups.size() ? &m_groups[index] : nullptr; }
    IDirect3DVertexBuffer9* groupVertexBuffer(std::uint16_t index) {
        return index < m_groups.size() ? m_groups[index].vertexBuffer : nullptr;
    }
    // Takes over the buffer (released with the group); an unknown index does nothing.
    void setGroupVertexBuffer(std::uint16_t index, IDirect3DVertexBuffer9* buffer);

private:
    std::vector<Group> m_groups;
};

class ParticleEmitter : public SceneNodeBase {
public:
    static constexpr std::uint32_t k_recordHeader = 100;

    ParticleEmitter();
    ~ParticleEmitter() override;

    // Always synchronous.
    void loadFromFile(const std::string& name, bool asynchronous) override;
    void loadFromPackage(std::uint32_t id, ResourcePackage& package) override;
    void release() override;

    // New particles for this frame when the controller's frame is inside the spawn window.
    void spawn(FrameRenderer3D& frame) override;
    // Takes a group of the registry (letting go of one in another registry) unless it has one.
    void registerWith(ParticleRegistry& registry);
    // A random direction in the emitter's frame (two draws of the standard generator).
    AGVector3 randomDirection() const;

    void applyColours(VertexColorAnimation&, std::vector<std::vector<std::uint32_t>>*) override {}
    void writeBaseColours(FrameRenderer3D&) override {}
    void fillBaseColours(std::vector<std::vector<std::uint32_t>>&) override {}

    std::uint32_t m_spawnCount = 0;
    std::unique_ptr<ParticleSystem> m_particleSystem;
    AGMatrix m_emitterMatrix;
    std::uint16_t m_registryIndex = 0;
    ParticleRegistry* m_registry = nullptr;  // the registry that gave the index
    // The private particle system made with a private emitter (GraphicsResourceManager::createUnique);
    // one use, given back when the emitter is released.
    ParticleSystem* m_companionSystem = nullptr;
    AGVector3 m_position{};

    // The record (either form; with a package its materials are found there).
    void read(ResourceCursor& cursor, ResourcePackage* package);
};

class FEmitterDX9 : public ParticleEmitter {
public:
    static constexpr std::uint32_t k_verticesPerParticle = 6;
    static constexpr std::uint32_t k_capacity = 1000;

    ~FEmitterDX9() override;

    void update(FrameRenderer3D& frame) override;
    void prepare(FrameRenderer3D& frame) override;
    void draw(FrameRenderer3D& frame) override;

    // 16 without textures, 24 with one, 32 with both.
    static std::uint32_t vertexSizeFor(bool base, bool opacity);
    // Lets go of particles beyond the buffer's room.
    static constexpr std::uint32_t capacity() { return k_capacity; }

    IDirect3DVertexDeclaration9* m_vertexDeclaration = nullptr;
    std::int32_t m_baseTextured = 0;
    std::int32_t m_opacityTextured = 0;
    std::uint32_t m_vertexSize = 16;
    std::uint32_t m_bufferBytes = 0;

private:
    void readTextureFlags(FrameRenderer3D& frame);
};
