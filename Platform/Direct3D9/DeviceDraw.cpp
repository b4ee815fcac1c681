// Drawing: the draw calls, their checks, and primitive assembly.
#include "Direct3D9/Adapter.h"
#include "Direct3D9/Device.h"
#include "Direct3D9/Log.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {

namespace {

// Vertices (or indices) a primitive count needs; 0 for primitive types the device cannot draw.
UINT verticesFor(D3DPRIMITIVETYPE type, UINT primitives) {
    // Strips and fans share vertices between neighbours, so four triangles take 12 vertices as a
    // list but only 6 as a strip or fan. The 0 of the default case makes prepareDraw refuse the
    // draw, so the assembly in drawNow meets only the five types listed here.
    switch (type) {
        case D3DPT_TRIANGLELIST:
            return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return primitives + 2;
        case D3DPT_LINELIST:
            return primitives * 2;
        case D3DPT_LINESTRIP:
            return primitives + 1;
        default:
            return 0;
    }
}

// Decides only whether pipelineState logs a message; an operation outside this set is still copied
// into the state.
bool supportedOp(DWORD op) {
    return op == D3DTOP_DISABLE || op == D3DTOP_SELECTARG1 || op == D3DTOP_SELECTARG2 || op == D3DTOP_MODULATE;
}

// The elements of a layout, for checks over all of them.
template <class F>
void forEachElement(const InputLayout& layout, F f) {
    // Elements the layout lacks are visited too, so a callback that looks up a stream or an offset
    // has to test present() first.
    f(layout.position);
    f(layout.normal);
    f(layout.diffuse);
    f(layout.specular);
    for (const InputElement& e : layout.texCoords) f(e);
}

}  // namespace

// A vertex declaration takes precedence over the FVF code. The FVF is decoded only when no
// declaration is set, and it must yield a position, or the draw is refused.
HRESULT Device::currentLayout(InputLayout* layout) const {
    if (m_declaration) {
        *layout = m_declaration.get()->layout();
        return D3D_OK;
    }
    if (m_fvf != 0 && SUCCEEDED(layoutFromFvf(m_fvf, layout)) && layout->position.present()) return D3D_OK;
    logLine("draw: no vertex format with a position or declaration is set");
    return D3DERR_INVALIDCALL;
}

