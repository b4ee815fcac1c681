/*
 * Turns a mesh record into Direct3D buffers and draws them through the frame's shared effect.
 * readRecord loads and checks the index arrays, createBuffers expands the store's vertices through
 * the remap into one stream per attribute, and draw binds those streams for each effect pass. The
 * texture flags a material left in the effect must be set before createBuffers, because they fix
 * the number of coordinate sets and the shading type that later selects the technique. draw takes
 * transforms, light and material from the device, so the caller has to put them there first.
 * Skinned meshes refresh their positions and normals through updateDynamicStreams between draws.
 */
#include "Graphics3D/FMeshDX9.h"

#include "Graphics3D/FEffectPool3DDX9.h"
#include "Graphics3D/FrameRenderer3D.h"
#include "Graphics3D/RenderSettings.h"
#include "Graphics3D/Skeleton.h"

#include "Direct3D9/D3DX9.h"
#include "Utilities/FDebug.h"

#include <algorithm>
#include <cstring>

namespace {

// Nulls the pointer after the release, so releasing twice is harmless and a later null test shows
// that the object is gone.
template <class T>
void releaseOne(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Copies count x size bytes into a new write-only buffer; null when the device refuses it.
IDirect3DVertexBuffer9* makeStream(IDirect3DDevice9* device, UINT count, UINT size, DWORD fvf, D3DPOOL pool,
                                   DWORD usage = D3DUSAGE_WRITEONLY) {
    // The buffer comes back unfilled; the callers write its contents through fillStream and choose
    // what error a null raises.
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (!device || FAILED(device->CreateVertexBuffer(count * size, usage, fvf, pool, &buffer, nullptr))) return nullptr;
    return buffer;
}

// Locks the whole buffer (offset 0, size 0) and hands its bytes to fill, which must not write past
// the size given to makeStream. Unlock follows only a lock that succeeded.
template <class Fill>
void fillStream(IDirect3DVertexBuffer9* buffer, Fill&& fill) {
    void* data = nullptr;
    if (FAILED(buffer->Lock(0, 0, &data, 0)) || !data) return;  // a failed lock leaves the stream
    fill(static_cast<std::uint8_t*>(data));
    buffer->Unlock();
}

D3DXVECTOR4 vec4(float x, float y, float z, float w) { return {x, y, z, w}; }
D3DXVECTOR4 vec4(const D3DCOLORVALUE& c) { return {c.r, c.g, c.b, c.a}; }

// Copies the sixteen floats unchanged, because the effect's SetMatrix takes a D3DXMATRIX while the
// device hands out a plain D3DMATRIX.
D3DXMATRIX toX(const D3DMATRIX& m) {
    D3DXMATRIX x;
    std::memcpy(x.m, m.m, sizeof x.m);
    return x;
}

// Row-by-column product in the Direct3D row-vector convention: the result applies a first and then
// b, so the order of the arguments matters.
D3DXMATRIX product(const D3DMATRIX& a, const D3DMATRIX& b) {
    D3DXMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

}  // namespace

FMeshDX9::~FMeshDX9() { releaseBuffers(); }

// Runs from the destructor and again at the start of each createBuffers, so a rebuild does not
// leak the former buffers. The nulled texture coordinate entries are also what lets createBuffers
// make them anew.
void FMeshDX9::releaseBuffers() {
    releaseOne(m_positions);
    releaseOne(m_colours);
    releaseOne(m_normals);
    for (auto*& t : m_texCoords) releaseOne(t);
    releaseOne(m_indexBuffer);
    releaseOne(m_declaration);
}

// Reads the fields strictly in record order; all four counts come before the first array. The
// checks made here are what allow createBuffers and updateDynamicStreams to index the store
// through the remap without testing again.
void FMeshDX9::readRecord(ResourceCursor& cursor, const SkinnedVertexStore& store) {
    m_valueA = cursor.readI32();
    std::uint32_t counts[4];
    for (auto& c : counts) c = cursor.readU32();
    m_valueB = cursor.readI32();
    m_strip = cursor.readI32() != 0;
    std::vector<std::uint16_t>* arrays[4] = {&m_remap, &m_indices, &m_extra[0], &m_extra[1]};
    // The doubling is done in 64 bits: a count of 0x80000000 would wrap to 0 bytes in 32 bits and
    // pass the test, while here it is compared as 4294967296.
    for (int a = 0; a < 4; ++a) {
        // Each count must fit in what is left of the data before anything is allocated.
        if (std::uint64_t{counts[a]} * 2 > cursor.remaining())
            cursor.raiseFormatError("mesh index array " + std::to_string(a) + " longer than the data");
        arrays[a]->resize(counts[a]);
        for (auto& v : *arrays[a]) v = cursor.readU16();
    }
    // Every mesh vertex picks a store vertex that has each attribute the store carries.
    const auto positions = static_cast<std::uint32_t>(store.m_positions.size());
    // These counts are kept because createBuffers uses them to decide which streams exist. It must
    // therefore be given a store with the same attributes as the one checked here.
    m_colourCount = static_cast<std::uint32_t>(store.m_colours.size());
    m_normalCount = static_cast<std::uint32_t>(store.m_normals.size());
    // Texture coordinates lie in the store as separate u and v values, so 10 values make 5
    // coordinates.
    const auto texCoords = static_cast<std::uint32_t>(store.m_texCoords.size() / 2);
    m_hasTexCoords = texCoords > 0;
    for (const std::uint16_t v : m_remap) {
        cursor.checkIndex(v, positions, "mesh vertex");
        if (m_colourCount) cursor.checkIndex(v, m_colourCount, "mesh vertex colour");
        if (m_normalCount) cursor.checkIndex(v, m_normalCount, "mesh vertex normal");
        if (m_hasTexCoords) cursor.checkIndex(v, texCoords, "mesh vertex texture coordinate");
    }
    // Draw indices refer to mesh vertices, not store vertices. The limit is the length of the
    // remap, which therefore has to be read before this check.
    for (const std::uint16_t i : m_indices) cursor.checkIndex(i, vertexCount(), "mesh index");
}

// Without mixing, the second base texture is ignored and the type is 0 to 3. With mixing, each
// enabled base, second base or opacity texture adds a coordinate set and the combination picks the
// type from a table.
FMeshDX9::Shading FMeshDX9::shadingFor(const TextureUse& use) {
    const bool b = use.base, b2 = use.secondBase, o = use.opacity;
    if (!use.mixed) {
        if (b && o) return {2, 3};
        if (o) return {1, 2};
        if (b) return {1, 1};
        return {0, 0};
    }
    const std::uint32_t sets = (b ? 1 : 0) + (b2 ? 1 : 0) + (o ? 1 : 0);
    static const std::int32_t types[8] = {0, 4, 5, 7, 6, 8, 9, 10};  // indexed by b | b2 << 1 | o << 2
    // Base and opacity mixed give index 1 | 4 = 5, hence type 8 with 2 sets; all three give index
    // 7, hence type 10 with 3 sets. Mixing with none of them enabled falls back to type 0, the
    // untextured case.
    return {sets, types[(b ? 1 : 0) | (b2 ? 2 : 0) | (o ? 4 : 0)]};
}

// Kind 0 covers each type that shadingFor can yield, with 4 to 10 sharing the mixing technique.
// Kind 3 accepts only type 1, kinds above 3 accept only 1, 2 and 10, and kinds 1 and 2 have no
// technique of their own.
int FMeshDX9::techniqueFor(std::int32_t meshKind, std::int32_t type) {
    using H = EffectHandles;
    if (meshKind == 0) {
        switch (type) {
            case 0:
                return H::k_renderStageUnTextured;
            case 1:
                return H::k_renderStageDiffTexture;
            case 2:
                return H::k_renderStageOpacTexture;
            case 3:
                return H::k_renderStageTwoTexture;
            default:
                return type <= 10 ? static_cast<int>(H::k_renderStageMixTextures) : -1;
        }
    }
    if (meshKind == 3) return type == 1 ? static_cast<int>(H::k_renderAvatarTextured) : -1;
    if (meshKind > 3) {
        if (type == 1) return H::k_renderAvatarTexturedRWS;
        if (type == 2) return H::k_renderAvatarTexturedOpacRWS;
        if (type == 10) return H::k_renderAvatarTexturedRWSMix;
    }
    return -1;
}

// A strip makes one triangle per index after the first two, a list one per three indices: 8
// indices give 6 triangles as a strip, or 2 as a list with two indices left over. The test for 3
// keeps the unsigned n - 2 from wrapping on short strips.
std::uint32_t FMeshDX9::primitiveCount() const {
    const auto n = static_cast<std::uint32_t>(m_indices.size());
    if (m_strip) return n >= 3 ? n - 2 : 0;
    return n / 3;
}

// The order matters: the texture use decides the coordinate streams, and the declaration describes
// the streams that exist by then. A failure raises midway, leaving the buffers made so far to the
// next call or the destructor.
void FMeshDX9::createBuffers(FrameRenderer3D& frame, const SkinnedVertexStore& store) {
    FEffectPool3DDX9& state = frame.state();
    IDirect3DDevice9* device = frame.device();
    // Without an effect the texture use keeps its previous value. Inside the lambda, value starts
    // as FALSE, so a parameter that can't be read counts as switched off.
    if (ID3DXEffect* effect = state.effect()) {
        using H = EffectHandles;
        auto flag = [&](H::Parameter p) {
            BOOL value = FALSE;
            effect->GetBool(state.parameter(p), &value);
            return value != FALSE;
        };
        m_textureUse = {flag(H::k_bBaseTex), flag(H::k_bBaseTex2), flag(H::k_bOpacTex),
                        flag(H::k_bMaskTex), flag(H::k_bWarpTex),  flag(H::k_isMixed)};
    }
    releaseBuffers();
    const UINT count = vertexCount();
    // One non-empty skinned position array switches the mesh to the skinned copies; otherwise the
    // store's own positions are used.
    const bool skinned = !store.m_skinnedPositions.empty();
    const auto& positions = skinned ? store.m_skinnedPositions : store.m_positions;
    m_positions = makeStream(device, count, 12, D3DFVF_XYZ, m_pool);
    if (!m_positions) raiseError(beginError(F_SOURCE_TAG) << "i can't allocate this vertex buffer: " << 0);
    // Vertices are written in mesh order: if m_remap[2] is 7, store position 7 goes to byte 24. A
    // store vertex named several times is copied several times.
    fillStream(m_positions, [&](std::uint8_t* p) {
        for (UINT j = 0; j < count; ++j) std::memcpy(p + 12 * j, &positions[m_remap[j]], 12);
    });
    if (m_colourCount) {
        m_colours = makeStream(device, count, 4, D3DFVF_DIFFUSE, m_pool);
        if (!m_colours) raiseError(beginError(F_SOURCE_TAG) << "i can't allocate this vertex buffer: " << 1);
        fillStream(m_colours, [&](std::uint8_t* p) {
            for (UINT j = 0; j < count; ++j) std::memcpy(p + 4 * j, &store.m_colours[m_remap[j]], 4);
        });
    }
    if (m_normalCount) {
        // Skinned normals are optional even for a skinned store; the unskinned ones stand in when
        // there are none.
        const auto& normals = skinned && !store.m_skinnedNormals.empty() ? store.m_skinnedNormals : store.m_normals;
        m_normals = makeStream(device, count, 12, D3DFVF_NORMAL, m_pool);
        if (!m_normals) raiseError(beginError(F_SOURCE_TAG) << "Couldn't allocate vertex buffer: vertexNormals");
        fillStream(m_normals, [&](std::uint8_t* p) {
            for (UINT j = 0; j < count; ++j) std::memcpy(p + 12 * j, &normals[m_remap[j]], 12);
        });
    }
    // Reset before the test, so that rebuilding without texture coordinates leaves no old sets for
    // the declaration and selects the untextured shading type.
    m_texCoordSets = 0;
    m_shadingType = 0;
    if (m_hasTexCoords) {
        const Shading shading = shadingFor(m_textureUse);
        m_shadingType = shading.type;
        // Warp takes a set of its own on top of the shading's. The largest case is 3 + 1 = 4,
        // which just fills m_texCoords and the four format codes below.
        m_texCoordSets = shading.sets + (m_textureUse.warp ? 1 : 0);
        if (m_texCoordSets > 4) m_texCoordSets = 4;
        static const DWORD fvfs[4] = {0, D3DFVF_TEX1, D3DFVF_TEX2, D3DFVF_TEX3};
        // Each set receives the same store coordinates in a buffer of its own, so every coordinate
        // input of the technique has a stream behind it.
        for (std::uint32_t k = 0; k < m_texCoordSets; ++k) {
            if (m_texCoords[k]) continue;
            m_texCoords[k] = makeStream(device, count, 8, fvfs[k], m_pool);
            if (!m_texCoords[k]) raiseError(beginError(F_SOURCE_TAG) << "Couldn't allocate vertex buffer: ");
            fillStream(m_texCoords[k], [&](std::uint8_t* p) {
                for (UINT j = 0; j < count; ++j) std::memcpy(p + 8 * j, &store.m_texCoords[2 * m_remap[j]], 8);
            });
        }
    }
    // Has to follow the stream creation, since it reads the buffer pointers and m_texCoordSets.
    createDeclaration(device);
    // At least 2 bytes are requested, because Direct3D refuses a buffer of zero length and a mesh
    // without indices must still get one.
    if (!device ||
        FAILED(device->CreateIndexBuffer(std::max<UINT>(static_cast<UINT>(m_indices.size()) * 2, 2), D3DUSAGE_WRITEONLY,
                                         D3DFMT_INDEX16, m_pool, &m_indexBuffer, nullptr)))
        raiseError(beginError(F_SOURCE_TAG) << "i can't allocate this index buffer");
    void* data = nullptr;
    if (!m_indices.empty() && SUCCEEDED(m_indexBuffer->Lock(0, 0, &data, 0)) && data) {
        std::memcpy(data, m_indices.data(), m_indices.size() * 2);
        m_indexBuffer->Unlock();
    }
}

// Stream numbers are fixed per attribute: 0 position, 1 colour, 2 normal, 3 and up texture
// coordinates. A missing attribute leaves a gap instead of shifting the others, and draw binds its
// buffers by the same numbers.
void FMeshDX9::createDeclaration(IDirect3DDevice9* device) {
    std::vector<D3DVERTEXELEMENT9> elements;
    elements.push_back({0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0});
    if (m_colours) elements.push_back({1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0});
    if (m_normals) elements.push_back({2, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0});
    for (std::uint32_t k = 0; k < m_texCoordSets; ++k)
        elements.push_back({static_cast<WORD>(3 + k), 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT,
                            D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(k)});
    // Direct3D finds the end of the element array by this terminator, as no length is passed.
    elements.push_back(D3DDECL_END());
    if (!device || FAILED(device->CreateVertexDeclaration(elements.data(), &m_declaration)))
        raiseError(beginError(F_SOURCE_TAG) << "i can't create this vertex declaration ");
}

// Does nothing for an unskinned store or before createBuffers. The buffers keep their size, since
// the remap fixes the vertex count and only the values change.
void FMeshDX9::updateDynamicStreams(const SkinnedVertexStore& store) {
    if (store.m_skinnedPositions.empty() || !m_positions) return;
    const UINT count = vertexCount();
    fillStream(m_positions, [&](std::uint8_t* p) {
        for (UINT j = 0; j < count; ++j) std::memcpy(p + 12 * j, &store.m_skinnedPositions[m_remap[j]], 12);
    });
    // The remap was checked against the plain normals, so the skinned array must be at least as
    // long before it can be indexed the same way. A shorter one leaves the normal stream as it
    // was.
    if (m_normals && store.m_skinnedNormals.size() >= store.m_normals.size())
        fillStream(m_normals, [&](std::uint8_t* p) {
            for (UINT j = 0; j < count; ++j) std::memcpy(p + 12 * j, &store.m_skinnedNormals[m_remap[j]], 12);
        });
}

// Each non-null result must be matched by unlockColours before the mesh is drawn. The vertices are
// in mesh order, and the buffer was created write-only, so its old contents are not meant to be
// read back.
std::uint8_t* FMeshDX9::lockColours() {
    void* data = nullptr;
    if (!m_colours || FAILED(m_colours->Lock(0, 0, &data, 0))) return nullptr;
    return static_cast<std::uint8_t*>(data);
}

void FMeshDX9::unlockColours() {
    if (m_colours) m_colours->Unlock();
}

// Works in three stages: device state is copied into effect parameters, the technique is chosen,
// then the passes are drawn. Without a device, an effect or created buffers it returns quietly.
void FMeshDX9::draw(FrameRenderer3D& frame, bool lit) {
    FEffectPool3DDX9& state = frame.state();
    IDirect3DDevice9* device = frame.device();
    ID3DXEffect* effect = state.effect();
    if (!device || !effect || !m_positions) return;
    using H = EffectHandles;
    auto p = [&](H::Parameter which) { return state.parameter(which); };
    D3DMATRIX world{}, projection{}, view{};
    device->GetTransform(D3DTS_WORLD, &world);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    device->GetTransform(D3DTS_VIEW, &view);
    // View comes first in the product, so a row vector goes from world to view space and then
    // through the projection.
    const D3DXMATRIX w = toX(world), proj = toX(projection), v = toX(view), vp = product(view, projection);
    effect->SetMatrix(p(H::k_mWorld), &w);
    effect->SetMatrix(p(H::k_mProj), &proj);
    effect->SetMatrix(p(H::k_mViewProj), &vp);
    // Only light 0 is used. The fourth component is 1 for the position, a point, and 0 for the
    // direction, which a translation must not move.
    if (lit) {
        D3DLIGHT9 light{};
        device->GetLight(0, &light);
        const D3DXVECTOR4 pos = vec4(light.Position.x, light.Position.y, light.Position.z, 1.0f);
        const D3DXVECTOR4 dir = vec4(light.Direction.x, light.Direction.y, light.Direction.z, 0.0f);
        const D3DXVECTOR4 diffuse = vec4(light.Diffuse), ambient = vec4(light.Ambient), specular = vec4(light.Specular);
        // Scalar light values are packed into vectors, so their order here has to match the
        // components the shader reads.
        const D3DXVECTOR4 rangePhiTheta = vec4(light.Range, light.Phi, light.Theta, 0.0f);
        const D3DXVECTOR4 atten = vec4(light.Attenuation0, light.Attenuation1, light.Attenuation2, light.Falloff);
        effect->SetVector(p(H::k_lightPos), &pos);
        effect->SetVector(p(H::k_lightDir), &dir);
        effect->SetVector(p(H::k_lightDiffuse), &diffuse);
        effect->SetVector(p(H::k_lightAmbient), &ambient);
        effect->SetVector(p(H::k_lightSpecular), &specular);
        effect->SetVector(p(H::k_fRangePhiTheta), &rangePhiTheta);
        effect->SetVector(p(H::k_fAttenFalloff), &atten);
    }
    // An unlit draw leaves the former light vectors in the effect; this zero is what tells the
    // shader that there is no light.
    effect->SetFloat(p(H::k_lightNum), lit ? 1.0f : 0.0f);
    const D3DXVECTOR4 camera = vec4(view.m[3][0], view.m[3][1], view.m[3][2], 1.0f);
    effect->SetVector(p(H::k_cameraPosition), &camera);
    // Entries 1 to 3 switch shading features. Entry 0 is not read here; FTextureDX9::apply uses it
    // to turn textures on.
    if (const RenderSettings* settings = state.m_renderSettings) {
        effect->SetBool(p(H::k_specular), settings->m_flags[1] ? TRUE : FALSE);
        effect->SetBool(p(H::k_difBlack), settings->m_flags[2] ? TRUE : FALSE);
        effect->SetBool(p(H::k_rim), settings->m_flags[3] ? TRUE : FALSE);
    }
    effect->SetFloat(p(H::k_texMove), 0.5f);
    device->SetVertexDeclaration(m_declaration);
    effect->SetMatrix(p(H::k_mView), &v);
    D3DMATERIAL9 material{};
    device->GetMaterial(&material);
    const D3DXVECTOR4 md = vec4(material.Diffuse), ma = vec4(material.Ambient), ms = vec4(material.Specular);
    effect->SetVector(p(H::k_materialDiffuseColor), &md);
    effect->SetVector(p(H::k_materialAmbientColor), &ma);
    effect->SetVector(p(H::k_materialSpecularColor), &ms);

    const int technique = techniqueFor(m_meshKind, m_shadingType);
    // The choice is stored in the frame's shared handles, not in the mesh. When techniqueFor gives
    // -1, the technique stored last, perhaps by another mesh, stays in force.
    if (technique >= 0)
        state.m_handles->m_techniques[H::k_renderScene] = state.technique(static_cast<H::Technique>(technique));
    effect->SetTechnique(state.technique(H::k_renderScene));

    // Packed several to a vector, so the component order is again part of the agreement with the
    // shader. Without settings the effect keeps its earlier values.
    if (const RenderSettings* s = state.m_renderSettings) {
        const D3DXVECTOR4 rim = vec4(s->m_rimColor[0], s->m_rimColor[1], s->m_rimColor[2], 1.0f);
        const D3DXVECTOR4 mul = vec4(s->m_lightMulti, s->m_specPower, 0, 0);
        const D3DXVECTOR4 abs = vec4(s->m_alpha, s->m_beta, s->m_sigma, 0);
        const D3DXVECTOR4 stbd = vec4(s->m_specStrength, s->m_top, s->m_bottom, s->m_drop);
        const D3DXVECTOR4 rimP = vec4(s->m_rimPower, s->m_rimGloss, s->m_rimMA, s->m_rimMPower);
        effect->SetVector(p(H::k_rimColor), &rim);
        effect->SetVector(p(H::k_mutiplierSpecPower), &mul);
        effect->SetVector(p(H::k_alphaBetaSigma), &abs);
        effect->SetVector(p(H::k_strenghtTopBottomDrop), &stbd);
        effect->SetVector(p(H::k_rimPowerGlossMaMPower), &rimP);
    }

    UINT passes = 0;
    // All parameters are set before this point, because a change inside a running pass would need
    // CommitChanges to reach the device. Flags of 0 let the effect save the device state here and
    // restore it in End.
    effect->Begin(&passes, 0);
    for (UINT pass = 0; pass < passes; ++pass) {
        effect->BeginPass(pass);
        // The strides repeat the sizes used in createBuffers: 12 bytes for three floats, 4 for a
        // colour, 8 for a coordinate pair.
        device->SetStreamSource(0, m_positions, 0, 12);
        if (m_colours) device->SetStreamSource(1, m_colours, 0, 4);
        if (m_normals) device->SetStreamSource(2, m_normals, 0, 12);
        for (std::uint32_t k = 0; k < m_texCoordSets; ++k) device->SetStreamSource(3 + k, m_texCoords[k], 0, 8);
        device->SetIndices(m_indexBuffer);
        const UINT primitives = primitiveCount();
        // An empty mesh still runs through its passes but skips the draw call.
        if (primitives > 0 && FAILED(device->DrawIndexedPrimitive(m_strip ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLELIST, 0,
                                                                  0, vertexCount(), 0, primitives))) {
            // The pass and the effect are closed before raising, so that Begin and End stay paired
            // and the shared effect can be used for the next draw.
            effect->EndPass();
            effect->End();
            raiseError(beginError(F_SOURCE_TAG) << "Can't draw this primitive");
        }
        effect->EndPass();
    }
    effect->End();
}
