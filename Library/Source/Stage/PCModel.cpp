/*
 * Draws models through the Direct3D 9 fixed-function pipeline. PCModel::init advances and binds
 * the materials and has each mesh copy its share of the common geometry into buffers of its own;
 * PCModel::draw sets the world matrix and lighting, then applies each material and draws its mesh.
 * After skinning, updateDynamicVertices refills positions and normals alone. The device comes from
 * the shared PCContextManager, and without one the creating and drawing steps return early. A
 * mesh's vertex declaration and its draw call must agree on stream numbers: 0 positions, 1
 * colours, 2 normals, 3 and up texture coordinates.
 */
#include "Stage/PCModel.h"

#include "Stage/AGLight.h"
#include "Stage/AGMaterial.h"
#include "Stage/PCEngine.h"

#include <algorithm>
#include <cstring>

namespace {

// Null both before the engine has made its context and before the context has been given a device.
IDirect3DDevice9* device() {
    const PCContextManager* context = PCContextManager::instance();
    return context ? context->m_device : nullptr;
}

template <typename T>
void releaseObject(T*& object) {
    // Clearing the pointer after the release makes a second call harmless, which releaseBuffers
    // depends on as it runs both before a rebuild and in the destructor.
    if (object) object->Release();
    object = nullptr;
}

// A write-only managed buffer of `size` bytes filled by `fill` (given the locked bytes).
template <typename Fill>
IDirect3DVertexBuffer9* makeBuffer(IDirect3DDevice9* dev, UINT size, DWORD fvf, Fill fill) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    // An empty mesh asks for size 0 and gets null, as a failed creation does, so users of the
    // result must accept null.
    if (size == 0 || FAILED(dev->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &buffer, nullptr)))
        return nullptr;
    void* bytes = nullptr;
    if (SUCCEEDED(buffer->Lock(0, size, &bytes, 0))) {
        // Cleared first because a fill may write fewer entries than there are vertices; the rest
        // then read as zero.
        std::memset(bytes, 0, size);
        fill(static_cast<std::uint8_t*>(bytes));
        buffer->Unlock();
    }
    return buffer;
}

// Writes value(i) for each mapped vertex i into a buffer of 12-byte vectors.
template <typename Value>
void writeVectors(std::uint8_t* out, std::size_t count, Value value) {
    for (std::size_t i = 0; i < count; ++i) {
        const AGVector3 v = value(i);
        // Copies the struct as raw bytes, so AGVector3 must stay three packed floats.
        std::memcpy(out + i * 12, &v, 12);
    }
}

// The geometry's vector at `index`, zero past its end (a geometry without normals).
AGVector3 at(const std::vector<AGVector3>& list, std::size_t index) {
    return index < list.size() ? list[index] : AGVector3{};
}

// Rewrites a 12-byte-per-vertex buffer from a skinned list.
void rewrite(IDirect3DVertexBuffer9* buffer, UINT size, const std::vector<std::uint16_t>& map,
             const std::vector<AGVector3>& source) {
    if (!buffer) return;
    void* bytes = nullptr;
    if (FAILED(buffer->Lock(0, size, &bytes, 0))) return;
    // Writes 12 bytes for each map entry, so the map may not hold more than size / 12 entries.
    writeVectors(static_cast<std::uint8_t*>(bytes), map.size(), [&](std::size_t i) { return at(source, map[i]); });
    buffer->Unlock();
}

// Colour is texture times diffuse. The alpha operation is the caller's choice: D3DTOP_MODULATE
// multiplies both alphas, D3DTOP_SELECTARG1 takes the texture's alone.
void setTextureStage0(IDirect3DDevice9* dev, DWORD alphaOp) {
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    dev->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}

// The source is weighted by its alpha. At alpha 0.25, D3DBLEND_INVSRCALPHA gives 0.25 source +
// 0.75 destination, while D3DBLEND_ONE adds 0.25 source to the full destination and so only
// brightens.
void setBlend(IDirect3DDevice9* dev, DWORD destination) {
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, destination);
}

}  // namespace

PCMesh::~PCMesh() { releaseBuffers(); }

void PCMesh::releaseBuffers() {
    releaseObject(m_indexBuffer);
    releaseObject(m_positions);
    releaseObject(m_colours);
    releaseObject(m_normals);
    releaseObject(m_uvSets[0]);
    releaseObject(m_uvSets[1]);
    releaseObject(m_declaration);
    m_uvSetCount = 0;
}

