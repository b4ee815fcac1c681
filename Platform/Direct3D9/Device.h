// The software device: render states, the back buffer and depth buffer, resource creation,
// drawing through the vertex pipeline and the rasterizer, and presentation into the window.
// Every method takes the device's lock, so any thread may call it.
//
// A frame's clears and draws are held, with all they read, until the frame is presented or
// until something reads the pixels or changes what the held calls read. A frame whose calls,
// states and resource contents repeat the last presented frame's exactly, and whose first call
// clears the whole target, is then neither rasterised nor presented again: the back buffer and
// the window already hold its picture. The caller sees the same results and the same pacing.
#pragma once

#include "Direct3D9/Rasterizer.h"
#include "Direct3D9/Resources.h"
#include "Direct3D9/VertexPipeline.h"

#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace d3d9 {

// Whether a clear of the whole depth buffer waits until depth is next read or written (the
// default). Off, every clear writes at once; both give the same pictures and depth values.
void setLazyDepthClear(bool on);

// Whether a frame that repeats the last one exactly is left undrawn (the default). Off, every
// frame is rasterised and presented; both give the same pictures.
void setRepeatedFramesSkipped(bool on);

class Device final : public RefCounted<IDirect3DDevice9> {
public:
    // `params` has been validated and completed by the caller (checkPresentation).
    Device(IDirect3D9* direct3d, HWND focusWindow, const D3DPRESENT_PARAMETERS& params);

    // Fills in the defaults (window size, desktop format, one back buffer) and checks what this
    // device can do: D3D_OK, D3DERR_INVALIDCALL or D3DERR_NOTAVAILABLE (full screen refused, or
    // a full-screen back buffer larger than the display).
    static HRESULT checkPresentation(D3DPRESENT_PARAMETERS& params, HWND focusWindow);

    // Full screen: the device window covers the whole display at the display's own size (its
    // mode is never changed) and pictures are stretched over it; windowed, it no longer does.
    // Made by the creation and by every reset that succeeds; not under the device's lock, as
    // it runs on the window's thread.
    void applyWindowMode();

    HRESULT TestCooperativeLevel() override;
    HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
    HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
    HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const void* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface9** ppBackBuffer) override;

    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                    IDirect3DVertexDeclaration9** ppDecl) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
    HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override;
    HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override;
    HRESULT LightEnable(DWORD Index, BOOL Enable) override;
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;

    HRESULT SetFVF(DWORD FVF) override;
    HRESULT GetFVF(DWORD* pFVF) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                            UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                            UINT* pStride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
    HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;
    HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
    HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, INT BaseVertexIndex, UINT MinVertexIndex,
                                 UINT NumVertices, UINT startIndex, UINT primCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;

    // Test hooks (D3D9Testing.h).
    void copyBackBuffer(int* width, int* height, std::vector<std::uint32_t>* pixels);
    void setCooperativeState(HRESULT state);
    unsigned presentCount();
    unsigned repeatedFrameCount();
    unsigned refreshWaitCount();
    void copyDepthBuffer(std::vector<float>* depth);
    void setPixelsDrawn(bool on);

    // Rasterises the calls held for the current frame. Any thread (resources call it before
    // their contents change or go).
    void makePendingDrawing();

