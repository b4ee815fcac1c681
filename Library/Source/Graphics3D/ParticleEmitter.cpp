/*
 * Keeps live particles grouped by emitter in a registry, and takes an emitter from its record
 * through spawning, moving and drawing. update calls spawn, which takes a group from the frame's
 * registry, then ages the particles and writes them as quads into the group's vertex buffer; draw
 * issues one quad per particle from that buffer. prepare has to run before vertices can be
 * written, since it picks the vertex layout and hands the buffer to the registry. A group index
 * has meaning only in the registry that gave it, so update and draw compare registries first.
 */
#include "Graphics3D/ParticleEmitter.h"

#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/GraphicsResourceManager.h"
#include "Graphics3D/MaterialBase.h"
#include "Graphics3D/ResourcePackage.h"
#include "Graphics3D/SceneCamera.h"
#include "Graphics3D/StreamManager.h"

#include "Utilities/FDebug.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdlib>
#include <cstring>

// ---- the registry

ParticleRegistry::~ParticleRegistry() {
    for (std::size_t i = 0; i < m_groups.size(); ++i) forgetGroup(static_cast<std::uint16_t>(i));
}

void ParticleRegistry::addParticles(FEffectPool3DDX9&, std::vector<std::unique_ptr<Particle>>& particles,
                                    std::uint16_t index) {
    Group* g = group(index);
    if (!g) return;
    for (auto& p : particles) g->particles.push_back(std::move(p));
    particles.clear();
}

// The index is the group's position, and entries are never erased, so it stays valid for the
// registry's life. Adding a group can move the others in memory: fetch a Group pointer again after
// this call.
std::uint16_t ParticleRegistry::registerSystem(ParticleSystem* system) {
    m_groups.emplace_back();
    m_groups.back().system = system;
    return static_cast<std::uint16_t>(m_groups.size() - 1);
}

void ParticleRegistry::forgetGroup(std::uint16_t index) {
    Group* g = group(index);
    if (!g) return;
    g->system = nullptr;
    g->particles.clear();
    setGroupVertexBuffer(index, nullptr);
}

void ParticleRegistry::setGroupVertexBuffer(std::uint16_t index, IDirect3DVertexBuffer9* buffer) {
    Group* g = group(index);
    if (!g) {
        // The caller has given up its reference by now, so a buffer with no group to hold it has
        // to be released here or it would leak.
        if (buffer) buffer->Release();
        return;
    }
    if (g->vertexBuffer && g->vertexBuffer != buffer) g->vertexBuffer->Release();
    g->vertexBuffer = buffer;
}

// ---- the emitter

ParticleEmitter::ParticleEmitter() : m_particleSystem(std::make_unique<ParticleSystem>()) {}

// The registry keeps a raw pointer to m_particleSystem, so the group is dropped here, while that
// system still exists; members are destroyed after this body.
ParticleEmitter::~ParticleEmitter() {
    if (m_registry) m_registry->forgetGroup(m_registryIndex);
}

void ParticleEmitter::read(ResourceCursor& c, ResourcePackage* package) {
    for (auto& row : m_emitterMatrix.m)
        for (float& v : row) v = c.readF32();
    m_boneKey = std::uint64_t{c.readU32()} << 32;
    m_parentKey = std::uint64_t{c.readU32()} << 32;
    m_position = {c.readF32(), c.readF32(), c.readF32()};
    // Matrix 64, two keys 8, position 12 and these 16 bytes make 100, the offset at which the core
    // record starts.
    c.skip(16);
    m_particleSystem->readCore(c);
    const std::uint32_t count = c.readCount(5);
    auto& manager = GraphicsResourceManager::instance();
    for (std::uint32_t i = 0; i < count; ++i) {
        c.readI32();
        const std::string name = c.readString();
        GraphicsResource* material =
            package ? manager.createFromPackage(k_kindEffectMaterial, HashResourceName(name), *package)
                    : manager.createUnique(k_kindEffectMaterial, name);
        m_materials.push_back(static_cast<MaterialBase*>(material));
    }
    m_centre = m_position;
    m_renderKind = 0;
    m_loadState = k_loadReady;
}