// Translates the raw stage, sampler and render states into the compact form the rasterizer is
// given. drawCall runs it during the API call, so states changed afterwards do not reach a draw
// that is already recorded.
PipelineState Device::pipelineState() const {
    PipelineState ps;
    int s = 0;
    for (; s < kMaxStages; ++s) {
        const DWORD* ts = m_stageStates[s];
        // The first disabled stage ends the chain, whatever the later stages hold. With stage 0
        // modulating and stage 1 disabled, s stops at 1 and becomes stageCount.
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        const Texture* texture = m_textures[s].get();
        // A stage whose first colour argument is a texture it does not have is disabled.
        if (!texture && (ts[D3DTSS_COLORARG1] & D3DTA_SELECTMASK) == D3DTA_TEXTURE) break;
        // This only logs. The operation values are copied below unchanged, so the fallback to the
        // first argument is not made here.
        if (!supportedOp(ts[D3DTSS_COLOROP]) || !supportedOp(ts[D3DTSS_ALPHAOP])) {
            D3D9_LOG_ONCE("texture stage operations %u/%u are drawn as a selection of the first argument",
                          ts[D3DTSS_COLOROP], ts[D3DTSS_ALPHAOP]);
        }
        StageState& st = ps.stages[s];
        st.colourOp = static_cast<std::uint8_t>(ts[D3DTSS_COLOROP]);
        // A byte keeps the modifier flags as well as the selector: D3DTA_COMPLEMENT is 0x10 and
        // D3DTA_ALPHAREPLICATE is 0x20.
        st.colourArg1 = static_cast<std::uint8_t>(ts[D3DTSS_COLORARG1]);
        st.colourArg2 = static_cast<std::uint8_t>(ts[D3DTSS_COLORARG2]);
        st.alphaOp = static_cast<std::uint8_t>(ts[D3DTSS_ALPHAOP]);
        st.alphaArg1 = static_cast<std::uint8_t>(ts[D3DTSS_ALPHAARG1]);
        st.alphaArg2 = static_cast<std::uint8_t>(ts[D3DTSS_ALPHAARG2]);
        st.texture = texture;
        const DWORD* ss = m_samplerStates[s];
        st.sampler.addressU = static_cast<std::uint8_t>(ss[D3DSAMP_ADDRESSU]);
        st.sampler.addressV = static_cast<std::uint8_t>(ss[D3DSAMP_ADDRESSV]);
        st.sampler.magFilter = static_cast<std::uint8_t>(ss[D3DSAMP_MAGFILTER]);
        st.sampler.minFilter = static_cast<std::uint8_t>(ss[D3DSAMP_MINFILTER]);
        st.sampler.mipFilter = static_cast<std::uint8_t>(ss[D3DSAMP_MIPFILTER]);
        // The state is a DWORD holding the bits of a float, so the bytes are copied; a cast would
        // turn 0x3F800000 into 1065353216 instead of 1.0.
        std::memcpy(&st.sampler.lodBias, &ss[D3DSAMP_MIPMAPLODBIAS], sizeof(float));
        st.sampler.maxMipLevel = ss[D3DSAMP_MAXMIPLEVEL];
        if (ts[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE)
            D3D9_LOG_ONCE("texture coordinate transforms are not applied");
    }
    ps.stageCount = s;

    const DWORD* rs = m_renderStates;
    ps.textureFactor = rs[D3DRS_TEXTUREFACTOR];
    ps.alphaTest = rs[D3DRS_ALPHATESTENABLE] != FALSE;
    ps.alphaFunc = static_cast<std::uint8_t>(rs[D3DRS_ALPHAFUNC]);
    // Only the low eight bits of the reference value count, so 0x1FF acts as 0xFF.
    ps.alphaRef = static_cast<std::uint8_t>(rs[D3DRS_ALPHAREF] & 0xFF);
    ps.blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    ps.srcBlend = static_cast<std::uint8_t>(rs[D3DRS_SRCBLEND]);
    ps.destBlend = static_cast<std::uint8_t>(rs[D3DRS_DESTBLEND]);
    ps.blendOp = static_cast<std::uint8_t>(rs[D3DRS_BLENDOP]);
    // Without a depth buffer the test is off whatever the render state asks for. D3DZB_USEW counts
    // as enabled, just like D3DZB_TRUE.
    ps.depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && !m_depth.empty();
    ps.depthWrite = rs[D3DRS_ZWRITEENABLE] != FALSE;
    ps.depthFunc = static_cast<std::uint8_t>(rs[D3DRS_ZFUNC]);
    ps.cull = static_cast<std::uint8_t>(rs[D3DRS_CULLMODE]);
    ps.flatShading = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    ps.lastPixel = rs[D3DRS_LASTPIXEL] != FALSE;
    if (rs[D3DRS_FILLMODE] != D3DFILL_SOLID) D3D9_LOG_ONCE("fill mode %u is drawn solid", rs[D3DRS_FILLMODE]);
    // The viewport gives an origin and a size, the clip rectangle two corners: X 10 with Width 100
    // becomes the edges 10 and 110.
    ps.clip =
        ClipRect{static_cast<int>(m_viewport.X), static_cast<int>(m_viewport.Y),
                 static_cast<int>(m_viewport.X + m_viewport.Width), static_cast<int>(m_viewport.Y + m_viewport.Height)};
    return ps;
}

// Gathers the vertex processing inputs. stageCount has to be the count pipelineState found,
// because texture coordinate indices are filled in for those stages only.
TransformSetup Device::transformSetup(int stageCount) const {
    TransformSetup ts;
    ts.world = m_world;
    ts.view = m_view;
    ts.projection = m_projection;
    ts.viewport = m_viewport;
    const DWORD* rs = m_renderStates;
    ts.lighting = rs[D3DRS_LIGHTING] != FALSE;
    // Lights are collected only while lighting is on. Disabled ones stay in m_lights and are
    // passed over.
    if (ts.lighting) {
        for (const auto& [index, slot] : m_lights) {
            if (slot.enabled) ts.lights.push_back(slot.light);
        }
    }
    ts.material = m_material;
    ts.ambient = rs[D3DRS_AMBIENT];
    ts.colourVertex = rs[D3DRS_COLORVERTEX] != FALSE;
    ts.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] != FALSE;
    ts.localViewer = rs[D3DRS_LOCALVIEWER] != FALSE;
    ts.diffuseSource = rs[D3DRS_DIFFUSEMATERIALSOURCE];
    ts.ambientSource = rs[D3DRS_AMBIENTMATERIALSOURCE];
    ts.emissiveSource = rs[D3DRS_EMISSIVEMATERIALSOURCE];
    ts.stageCount = stageCount;
    for (int s = 0; s < stageCount; ++s) ts.texCoordIndex[s] = m_stageStates[s][D3DTSS_TEXCOORDINDEX];
    return ts;
}