private:
    ~Device() override;

    static constexpr int kRenderStates = 256;
    static constexpr int kStageStates = 33;
    static constexpr int kSamplers = 16;
    static constexpr int kSamplerStates = 14;

    struct Stream {
        Ref<VertexBuffer> buffer;
        UINT offset = 0;
        UINT stride = 0;

        void clear() {
            buffer.reset();
            offset = stride = 0;
        }
    };

    struct LightSlot {
        D3DLIGHT9 light;
        bool enabled = false;
    };

    // What a draw reads its indices from: none, a buffer's bytes or caller memory.
    struct IndexSource {
        const std::uint8_t* data = nullptr;
        bool wide = false;  // 32-bit indices
    };

    // One clear or draw of a frame with everything it reads: a draw's states, and the
    // resources it reads by content id (their bytes stay where they are until the call is made:
    // see DeviceLink::beforeChange), or a copy of the caller's memory it draws from.
    struct FrameCall {
        bool clear = false;
        // Clear.
        std::vector<D3DRECT> rects;  // none: the viewport
        DWORD flags = 0;
        D3DCOLOR colour = 0;
        float z = 0.0f;
        D3DVIEWPORT9 viewport{};
        // Draw.
        PipelineState state;
        std::uint64_t textureIds[kMaxStages] = {};
        TransformSetup transform;
        InputLayout layout;
        D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
        UINT primitiveCount = 0, firstVertex = 0, vertexCount = 0;
        INT baseVertex = 0;
        VertexSource sources[kMaxStreams];  // buffers' bytes; stream 0 of a draw from memory is `memory`
        std::uint64_t sourceIds[kMaxStreams] = {};
        UINT sourceOffsets[kMaxStreams] = {};
        IndexSource indices;  // a buffer's bytes, or `memory` from `memoryIndices` on
        std::uint64_t indexId = 0;
        UINT firstIndex = 0;
        bool fromMemory = false;
        std::vector<std::uint8_t> memory;  // vertices then indices of a draw from memory
        std::size_t memoryIndices = 0;
    };

    static bool sameCall(const FrameCall& a, const FrameCall& b);
    // Whether the frame's picture depends on its calls alone: it starts by clearing the whole
    // target (and the depth buffer, when it tests depth).
    bool standsAlone(const std::vector<FrameCall>& frame) const;
    void hold(FrameCall&& call);
    void makeHeldCalls();
    void make(const FrameCall& call);
    void clearNow(const FrameCall& call);
    void drawNow(const FrameCall& call);
    // After a Present: this frame becomes the last one; `shown`: its picture is in the back
    // buffer and the window (false when the present failed).
    void endFrame(bool shown);
    // A draw's states, vertex layout and vertex range.
    void drawCall(FrameCall& call, D3DPRIMITIVETYPE type, UINT primitiveCount, const InputLayout& layout,
                  UINT firstVertex, UINT vertexCount, INT baseVertex);
    // The content ids and offsets of the buffers a draw from buffers reads.
    void streamIds(FrameCall& call) const;

    HRESULT resetLocked(D3DPRESENT_PARAMETERS* pPresentationParameters);
    void createBuffers();
    void settleDepth();
    void resetStates();
    D3DMATRIX* transformSlot(D3DTRANSFORMSTATETYPE state);  // none for states the device lacks
    HRESULT currentLayout(InputLayout* layout) const;
    PipelineState pipelineState() const;
    TransformSetup transformSetup(int stageCount) const;

    // Checks common to the draw calls: the vertex (or index) count the primitives need and the
    // current vertex layout.
    HRESULT prepareDraw(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT* vertexCount, InputLayout* layout) const;
    // Where vertices first .. first+count-1 come from, out of the bound streams; false (with a
    // log line) when a stream the layout reads is missing or too short.
    bool bufferSources(const InputLayout& layout, std::int64_t first, UINT count, VertexSource* sources) const;
    // Stream 0 from caller memory; false when the layout reads another stream.
    static bool memorySources(const InputLayout& layout, const void* data, UINT stride, VertexSource* sources);

    // Recursive: a resource released by a device call while the lock is held makes the held
    // drawing first, through the same lock.
    std::recursive_mutex m_mutex;
    IDirect3D9* m_direct3d;
    std::shared_ptr<DeviceLink> m_link;
    HWND m_focusWindow;
    D3DPRESENT_PARAMETERS m_params;

    Surface* m_backBuffer = nullptr;  // one reference held by the device
    std::vector<float> m_depth;  // empty without a depth buffer
    bool m_depthHasStencil = false;
    // A clear of the whole depth buffer is only recorded; whatever next reads or writes depth
    // writes it first (settleDepth). 2D drawing never does, so its per-frame clear costs nothing.
    bool m_depthClearPending = false;
    float m_pendingDepth = 1.0f;

    DWORD m_renderStates[kRenderStates];
    DWORD m_stageStates[kMaxStages][kStageStates];
    DWORD m_samplerStates[kSamplers][kSamplerStates];
    D3DMATRIX m_world, m_view, m_projection, m_textureMatrices[kMaxStages];
    D3DVIEWPORT9 m_viewport;
    D3DMATERIAL9 m_material;
    std::map<DWORD, LightSlot> m_lights;

    Ref<Texture> m_textures[kMaxStages];
    Stream m_streams[kMaxStreams];
    Ref<IndexBuffer> m_indices;
    Ref<VertexDeclaration> m_declaration;
    DWORD m_fvf = 0;

    bool m_inScene = false;
    HRESULT m_cooperative = D3D_OK;
    unsigned m_presents = 0;
    unsigned m_repeats = 0;  // presents of a frame that repeated the last and was not drawn
    unsigned m_refreshWaits = 0;  // presents that waited for the display's refresh
    std::chrono::steady_clock::time_point m_lastShown;  // when the last shown picture's refresh came

    std::vector<FrameCall> m_frame;  // the calls of the frame so far
    std::size_t m_made = 0;  // how many of them are rasterised
    bool m_frameComplete = true;  // false once a call was made and not kept (a very long frame)
    std::vector<FrameCall> m_lastFrame;  // the calls of the last presented frame
    bool m_lastFrameShown = false;  // the back buffer and window hold the last frame's picture
    bool m_lastFrameOnWindow = false;  // the last picture reached a window
    std::uint64_t m_shownBackBuffer = 0;  // the back buffer's content id then
    int m_shownWidth = 0, m_shownHeight = 0;  // the window's client size then
    RECT m_shownArea{};  // where in the client area the picture went then (all 0: the whole)
    bool m_coversDisplay = false;  // a full-screen mode made the window cover the display

    // Off (a test's switch), the calls are taken, checked and held as ever but never made:
    // nothing is cleared, rasterised or presented, and no frame counts as shown.
    bool m_pixelsDrawn = true;
    bool m_pixelsBehind = false;  // calls were left unmade since the picture was last drawn whole

    Rasterizer m_rasterizer;
    VertexPipeline m_vertexPipeline;
    std::vector<ProcessedVertex> m_processed;
};

}  // namespace d3d9