void PCMesh::createBuffers(const AGVertexBuffer& geometry) {
    IDirect3DDevice9* dev = device();
    if (!dev) return;
    // Dropping the old buffers first lets PCModel::init run again without leaking them. It comes
    // after the device check, so a call without a device leaves the existing buffers alone.
    releaseBuffers();
    const UINT vertices = m_vertexCount;

    m_positionStride = 12;
    m_positionSize = vertices * 12;
    // The map turns a mesh vertex into a geometry index: with a map of 7, 2 the buffer holds
    // geometry positions 7 and 2. The map is indexed unchecked and needs m_vertexCount entries.
    m_positions = makeBuffer(dev, m_positionSize, D3DFVF_XYZ, [&](std::uint8_t* out) {
        writeVectors(out, vertices, [&](std::size_t i) { return at(geometry.m_positions, m_vertexMap[i]); });
    });
    m_normalStride = 12;
    m_normalSize = vertices * 12;
    // Uses the same map as the positions, so a skinned vertex finds its position and normal under
    // one index. Missing normals become zero vectors and the stream keeps its full length.
    m_normals = makeBuffer(dev, m_normalSize, D3DFVF_NORMAL, [&](std::uint8_t* out) {
        writeVectors(out, vertices, [&](std::size_t i) { return at(geometry.m_normals, m_vertexMap[i]); });
    });
    if (m_colourCount > 0) {
        m_colourStride = 4;
        m_colourSize = vertices * 4;
        m_colours = makeBuffer(dev, m_colourSize, D3DFVF_DIFFUSE, [&](std::uint8_t* out) {
            // The buffer holds one colour per vertex: extra colours are not drawn.
            const std::size_t count = std::min<std::size_t>(m_colourCount, vertices);
            // Colours have their own map, separate from the vertex map. With 3 mapped colours and
            // 5 vertices, the last two keep the cleared value 0.
            for (std::size_t i = 0; i < count; ++i) std::memcpy(out + i * 4, &geometry.m_colours[m_colourMap[i]], 4);
        });
    }
    // No coordinates means no sets whatever the mode; otherwise mode 5 gets two, modes 1 to 4 get
    // one and other modes none.
    m_uvSetCount = m_uvCount == 0 ? 0 : m_shadingMode == 5 ? 2 : (m_shadingMode >= 1 && m_shadingMode <= 4) ? 1 : 0;
    m_uvStride = 8;
    m_uvSize = vertices * 8;
    for (std::uint32_t set = 0; set < m_uvSetCount; ++set)
        m_uvSets[set] = makeBuffer(dev, m_uvSize, set == 1 ? D3DFVF_TEX1 : 0, [&](std::uint8_t* out) {
            // A vertex past the UV map keeps (0, 0).
            const std::size_t count = std::min<std::size_t>(m_uvCount, vertices);
            for (std::size_t i = 0; i < count; ++i) std::memcpy(out + i * 8, &geometry.m_uvs[m_uvMap[i]], 8);
        });

    std::vector<D3DVERTEXELEMENT9> elements;
    elements.push_back({0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0});
    if (m_colourCount > 0)
        elements.push_back({1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0});
    if (vertices > 0) elements.push_back({2, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0});
    for (std::uint32_t set = 0; set < m_uvSetCount; ++set)
        elements.push_back({static_cast<WORD>(3 + set), 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT,
                            D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(set)});
    // Direct3D finds the end of the element list by this marker, so it must be pushed last.
    elements.push_back(D3DDECL_END());
    dev->CreateVertexDeclaration(elements.data(), &m_declaration);

    // Indices are 16-bit, 2 bytes each: 300 indices take 600 bytes, and m_indices must hold at
    // least m_indexCount of them.
    const UINT indexBytes = m_indexCount * 2;
    if (indexBytes > 0 && SUCCEEDED(dev->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                           D3DPOOL_MANAGED, &m_indexBuffer, nullptr))) {
        void* bytes = nullptr;
        if (SUCCEEDED(m_indexBuffer->Lock(0, indexBytes, &bytes, 0))) {
            std::memcpy(bytes, m_indices.data(), indexBytes);
            m_indexBuffer->Unlock();
        }
    }
}