// The load state goes from loading to ready, which read sets at its end, or to failed. An
// exception from read marks the emitter failed and is then passed on.
void ParticleEmitter::loadFromFile(const std::string& name, bool) {
    m_loadState = k_loadLoading;
    const StreamHolder stream = readWholeFile(name);
    if (!stream) {
        m_loadState = k_loadFailed;
        return;
    }
    try {
        read(stream->values(), nullptr);
    } catch (...) {
        m_loadState = k_loadFailed;
        throw;
    }
    setFlag(k_nodeRecordFlag);
}

void ParticleEmitter::loadFromPackage(std::uint32_t id, ResourcePackage& package) {
    m_loadState = k_loadLoading;
    auto block = package.findBlock(id);
    if (!block) {
        m_loadState = k_loadFailed;
        return;
    }
    read(*block, &package);
}

void ParticleEmitter::release() {
    SceneNodeBase::release();
    if (m_particleSystem) m_particleSystem->release();
    GraphicsResourceManager::instance().release(std::exchange(m_companionSystem, nullptr));
}

// Turns two angles into a direction: theta is the tilt away from matrix row 1, phi the turn around
// it. A draw has 100 steps, so theta stops just short of m_offAxis + m_offASpread. With m_offAxis
// 0.5 and m_offASpread 0.1, a draw of 75 gives 0.4 + 0.15 = 0.55.
AGVector3 ParticleEmitter::randomDirection() const {
    const ParticleSystem& p = *m_particleSystem;
    const float theta =
        (p.m_offAxis - p.m_offASpread) + static_cast<float>(std::rand() % 100) * 0.01f * 2.0f * p.m_offASpread;
    const float phi = p.m_offPlane + static_cast<float>(std::rand() % 100) * 0.01f * p.m_offPSpread;
    const auto& m = m_emitterMatrix.m;
    const float a = std::cos(theta), b = std::cos(phi) * std::sin(theta), c = std::sin(phi) * std::sin(theta);
    return {a * m[1][0] + b * m[0][0] - c * m[2][0], a * m[1][1] + b * m[0][1] - c * m[2][1],
            a * m[1][2] + b * m[0][2] - c * m[2][2]};
}

// Changing registries drops the live particles and the vertex buffer of the old group.
void ParticleEmitter::registerWith(ParticleRegistry& registry) {
    if (m_registry == &registry) return;
    if (m_registry) m_registry->forgetGroup(m_registryIndex);
    m_registry = &registry;
    m_registryIndex = registry.registerSystem(m_particleSystem.get());
}

void ParticleEmitter::spawn(FrameRenderer3D& frame) {
    FEffectPool3DDX9& state = frame.state();
    ParticleRegistry* registry = state.m_particleRegistry;
    if (!state.m_currentCamera || !registry || !m_particleSystem) return;
    registerWith(*registry);
    ValueController* controller = m_overrideController;
    if (!controller) {
        controller = &m_transformController;
        if (m_transformAnimation) controller->advance(state.m_elapsed);
    }
    const float f = controller->currentFrame();
    if (m_transformAnimation) {
        m_emitterMatrix = m_transformAnimation->worldAt(f);
        m_position = {m_emitterMatrix.m[3][0], m_emitterMatrix.m[3][1], m_emitterMatrix.m[3][2]};
    }
    ParticleSystem& p = *m_particleSystem;
    // The window includes its start and excludes its end: 10 to 20 spawns at 19.5 but not at 20.
    // Written as a negated test, it also turns away a NaN frame.
    if (!(p.m_spawnStart <= f && f < p.m_spawnEnd)) return;
    ++m_spawnCount;
    // The group never holds more than the vertex buffer has room for.
    const ParticleRegistry::Group* group = registry->group(m_registryIndex);
    const std::size_t live = group ? group->particles.size() : 0;
    // The test comes before the subtraction because both are unsigned and would wrap. With 998
    // live particles and an amount of 5, room is 2 and two are born.
    const std::size_t room = live < FEmitterDX9::k_capacity ? FEmitterDX9::k_capacity - live : 0;
    const std::size_t amount = std::min<std::size_t>(p.m_spawnAmount, room);
    std::vector<std::unique_ptr<Particle>> born;
    born.reserve(amount);
    for (std::size_t i = 0; i < amount; ++i) {
        auto particle = std::make_unique<Particle>();
        particle->m_position = m_position;
        particle->m_velocity = randomDirection();
        particle->m_colour = p.m_colourCurve[0].value;
        particle->m_size = p.m_sizeCurve[0].value;
        born.push_back(std::move(particle));
    }
    registry->addParticles(state, born, m_registryIndex);
    // Wraps the count into 1..period: a period of 3 counts 1, 2, 3, and then 4 becomes 1. A period
    // of 0 lets it run on.
    if (p.m_spawnPeriod > 0 && m_spawnCount > p.m_spawnPeriod) m_spawnCount -= p.m_spawnPeriod;
}