// The checks shared by all four draw calls. On success the vertex count is at least 1, which the
// callers rely on when they work out count - 1. The layout is looked up last, so a bad type or
// count fails before it is touched.
HRESULT Device::prepareDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT* vertexCount, InputLayout* layout) const {
    *vertexCount = verticesFor(type, primitiveCount);
    if (primitiveCount == 0 || *vertexCount == 0 || primitiveCount > deviceCaps().MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    return currentLayout(layout);
}

// Checks for each present element that its stream's buffer reaches the last vertex drawn, and
// notes where the stream starts. count must be at least 1. A negative first, which a negative base
// index can produce, is refused before any stream is looked at.
bool Device::bufferSources(const InputLayout& layout, std::int64_t first, UINT count, VertexSource* sources) const {
    bool ok = first >= 0;
    forEachElement(layout, [&](const InputElement& e) {
        if (!e.present() || !ok) return;
        const Stream& s = m_streams[e.stream];
        const VertexBuffer* buffer = s.buffer.get();
        // Computed in 64 bits so that large offsets and counts cannot wrap. The last vertex has to
        // reach only the end of the element, not a full stride: with first 10, count 4, stride 32
        // and a 12-byte element, all offsets 0, the end is 13 * 32 + 12 = 428.
        const std::uint64_t end =
            s.offset + static_cast<std::uint64_t>(first + count - 1) * s.stride + e.offset + declTypeSize(e.type);
        if (!buffer || s.stride == 0 || end > buffer->storage().size()) {
            logLine("draw: stream %d is missing or too short for the vertices drawn", e.stream);
            ok = false;
            return;
        }
        // Points at the start of the stream rather than at vertex first, because the vertex
        // pipeline receives the first vertex separately. Elements sharing a stream write the same
        // values here again.
        sources[e.stream] = VertexSource{buffer->storage().data() + s.offset, s.stride};
    });
    return ok;
}

// Memory draws supply a single stream, so a layout with an element in any stream above 0 is
// refused. sources[0] is written even then, so callers must test the result before using it.
bool Device::memorySources(const InputLayout& layout, const void* data, UINT stride, VertexSource* sources) {
    bool streamZeroOnly = data && stride > 0;
    forEachElement(layout, [&](const InputElement& e) { streamZeroOnly = streamZeroOnly && e.stream <= 0; });
    sources[0] = VertexSource{static_cast<const std::uint8_t*>(data), stride};
    return streamZeroOnly;
}

// Records the state and the draw range in the call, so that drawNow can work from the call later.
// The sources, indices and their ids are filled in by the draw methods themselves. pipelineState
// comes first because transformSetup needs its stage count.
void Device::drawCall(FrameCall& call, D3DPRIMITIVETYPE type, UINT primitiveCount, const InputLayout& layout,
                      UINT firstVertex, UINT vertexCount, INT baseVertex) {
    call.state = pipelineState();
    for (int s = 0; s < call.state.stageCount; ++s) {
        const Texture* texture = call.state.stages[s].texture;
        // A stage can be active without a texture when its first colour argument is something
        // else; its id is then 0.
        call.textureIds[s] = texture ? texture->contentId() : 0;
    }
    call.transform = transformSetup(call.state.stageCount);
    call.layout = layout;
    call.type = type;
    call.primitiveCount = primitiveCount;
    call.firstVertex = firstVertex;
    call.vertexCount = vertexCount;
    call.baseVertex = baseVertex;
}

// Carries out a recorded call. State, transforms and layout come from the call, but the back
// buffer and depth buffer are the device's at this moment. The vertex range is processed once into
// m_processed, and the primitives are then assembled from pointers into it.
void Device::drawNow(const FrameCall& call) {
    const D3DPRIMITIVETYPE type = call.type;
    const UINT primitiveCount = call.primitiveCount, firstVertex = call.firstVertex, vertexCount = call.vertexCount;
    const INT baseVertex = call.baseVertex;
    VertexSource sources[kMaxStreams];
    // A local copy, because the call is const and a memory draw needs its first source redirected.
    std::copy(std::begin(call.sources), std::end(call.sources), sources);
    IndexSource indices = call.indices;
    // memorySources recorded the application's own pointer, which need not outlive the API call,
    // so the copy kept in the call replaces it. A memoryIndices of 0 means that no indices follow
    // the vertices.
    if (call.fromMemory) {
        sources[0].data = call.memory.data();
        if (call.memoryIndices > 0) indices.data = call.memory.data() + call.memoryIndices;
    }
    const PipelineState& ps = call.state;
    PixelStore& store = m_backBuffer->store();
    RenderTarget target;
    // A pending whole-target fill is left to the rasterizer: made before the first pixel is
    // written, or dropped by a first picture that covers every pixel.
    target.pendingFill = store.fillPending() ? &store : nullptr;
    target.colour = store.pixelsKeepingFill();
    target.colourPitch = static_cast<int>(store.texelPitch());
    // Only depth-tested drawing reads or writes depth; other drawing leaves a pending clear
    // pending and gets no depth buffer to touch.
    if (ps.depthTest) settleDepth();
    // Has to come after settleDepth(): a clear still marked as pending here would leave a
    // depth-tested draw without its depth buffer.
    target.depth = m_depth.empty() || m_depthClearPending ? nullptr : m_depth.data();
    target.depthPitch = static_cast<int>(store.width());
    target.width = static_cast<int>(store.width());
    target.height = static_cast<int>(store.height());
    target.keepsAlpha = store.format() == D3DFMT_A8R8G8B8;
    m_rasterizer.setTarget(target);
    m_rasterizer.setState(ps);

    m_vertexPipeline.configure(call.transform, call.layout);
    // Sized before process() fills it and not resized again during assembly, so the pointers
    // handed out by vertex stay valid. Entry 0 holds vertex firstVertex.
    m_processed.resize(vertexCount);
    m_vertexPipeline.process(sources, firstVertex, vertexCount, m_processed.data());

    // Position k of the primitive stream -> processed vertex, none when an index is out of range.
    auto vertex = [&](UINT k) -> const ProcessedVertex* {
        // Without indices the position is itself the entry: the unindexed draws pass as
        // vertexCount exactly the number of vertices their primitives use.
        if (!indices.data) return &m_processed[k];
        std::uint32_t index;
        if (indices.wide) {
            // Copied bytewise because the address may be unaligned: in a memory draw the indices
            // begin wherever the vertex bytes end.
            std::memcpy(&index, indices.data + 4 * static_cast<std::size_t>(k), 4);
        } else {
            std::uint16_t narrow;
            std::memcpy(&narrow, indices.data + 2 * static_cast<std::size_t>(k), 2);
            index = narrow;
        }
        // Turns an index into an entry of m_processed. With baseVertex 100 and a lowest index of
        // 4, firstVertex is 104, so index 6 gives 100 + 6 - 104 = 2. Signed 64-bit arithmetic lets
        // an index below the range show up as a negative slot.
        const std::int64_t slot = static_cast<std::int64_t>(baseVertex) + index - firstVertex;
        if (slot < 0 || slot >= static_cast<std::int64_t>(vertexCount)) {
            D3D9_LOG_ONCE("draw: index %u lies outside the vertex range given; the primitive is skipped", index);
            return nullptr;
        }
        return &m_processed[static_cast<std::size_t>(slot)];
    };

    for (UINT p = 0; p < primitiveCount; ++p) {
        // Two triangles (a, b, c) and (a, c, d) in a row, as fans and lists of rectangles give
        // them, go to the rasterizer together.
        if ((type == D3DPT_TRIANGLEFAN || type == D3DPT_TRIANGLELIST) && p + 1 < primitiveCount) {
            // The test for p + 1 above keeps this look ahead at the next triangle within the
            // vertices counted for the draw.
            const ProcessedVertex *a, *b, *c, *a2, *c2, *d;
            if (type == D3DPT_TRIANGLEFAN) {
                // Neighbouring fan triangles share the centre and one edge by construction: for p
                // = 0 they are (0, 1, 2) and (0, 2, 3).
                a = a2 = vertex(0), b = vertex(p + 1), c = c2 = vertex(p + 2), d = vertex(p + 3);
            } else {
                // In a list the second triangle names its shared corners again, so they have to be
                // compared. Indices 0, 1, 2, 0, 2, 3 give equal pointers, while an unindexed list
                // repeats the vertices and is matched by its bytes.
                a = vertex(3 * p), b = vertex(3 * p + 1), c = vertex(3 * p + 2);
                a2 = vertex(3 * p + 3), c2 = vertex(3 * p + 4), d = vertex(3 * p + 5);
            }
            auto same = [](const ProcessedVertex* x, const ProcessedVertex* y) {
                return x == y || std::memcmp(x, y, sizeof(ProcessedVertex)) == 0;
            };
            // A null pointer stands for an index out of range. Such a pair is not joined, so the
            // single-triangle path below drops only the triangle concerned.
            if (a && b && c && d && a2 && c2 && same(a, a2) && same(c, c2)) {
                m_vertexPipeline.drawQuad(*a, *b, *c, *d, m_rasterizer);
                // Accounts for the second triangle of the pair; the loop's own step accounts for
                // the first.
                ++p;
                continue;
            }
        }
        const ProcessedVertex *a, *b, *c = nullptr;
        switch (type) {
            case D3DPT_TRIANGLELIST:
                a = vertex(3 * p), b = vertex(3 * p + 1), c = vertex(3 * p + 2);
                break;
            case D3DPT_TRIANGLESTRIP:
                // Every other triangle of a strip is turned round so that all face the same way.
                a = vertex(p);
                // Triangle 0 takes positions 0, 1, 2 and triangle 1 takes 1, 3, 2. Swapping the
                // last two keeps position p as the first vertex in both cases.
                b = vertex((p & 1) ? p + 2 : p + 1);
                c = vertex((p & 1) ? p + 1 : p + 2);
                break;
            case D3DPT_TRIANGLEFAN:
                a = vertex(0), b = vertex(p + 1), c = vertex(p + 2);
                break;
            case D3DPT_LINELIST:
                a = vertex(2 * p), b = vertex(2 * p + 1);
                break;
            default:
                a = vertex(p), b = vertex(p + 1);
                break;  // line strip
        }
        // Lines leave c null, so the type has to be tested before the three-vertex check.
        if (type == D3DPT_LINELIST || type == D3DPT_LINESTRIP) {
            if (a && b) m_vertexPipeline.drawLine(*a, *b, m_rasterizer);
        } else if (a && b && c) {
            m_vertexPipeline.drawTriangle(*a, *b, *c, m_rasterizer);
        }
    }
}

namespace {

// Bytes of one vertex that a layout reads: the end of its furthest element.
UINT vertexExtent(const InputLayout& layout) {
    // Memory draws use this for the last vertex they copy, so the application need not provide the
    // unused bytes up to a full stride after it.
    UINT extent = 0;
    forEachElement(layout, [&](const InputElement& e) {
        if (e.present()) extent = std::max(extent, e.offset + declTypeSize(e.type));
    });
    return extent;
}

}  // namespace

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) {
    // Held for the whole call, so the checks, the recorded state and the handover to hold() all
    // see the same device state as long as other users take the same lock.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    UINT count;
    FrameCall call;
    // The order matters: bufferSources needs both the count and the layout that prepareDraw fills
    // in.
    if (FAILED(prepareDraw(PrimitiveType, PrimitiveCount, &count, &call.layout)) ||
        !bufferSources(call.layout, StartVertex, count, call.sources))
        return D3DERR_INVALIDCALL;
    drawCall(call, PrimitiveType, PrimitiveCount, call.layout, StartVertex, count, 0);
    streamIds(call);
    // Gives the call away; it must not be used after this.
    hold(std::move(call));
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                     UINT NumVertices, UINT startIndex, UINT primCount) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    UINT count;
    FrameCall call;
    const IndexBuffer* indexBuffer = m_indices.get();
    if (FAILED(prepareDraw(PrimitiveType, primCount, &count, &call.layout)) || NumVertices == 0 || !indexBuffer)
        return D3DERR_INVALIDCALL;
    const bool wide = indexBuffer->format() == D3DFMT_INDEX32;
    // Worked out in 64 bits because startIndex + count can exceed a UINT. Starting at index 6 and
    // using 6 narrow indices needs (6 + 6) * 2 = 24 bytes.
    const std::uint64_t indexBytes = (static_cast<std::uint64_t>(startIndex) + count) * (wide ? 4 : 2);
    if (indexBytes > indexBuffer->storage().size()) {
        logLine("draw: the index buffer is too short for the primitives drawn");
        return D3DERR_INVALIDCALL;
    }
    // Signed, because the base may be negative: base -10 with lowest index 12 starts at vertex 2.
    const std::int64_t first = static_cast<std::int64_t>(BaseVertexIndex) + MinVertexIndex;
    if (!bufferSources(call.layout, first, NumVertices, call.sources)) return D3DERR_INVALIDCALL;
    call.indices =
        IndexSource{indexBuffer->storage().data() + static_cast<std::size_t>(startIndex) * (wide ? 4 : 2), wide};
    call.indexId = indexBuffer->contentId();
    call.firstIndex = startIndex;
    // The cast to UINT cannot lose a sign, since bufferSources has refused a negative first. The
    // base is passed on as well because drawNow adds it to each index.
    drawCall(call, PrimitiveType, primCount, call.layout, static_cast<UINT>(first), NumVertices, BaseVertexIndex);
    streamIds(call);
    hold(std::move(call));
    return D3D_OK;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                                UINT VertexStreamZeroStride) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    UINT count;
    FrameCall call;
    if (FAILED(prepareDraw(PrimitiveType, PrimitiveCount, &count, &call.layout)) ||
        !memorySources(call.layout, pVertexStreamZeroData, VertexStreamZeroStride, call.sources))
        return D3DERR_INVALIDCALL;
    drawCall(call, PrimitiveType, PrimitiveCount, call.layout, 0, count, 0);
    const auto* bytes = static_cast<const std::uint8_t*>(pVertexStreamZeroData);
    call.fromMemory = true;
    // Copies whole strides up to the last vertex, then only the part the layout reads: 3 vertices
    // of stride 32 and extent 24 take 2 * 32 + 24 = 88 bytes.
    call.memory.assign(
        bytes, bytes + static_cast<std::size_t>(count - 1) * VertexStreamZeroStride + vertexExtent(call.layout));
    hold(std::move(call));
    // Drawing from memory leaves stream 0 unbound.
    m_streams[0].clear();
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                       UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                       const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    UINT count;
    FrameCall call;
    // The test for 0 comes before the subtraction, which would otherwise wrap to the largest UINT.
    if (FAILED(prepareDraw(PrimitiveType, PrimitiveCount, &count, &call.layout)) || NumVertices == 0 ||
        NumVertices - 1 > deviceCaps().MaxVertexIndex || !pIndexData ||
        (IndexDataFormat != D3DFMT_INDEX16 && IndexDataFormat != D3DFMT_INDEX32) ||
        !memorySources(call.layout, pVertexStreamZeroData, VertexStreamZeroStride, call.sources))
        return D3DERR_INVALIDCALL;
    drawCall(call, PrimitiveType, PrimitiveCount, call.layout, MinVertexIndex, NumVertices, 0);
    // The vertices up to the last of the range, then the indices.
    const bool wide = IndexDataFormat == D3DFMT_INDEX32;
    const auto* vertices = static_cast<const std::uint8_t*>(pVertexStreamZeroData);
    const auto* indices = static_cast<const std::uint8_t*>(pIndexData);
    // The copy starts at vertex 0, not at MinVertexIndex, so that vertex numbers still count from
    // the start of the data. With MinVertexIndex 4, NumVertices 4, stride 16 and extent 16 it is
    // (4 + 4 - 1) * 16 + 16 = 128 bytes.
    const std::size_t vertexBytes =
        (static_cast<std::size_t>(MinVertexIndex) + NumVertices - 1) * VertexStreamZeroStride +
        vertexExtent(call.layout);
    call.fromMemory = true;
    // Reserves room for both parts, so appending the indices does not reallocate and copy the
    // vertices again.
    call.memory.reserve(vertexBytes + static_cast<std::size_t>(count) * (wide ? 4 : 2));
    call.memory.assign(vertices, vertices + vertexBytes);
    call.memoryIndices = vertexBytes;
    call.memory.insert(call.memory.end(), indices, indices + static_cast<std::size_t>(count) * (wide ? 4 : 2));
    // Only the width is recorded; drawNow derives the index pointer from memoryIndices.
    call.indices.wide = wide;
    hold(std::move(call));
    // Drawing from memory leaves stream 0 and the indices unbound.
    m_streams[0].clear();
    m_indices.reset();
    return D3D_OK;
}

// Records which buffer contents and offsets the call reads. It must run after bufferSources has
// succeeded, which proves that every present element has a buffer; that is why the pointer is not
// tested here.
void Device::streamIds(FrameCall& call) const {
    forEachElement(call.layout, [&](const InputElement& e) {
        if (!e.present()) return;
        const Stream& s = m_streams[e.stream];
        call.sourceIds[e.stream] = s.buffer.get()->contentId();
        call.sourceOffsets[e.stream] = s.offset;
    });
}

}  // namespace d3d9