// Call it after AGVertexBuffer::skin, whose output it copies, and after createBuffers, which sets
// the buffers and their sizes. Geometry without influences never changes, so it is left alone.
void PCMesh::updateDynamicVertices(const AGVertexBuffer& geometry) {
    if (!geometry.hasInfluences()) return;
    rewrite(m_positions, m_positionSize, m_vertexMap, geometry.m_skinnedPositions);
    rewrite(m_normals, m_normalSize, m_vertexMap, geometry.m_skinnedNormals);
}

void PCMesh::draw() {
    IDirect3DDevice9* dev = device();
    // The index buffer is made last in createBuffers, so a mesh without indices, or one not yet
    // built, is not drawn.
    if (!dev || !m_indexBuffer) return;
    dev->SetVertexShader(nullptr);
    dev->SetPixelShader(nullptr);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    // Device state outlives a draw call, so every stage is switched off before the mode turns on
    // what it needs.
    for (DWORD stage = 0; stage < 8; ++stage) dev->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    switch (m_shadingMode) {
        case 1:
        case 2:
        case 4:
            setBlend(dev, D3DBLEND_INVSRCALPHA);
            // Mode 2 ignores the vertex alpha and uses the texture's alone.
            setTextureStage0(dev, m_shadingMode == 2 ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
            // Mode 4 takes its coordinates from Direct3D's sphere mapping instead of the UV
            // stream; the other two modes use set 0.
            dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, m_shadingMode == 4 ? D3DTSS_TCI_SPHEREMAP : 0);
            break;
        case 3:
            setBlend(dev, D3DBLEND_ONE);
            setTextureStage0(dev, D3DTOP_MODULATE);
            dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
            dev->SetRenderState(D3DRS_LIGHTING, FALSE);
            break;
        default:
            break;
    }
    for (DWORD stage = 2; stage < 8; ++stage) dev->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetVertexDeclaration(m_declaration);
    for (std::uint32_t set = 0; set < m_uvSetCount; ++set) dev->SetStreamSource(3 + set, m_uvSets[set], 0, m_uvStride);
    dev->SetStreamSource(0, m_positions, 0, m_positionStride);
    if (m_colours) dev->SetStreamSource(1, m_colours, 0, m_colourStride);
    dev->SetStreamSource(2, m_normals, 0, m_normalStride);
    dev->SetIndices(m_indexBuffer);
    // The count here is of triangles, so the index buffer must hold three times m_triangleCount
    // indices.
    dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_vertexCount, 0, m_triangleCount);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
}

PCModel::~PCModel() = default;

// Publishes the model and its light in the shared context before any material or mesh is touched.
// Without a timer the elapsed time is 0, so materials are updated but do not advance.
void PCModel::init() {
    PCContextManager* context = PCContextManager::instance();
    if (context) {
        context->m_contexts[k_contextModel] = this;
        context->m_contexts[k_contextLight] = m_light;
    }
    const PCTimerManager* timer = PCTimerManager::instance();
    const std::uint32_t elapsed = timer ? timer->m_delta : 0;
    for (std::size_t i = 0; i < m_meshes.size(); ++i) {
        // Materials and meshes are paired by position. The list may be shorter or have empty
        // places, and such a mesh still gets its buffers.
        if (i < m_materials.size() && m_materials[i]) {
            m_materials[i]->update(elapsed);
            m_materials[i]->bindTextures();
        }
        m_meshes[i]->createBuffers(m_geometry);
    }
}

void PCModel::draw() {
    PCContextManager* context = PCContextManager::instance();
    IDirect3DDevice9* dev = device();
    if (!dev) return;
    // Needs no null check, because device() returns a device only when the context exists.
    context->m_contexts[k_contextModel] = this;
    D3DMATRIX world;
    // Copies the raw matrix, so m_world.m must have the size and element order of D3DMATRIX.
    std::memcpy(world.m, m_world.m, sizeof world.m);
    dev->SetTransform(D3DTS_WORLD, &world);
    if (m_light) {
        context->m_contexts[k_contextLight] = m_light;
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        m_light->apply();
    } else {
        // Unlit, in its own colours: lighting is whatever the last call left (on after the
        // scene's light, off after another model), and a model's look must not hang on its place
        // in the draw order.
        dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    }
    for (std::size_t i = 0; i < m_meshes.size(); ++i) {
        // The material goes first, since the mesh's draw then sets the texture stage and blend
        // states its shading mode needs on top.
        if (i < m_materials.size() && m_materials[i]) m_materials[i]->apply();
        m_meshes[i]->draw();
    }
    // Switches lighting and light 0 off again, so that this model's light does not reach what is
    // drawn next.
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->LightEnable(0, FALSE);
}