// ---- Direct3D 9

namespace {

constexpr DWORD k_fvfColour = 0x42;  // position, diffuse
constexpr DWORD k_fvfTwoTextures = 0x142;

// Packs red, green, blue, alpha floats as 0xAARRGGBB, cutting fractions and holding each channel
// within 0..255: {1, 0.5, 0, 1} gives 0xFFFF7F00.
std::uint32_t pack(const ParticleSystem::Rgba& c) {
    auto channel = [](float v) {
        const float x = std::trunc(255.0f * v);
        return static_cast<std::uint32_t>(x < 0.0f ? 0.0f : x > 255.0f ? 255.0f : x);
    };
    return channel(c[3]) << 24 | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
}

void switchParticleTexturesOff(FEffectPool3DDX9& state) {
    if (ID3DXEffect* effect = state.effect()) {
        effect->SetBool(state.parameter(EffectHandles::k_bBaseTex), FALSE);
        effect->SetBool(state.parameter(EffectHandles::k_bOpacTex), FALSE);
    }
}

}  // namespace

FEmitterDX9::~FEmitterDX9() {
    if (m_vertexDeclaration) m_vertexDeclaration->Release();
}

std::uint32_t FEmitterDX9::vertexSizeFor(bool base, bool opacity) {
    if (base && opacity) return 32;
    if (base || opacity) return 24;
    return 16;
}

// Finds out which textures the first material brings by letting them apply themselves and reading
// the switches back from the effect. Clearing the switches first keeps out flags left by earlier
// draws.
void FEmitterDX9::readTextureFlags(FrameRenderer3D& frame) {
    FEffectPool3DDX9& state = frame.state();
    switchParticleTexturesOff(state);
    MaterialBase* material = m_materials.empty() ? nullptr : m_materials[0];
    if (material) {
        material->createTextures(state);
        material->applyTextures(state);
    }
    BOOL base = FALSE, opacity = FALSE;
    if (ID3DXEffect* effect = state.effect()) {
        effect->GetBool(state.parameter(EffectHandles::k_bBaseTex), &base);
        effect->GetBool(state.parameter(EffectHandles::k_bOpacTex), &opacity);
    }
    m_baseTextured = base ? 1 : 0;
    m_opacityTextured = opacity ? 1 : 0;
}

// Fixes the vertex layout from the textures present now and builds the declaration and buffer to
// match. All three have to change together, as update writes and draw reads by m_vertexSize.
void FEmitterDX9::prepare(FrameRenderer3D& frame) {
    m_baseTextured = m_opacityTextured = 0;
    readTextureFlags(frame);
    m_vertexSize = vertexSizeFor(m_baseTextured, m_opacityTextured);
    IDirect3DDevice9* device = frame.device();
    std::vector<D3DVERTEXELEMENT9> elements = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0}};
    if (m_vertexSize >= 24)
        elements.push_back({0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0});
    if (m_vertexSize == 32)
        elements.push_back({0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1});
    elements.push_back(D3DDECL_END());
    if (m_vertexDeclaration) m_vertexDeclaration->Release();
    m_vertexDeclaration = nullptr;
    if (device) device->CreateVertexDeclaration(elements.data(), &m_vertexDeclaration);
    m_bufferBytes = k_verticesPerParticle * k_capacity * m_vertexSize;
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (!device || FAILED(device->CreateVertexBuffer(m_bufferBytes, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                                     m_vertexSize == 32 ? k_fvfTwoTextures : k_fvfColour,
                                                     D3DPOOL_MANAGED, &buffer, nullptr)))
        raiseError(beginError(F_SOURCE_TAG) << "Couldn't allocate particles' vertex buffer!");
    // The buffer belongs to the emitter's group of the frame's registry.
    if (ParticleRegistry* registry = frame.state().m_particleRegistry) {
        // Registering comes first: before it, m_registryIndex may still be 0, which could be
        // another emitter's group.
        registerWith(*registry);
        registry->setGroupVertexBuffer(m_registryIndex, buffer);
    } else {
        buffer->Release();
    }
    setFlag(k_nodePrepared);
    clearFlag(k_nodeQueued);
}

// Runs one frame: spawn first, so that new particles take their first step in the same frame.
// Particles age even when the buffer is missing or cannot be locked; just the vertex writing is
// left out.
void FEmitterDX9::update(FrameRenderer3D& frame) {
    spawn(frame);
    FEffectPool3DDX9& state = frame.state();
    ParticleRegistry* registry = state.m_particleRegistry;
    ParticleRegistry::Group* group = registry && registry == m_registry ? registry->group(m_registryIndex) : nullptr;
    if (!group) return;
    ParticleSystem& p = *m_particleSystem;
    // Half-length axes, because the corners below lie at -1 and +1: a size of 2 gives a quad 2
    // units wide. This pair lies in the XZ plane and serves flat systems; otherwise the first two
    // view matrix columns, the camera's right and up directions, turn the quad to the camera.
    AGVector3 right{0.0f, 0.0f, 0.5f}, up{0.5f, 0.0f, 0.0f};
    if (!p.m_flat && state.m_currentCamera) {
        const auto& v = state.m_currentCamera->m_view.m;
        right = {0.5f * v[0][0], 0.5f * v[1][0], 0.5f * v[2][0]};
        up = {0.5f * v[0][1], 0.5f * v[1][1], 0.5f * v[2][1]};
    }
    readTextureFlags(frame);
    ++p.m_frameCounter;
    // Vertices keep the layout the buffer was made for, whatever the material says now.
    std::uint8_t* out = nullptr;
    if (group->vertexBuffer) {
        void* data = nullptr;
        if (SUCCEEDED(group->vertexBuffer->Lock(0, m_bufferBytes, &data, 0))) out = static_cast<std::uint8_t*>(data);
    }
    std::uint32_t written = 0;
    auto& particles = group->particles;
    for (auto it = particles.begin(); it != particles.end();) {
        Particle& q = **it;
        // Age grows before the test, so a life span of 3 gives steps at ages 1, 2 and 3, and the
        // particle goes at 4. x therefore ends at 1, the last point of the curves.
        ++q.m_age;
        if (q.m_age > p.m_lifeSpan) {
            it = particles.erase(it);
            continue;
        }
        const float x = static_cast<float>(q.m_age) * p.m_lifeReciprocal;
        const float s = p.speedAt(x);
        AGVector3 d{q.m_velocity.x * s, q.m_velocity.y * s, q.m_velocity.z * s};
        // With wind, the step times the friction becomes the new velocity, so speed and wind carry
        // over from frame to frame. Velocity 1, speed 2, wind 0.5 and friction 0.2 move the
        // particle by 2.5 and leave 0.5. Without wind the velocity stays as born and friction
        // plays no part.
        if (p.m_windFx) {
            d = {d.x + p.m_wind.x, d.y + p.m_wind.y, d.z + p.m_wind.z};
            q.m_velocity = {d.x * p.m_friction, d.y * p.m_friction, d.z * p.m_friction};
        }
        q.m_position = {q.m_position.x + d.x, q.m_position.y + d.y, q.m_position.z + d.z};
        q.m_colour = p.colourAt(x);
        q.m_size = p.sizeAt(x);
        if (out && written < k_capacity) {
            const std::uint32_t colour = pack(q.m_colour);
            const AGVector3 r{right.x * q.m_size, right.y * q.m_size, right.z * q.m_size};
            const AGVector3 u{up.x * q.m_size, up.y * q.m_size, up.z * q.m_size};
            const AGVector3& c = q.m_position;
            // Each row holds the sign along right, the sign along up, then u and v, with v running
            // downwards. The two triangles share the diagonal from (-1, -1) to (1, 1).
            const float corners[6][5] = {{-1, -1, 0, 1}, {-1, 1, 0, 0},  {1, 1, 1, 0},
                                         {1, -1, 1, 1},  {-1, -1, 0, 1}, {1, 1, 1, 0}};
            for (const auto& k : corners) {
                // k is a reference into corners, so the pointer difference is the corner number.
                // Particle 2, corner 3 at 24 bytes starts at (2 * 6 + 3) * 24 = 360.
                std::uint8_t* vtx = out + (written * k_verticesPerParticle + (&k - corners)) * m_vertexSize;
                const float pos[3] = {c.x + k[0] * r.x + k[1] * u.x, c.y + k[0] * r.y + k[1] * u.y,
                                      c.z + k[0] * r.z + k[1] * u.z};
                std::memcpy(vtx, pos, 12);
                std::memcpy(vtx + 12, &colour, 4);
                const float uv[2] = {k[2], k[3]};
                if (m_vertexSize >= 24) std::memcpy(vtx + 16, uv, 8);
                if (m_vertexSize == 32) std::memcpy(vtx + 24, uv, 8);
            }
            ++written;
        }
        ++it;
    }
    if (out) group->vertexBuffer->Unlock();
    if (!hasFlag(k_nodePrepared)) frame.prepareNode(*this);
}

void FEmitterDX9::draw(FrameRenderer3D& frame) {
    FEffectPool3DDX9& state = frame.state();
    ID3DXEffect* effect = state.effect();
    IDirect3DDevice9* device = frame.device();
    using H = EffectHandles;
    if (effect) {
        const D3DXMATRIX identity = [] {
            D3DXMATRIX m{};
            for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
            return m;
        }();
        // The vertices were written in world space, so no further transform may be applied.
        effect->SetMatrix(state.parameter(H::k_mWorld), &identity);
        // The view and projection the nodes left in the effect are theirs (a node draws with an
        // identity view); particles take the camera's from the device.
        if (device) {
            D3DXMATRIX view{}, projection{};
            device->GetTransform(D3DTS_VIEW, &view);
            device->GetTransform(D3DTS_PROJECTION, &projection);
            D3DXMATRIX viewProjection{};
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    for (int k = 0; k < 4; ++k) viewProjection.m[i][j] += view.m[i][k] * projection.m[k][j];
            effect->SetMatrix(state.parameter(H::k_mView), &view);
            effect->SetMatrix(state.parameter(H::k_mProj), &projection);
            effect->SetMatrix(state.parameter(H::k_mViewProj), &viewProjection);
        }
        const H::Technique technique = m_baseTextured && m_opacityTextured ? H::k_renderParticlesDiffOpacTex
                                       : m_baseTextured                    ? H::k_renderParticlesDiffTex
                                       : m_opacityTextured                 ? H::k_renderParticlesOpacTex
                                                                           : H::k_renderParticlesUnTextured;
        effect->SetTechnique(state.technique(technique));
    }
    ParticleRegistry* registry = state.m_particleRegistry;
    ParticleRegistry::Group* group = registry && registry == m_registry ? registry->group(m_registryIndex) : nullptr;
    ParticleSystem& p = *m_particleSystem;
    if (group && group->vertexBuffer && p.m_visible && effect && device) {
        MaterialBase* material = m_materials.empty() ? nullptr : m_materials[0];
        {
            FScopedLock lock(m_lock);
            if (material) material->applyTextures(state);
        }
        D3DMATERIAL9 m{};
        device->GetMaterial(&m);
        const D3DXVECTOR4 diffuse{m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a};
        const D3DXVECTOR4 ambient{m.Ambient.r, m.Ambient.g, m.Ambient.b, m.Ambient.a};
        effect->SetVector(state.parameter(H::k_materialDiffuseColor), &diffuse);
        effect->SetVector(state.parameter(H::k_materialAmbientColor), &ambient);
        // update fills the buffer from the front without gaps, so the first count quads are the
        // live ones. Each is two triangles, hence 2 * count primitives.
        const auto count = static_cast<UINT>(std::min<std::size_t>(group->particles.size(), k_capacity));
        UINT passes = 0;
        effect->Begin(&passes, 0);
        for (UINT pass = 0; pass < passes; ++pass) {
            effect->BeginPass(pass);
            device->SetVertexDeclaration(m_vertexDeclaration);
            device->SetStreamSource(0, group->vertexBuffer, 0, m_vertexSize);
            if (count > 0) device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * count);
            effect->EndPass();
        }
        effect->End();
        // Once the material's fade is done the system turns invisible, and this block, which alone
        // sets the value here, is no longer entered. Without a material it stays visible.
        p.m_visible = material && material->m_fadeDone ? 0 : 1;
    }
    // Leaves both switches off for whatever draws with the effect next.
    switchParticleTexturesOff(state);
    clearFlag(k_nodeQueued);
}
