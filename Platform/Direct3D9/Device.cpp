/*
 * Implements a fixed-function Direct3D 9 device that draws into a back buffer and a depth buffer
 * in program memory. State setters only store values; clears and draws are recorded as calls in
 * m_frame and made later, so that Present can compare the frame with the last one and skip both
 * drawing and copying when they match. hold queues a call, makeHeldCalls makes those from m_made
 * on, and endFrame turns the list into the one the next frame is compared with. A recursive mutex
 * guards the changing state. m_link is shared with the resources and carries the device pointer,
 * the count of default-pool resources and the pending-drawing flag.
 */
#include "Direct3D9/Device.h"

#include "Direct3D9/Adapter.h"
#include "Direct3D9/D3D9Testing.h"
#include "Direct3D9/Log.h"
#include "Direct3D9/PixelSpans.h"
#include "Win32/WindowSurface.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace d3d9 {

namespace {

D3DMATRIX identity() {
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// While this is on, a depth clear of the whole buffer is only noted, with its value in
// m_pendingDepth, and settleDepth fills the buffer later.
bool g_lazyDepthClear = true;
// While this is off, hold makes each call as it comes and Present takes no frame for a repeat.
bool g_skipRepeatedFrames = true;

// Calls held for a frame beyond this many are made at once and the frame is not compared.
constexpr std::size_t kMaxHeldCalls = 4096;

// Compares bit patterns, not values: 0.0f and -0.0f differ, and a NaN equals itself. That suits
// the frame comparison, where a needless difference costs one redraw but a wrong match would leave
// an old picture standing.
template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Whether two draws transform and light their vertices alike. The light counts are compared before
// std::equal, which reads as many lights from b as a has.
bool sameTransform(const TransformSetup& a, const TransformSetup& b) {
    return sameBytes(a.world, b.world) && sameBytes(a.view, b.view) && sameBytes(a.projection, b.projection) &&
           sameBytes(a.viewport, b.viewport) && a.lighting == b.lighting && a.lights.size() == b.lights.size() &&
           std::equal(a.lights.begin(), a.lights.end(), b.lights.begin(),
                      [](const D3DLIGHT9& x, const D3DLIGHT9& y) { return sameBytes(x, y); }) &&
           sameBytes(a.material, b.material) && a.ambient == b.ambient && a.colourVertex == b.colourVertex &&
           a.normalizeNormals == b.normalizeNormals && a.localViewer == b.localViewer &&
           a.diffuseSource == b.diffuseSource && a.ambientSource == b.ambientSource &&
           a.emissiveSource == b.emissiveSource && a.stageCount == b.stageCount &&
           sameBytes(a.texCoordIndex, b.texCoordIndex);
}

}  // namespace

// A clear already pending when this is turned off stays pending; settleDepth looks at
// m_depthClearPending, not at the switch.
void setLazyDepthClear(bool on) { g_lazyDepthClear = on; }

// Calls held when this is turned off are made together with the next one held, or at the latest by
// Present, as both read the switch anew.
void setRepeatedFramesSkipped(bool on) { g_skipRepeatedFrames = on; }

// --- Creation --------------------------------------------------------------------------------

HRESULT Device::checkPresentation(D3DPRESENT_PARAMETERS& p, HWND focusWindow) {
    // Works on p in place and fills in what was left open: the back-buffer count and, in a window,
    // the size and format. A failure can leave p partly filled, so resetLocked passes a copy.
    const HWND window = p.hDeviceWindow ? p.hDeviceWindow : focusWindow;
    if (!window) return D3DERR_INVALIDCALL;
    // The swap effects run from DISCARD (1) to COPY (3), so a structure left zeroed is refused
    // here.
    if (p.SwapEffect < D3DSWAPEFFECT_DISCARD || p.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    // Settled before the count is checked: the copy swap effect with a count of 0 becomes 1 and
    // passes, with 2 it fails.
    if (p.BackBufferCount == 0) p.BackBufferCount = 1;
    if (p.BackBufferCount > 3 || (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount != 1))
        return D3DERR_INVALIDCALL;
    if (p.MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_INVALIDCALL;
    if (p.EnableAutoDepthStencil && !isDepthFormat(p.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;

    if (p.Windowed) {
        // Each side given as 0 is taken from the client area on its own: 0 by 480 over a client
        // area of 640 by 400 gives 640 by 480.
        if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
            int w = 0, h = 0;
            if (!win32::clientSize(window, &w, &h) || w <= 0 || h <= 0) {
                logLine("device: no back-buffer size given and the window's client size is unknown");
                return D3DERR_INVALIDCALL;
            }
            if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(w);
            if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(h);
        }
        if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = desktopMode().Format;
        // A refresh rate can be chosen only in full screen; in a window the desktop's applies.
        if (p.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    } else {
        // Tested before the size and format, so an adapter that refuses full screen answers
        // D3DERR_NOTAVAILABLE even when those are invalid too.
        if (fullScreenRefused()) {
            logLine("device: full screen refused by the adapter");
            return D3DERR_NOTAVAILABLE;
        }
        if (!isDisplayFormat(p.BackBufferFormat) || p.BackBufferWidth == 0 || p.BackBufferHeight == 0)
            return D3DERR_INVALIDCALL;
        // Full screen shows the back buffer over the whole display at the display's own size,
        // never smaller than the picture: a smaller display offers no mode for it.
        const D3DDISPLAYMODE display = desktopMode();
        // On a display of 1920 by 1080, a back buffer of 1280 by 720 or 1920 by 1080 passes, and
        // 1920 by 1200 is refused for its height alone.
        if (p.BackBufferWidth > display.Width || p.BackBufferHeight > display.Height) {
            logLine("device: full screen of %u by %u refused: the display is %u by %u", p.BackBufferWidth,
                    p.BackBufferHeight, display.Width, display.Height);
            return D3DERR_NOTAVAILABLE;
        }
    }
    // Comes last so that it also covers a size taken from the client area and a format taken from
    // the desktop.
    if (!isBackBufferFormat(p.BackBufferFormat) || p.BackBufferWidth > kMaxTextureSize ||
        p.BackBufferHeight > kMaxTextureSize)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// Expects params as checkPresentation leaves them, because createBuffers allocates from the size
// and format without a check of its own. The window is not touched here; applyWindowMode does
// that.
Device::Device(IDirect3D9* direct3d, HWND focusWindow, const D3DPRESENT_PARAMETERS& params)
    : m_direct3d(direct3d), m_link(std::make_shared<DeviceLink>()), m_focusWindow(focusWindow), m_params(params) {
    m_direct3d->AddRef();
    // Resources share the link and can keep it alive longer than the device, so the destructor
    // sets this pointer back to null.
    m_link->device = this;
    createBuffers();
    resetStates();
}

// Brings the window into line with m_params.Windowed. The lock covers only the reading and
// updating of members and is released before coverDisplay, so the device is not held while the
// window changes.
void Device::applyWindowMode() {
    HWND window;
    bool cover;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        window = m_params.hDeviceWindow ? m_params.hDeviceWindow : m_focusWindow;
        cover = !m_params.Windowed;
        // Acts only on a change: a reset from one full-screen size to another leaves the window as
        // it is.
        if (cover == m_coversDisplay) return;
        m_coversDisplay = cover;
    }
    if (!win32::coverDisplay(window, cover))
        logLine("device: the device window is no window of this program; full screen %s nothing",
                cover ? "covers" : "leaves");
}

// Lets go in order: the display first, then the link's pointer, then the bound resources and the
// back buffer, and last the reference to m_direct3d that the constructor took.
Device::~Device() {
    // A full-screen device gives the display back, as one that restores the display mode would.
    if (m_coversDisplay) win32::coverDisplay(m_params.hDeviceWindow ? m_params.hDeviceWindow : m_focusWindow, false);
    {
        // Cleared before any member goes, and under the link's own mutex, so code that holds that
        // mutex finds either a whole device or null.
        std::lock_guard<std::mutex> lock(m_link->mutex);
        m_link->device = nullptr;
    }
    for (auto& t : m_textures) t.reset();
    for (auto& s : m_streams) s.buffer.reset();
    m_indices.reset();
    m_declaration.reset();
    if (m_backBuffer) m_backBuffer->Release();
    m_direct3d->Release();
}

// Makes the back buffer and, if asked for, the depth buffer from m_params. The device owns one
// reference to the back buffer, released here when it is replaced and in the destructor. An empty
// m_depth means there is no depth buffer, which is what Clear tests.
void Device::createBuffers() {
    if (m_backBuffer) m_backBuffer->Release();
    m_backBuffer = new Surface(
        std::make_unique<PixelStore>(m_params.BackBufferFormat, m_params.BackBufferWidth, m_params.BackBufferHeight),
        m_link, D3DUSAGE_RENDERTARGET);
    m_depth.clear();
    m_depthHasStencil = false;
    // A pending clear belongs to the old buffer; kept, it would later fill the new one with the
    // old depth.
    m_depthClearPending = false;
    if (m_params.EnableAutoDepthStencil) {
        // One float for each pixel, row after row without padding, starting at the far value 1.
        // The cast makes the product a size_t rather than a 32-bit one.
        m_depth.assign(static_cast<std::size_t>(m_params.BackBufferWidth) * m_params.BackBufferHeight, 1.0f);
        m_depthHasStencil = hasStencil(m_params.AutoDepthStencilFormat);
    }
}

// Fills in the depth clear that clearNow put off. It must run before anything reads m_depth or
// writes part of it; run after a partial write, it would wipe the new values.
void Device::settleDepth() {
    if (!m_depthClearPending) return;
    m_depthClearPending = false;
    pixelRoutines().fillDepth(m_depth.data(), m_depth.size(), m_pendingDepth);
}

// Puts every state back to its starting value and drops the bound textures, streams, indices and
// declaration. The arrays are zeroed first, so only starting values other than 0 need a line
// below. Reads m_params for the depth test and the viewport, so those must be current.
void Device::resetStates() {
    std::fill(std::begin(m_renderStates), std::end(m_renderStates), 0u);
    DWORD* rs = m_renderStates;
    rs[D3DRS_ZENABLE] = m_params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = TRUE;
    rs[D3DRS_LASTPIXEL] = TRUE;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFFu;
    rs[D3DRS_CLIPPING] = TRUE;
    rs[D3DRS_LIGHTING] = TRUE;
    rs[D3DRS_COLORVERTEX] = TRUE;
    rs[D3DRS_LOCALVIEWER] = TRUE;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_AMBIENTMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_EMISSIVEMATERIALSOURCE] = D3DMCS_MATERIAL;
    rs[D3DRS_MULTISAMPLEANTIALIAS] = TRUE;
    // One bit each for red, green, blue and alpha: all four channels are written.
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;

    for (int s = 0; s < kMaxStages; ++s) {
        DWORD* ts = m_stageStates[s];
        std::fill(ts, ts + kStageStates, 0u);
        // Only stage 0 starts active: its colour is texture times current, which at the first
        // stage is the diffuse colour, and its alpha comes from the texture. A disabled colour
        // operation at stage 1 ends the chain there.
        ts[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        ts[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        ts[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        ts[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        ts[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Stage s starts out reading texture coordinate set s.
        ts[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(s);
        ts[D3DTSS_COLORARG0] = ts[D3DTSS_ALPHAARG0] = ts[D3DTSS_RESULTARG] = D3DTA_CURRENT;
        m_textureMatrices[s] = identity();
        m_textures[s].reset();
    }
    for (auto& sampler : m_samplerStates) {
        std::fill(sampler, sampler + kSamplerStates, 0u);
        sampler[D3DSAMP_ADDRESSU] = sampler[D3DSAMP_ADDRESSV] = sampler[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        sampler[D3DSAMP_MAGFILTER] = sampler[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        sampler[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        sampler[D3DSAMP_MAXANISOTROPY] = 1;
    }
    m_world = m_view = m_projection = identity();
    // Covers the whole back buffer with depth from 0 to 1.
    m_viewport = D3DVIEWPORT9{0, 0, m_params.BackBufferWidth, m_params.BackBufferHeight, 0.0f, 1.0f};
    m_material = D3DMATERIAL9{};
    m_lights.clear();
    for (auto& s : m_streams) s.clear();
    m_indices.reset();
    m_declaration.reset();
    m_fvf = 0;
    m_inScene = false;
}

// --- Device state and presentation -----------------------------------------------------------

HRESULT Device::TestCooperativeLevel() {
    // Reports the state as resetLocked or setCooperativeState last left it; nothing is probed
    // here.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_cooperative;
}

HRESULT Device::GetDirect3D(IDirect3D9** ppD3D9) {
    if (!ppD3D9) return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own and has to release it.
    m_direct3d->AddRef();
    *ppD3D9 = m_direct3d;
    return D3D_OK;
}

HRESULT Device::GetDeviceCaps(D3DCAPS9* pCaps) {
    if (!pCaps) return D3DERR_INVALIDCALL;
    *pCaps = deviceCaps();
    return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) {
    if (!pMode || iSwapChain != 0) return D3DERR_INVALIDCALL;
    *pMode = desktopMode();
    return D3D_OK;
}

// The window follows only a reset that succeeded. After a failed one, m_params, the buffers and
// the window stay as they were.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) {
    const HRESULT hr = resetLocked(pPresentationParameters);
    if (SUCCEEDED(hr)) applyWindowMode();
    return hr;
}

HRESULT Device::resetLocked(D3DPRESENT_PARAMETERS* pPresentationParameters) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!pPresentationParameters) return D3DERR_INVALIDCALL;
    // The frame in hand was recorded against the old buffer, so it is drawn and closed first, even
    // if the reset is then refused. Closing it as not shown keeps the next frame from passing as
    // its repeat.
    makeHeldCalls();
    endFrame(false);
    // A lost device stays lost: Reset can succeed only once the state has moved on from
    // D3DERR_DEVICELOST.
    if (m_cooperative == D3DERR_DEVICELOST) return D3DERR_DEVICELOST;
    if (m_backBuffer->refCount() > 1 || m_link->defaultPoolResources.load() > 1) {
        // The back buffer itself is the one default-pool resource the device keeps.
        logLine("device: reset refused while the back buffer or default-pool resources are held");
        // From here until a reset succeeds, Present answers D3DERR_DEVICELOST and
        // TestCooperativeLevel reports this state.
        m_cooperative = D3DERR_DEVICENOTRESET;
        return D3DERR_INVALIDCALL;
    }
    // Checked on a copy, so neither the caller's structure nor m_params changes when the check
    // fails.
    D3DPRESENT_PARAMETERS params = *pPresentationParameters;
    const HRESULT hr = checkPresentation(params, m_focusWindow);
    if (FAILED(hr)) {
        m_cooperative = D3DERR_DEVICENOTRESET;
        return hr;
    }
    *pPresentationParameters = params;
    // Stored first, because createBuffers takes the sizes and formats from m_params and
    // resetStates the viewport and the depth test.
    m_params = params;
    createBuffers();
    resetStates();
    m_cooperative = D3D_OK;
    return D3D_OK;
}

// Shows the frame, or finds that it repeats the last one and leaves everything standing. Every way
// out passes through endFrame, so the next call recorded starts a new frame. The lock is a
// unique_lock because the wait for the refresh gives it up early.
HRESULT Device::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                        const void* pDirtyRegion) {
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    // The whole back buffer is presented, over the whole client area or, with the copy swap
    // effect, over a rectangle of it.
    const bool areaRefused = pDestRect && (m_params.SwapEffect != D3DSWAPEFFECT_COPY ||
                                           pDestRect->right <= pDestRect->left || pDestRect->bottom <= pDestRect->top);
    if (pSourceRect || pDirtyRegion || areaRefused) {
        D3D9_LOG_ONCE(
            "present: only whole back buffers are presented, over a rectangle only with the copy swap effect");
        // Even a refused present has its calls made, so the back buffer holds what was asked for.
        // The frame then ends as not shown and cannot serve for comparison.
        makeHeldCalls();
        endFrame(false);
        return D3DERR_INVALIDCALL;
    }
    // All zero when no rectangle is given, so that two presents over the whole client area compare
    // equal as bytes.
    const RECT area = pDestRect ? *pDestRect : RECT{};
    // Any state but D3D_OK is answered as lost, D3DERR_DEVICENOTRESET included.
    if (m_cooperative != D3D_OK) {
        makeHeldCalls();
        endFrame(false);
        return D3DERR_DEVICELOST;
    }
    if (!m_pixelsDrawn) {
        // Nothing reaches the back buffer or the window, so there is no refresh to wait for.
        makeHeldCalls();
        // These frames are not counted in m_presents either.
        endFrame(false);
        return D3D_OK;
    }
    // An override holds for this call only; after it come the device window and then the focus
    // window.
    const HWND window = hDestWindowOverride      ? hDestWindowOverride
                        : m_params.hDeviceWindow ? m_params.hDeviceWindow
                                                 : m_focusWindow;
    // Starts at 0 by 0, so a window whose size cannot be read still has a definite size to compare
    // with the last one.
    int windowWidth = 0, windowHeight = 0;
    win32::clientSize(window, &windowWidth, &windowHeight);
    // The back buffer and the window already hold this frame's picture when it repeats the
    // last one and nothing else touched either since (a window the display gave a new size, even
    // the one it had, lost its picture).
    const bool repeated = g_skipRepeatedFrames && m_made == 0 && m_frameComplete && m_lastFrameShown &&
                          m_backBuffer->contentId() == m_shownBackBuffer && windowWidth == m_shownWidth &&
                          windowHeight == m_shownHeight && std::memcmp(&area, &m_shownArea, sizeof area) == 0 &&
                          m_frame.size() == m_lastFrame.size() && standsAlone(m_frame) &&
                          std::equal(m_frame.begin(), m_frame.end(), m_lastFrame.begin(), sameCall) &&
                          (!m_lastFrameOnWindow || win32::holdsLastPicture(window));
    bool shown;
    // The held calls of a repeated frame are never made; endFrame drops them. If the last frame
    // was calls A and B and this one holds A and B again, the back buffer already has their
    // result. Whether the window shows it is carried over from the last frame.
    if (repeated) {
        shown = m_lastFrameOnWindow;
        ++m_repeats;
    } else {
        makeHeldCalls();
        // A texel takes 4 bytes, so a pitch of 640 texels is passed on as 2560 bytes.
        PixelStore& store = m_backBuffer->store();
        // Without a display the picture simply stays in the back buffer. The copy to the window
        // runs on the display thread under the device's lock: the program presents from the
        // display thread itself, and a device presented from another thread must not be used by
        // the display thread meanwhile (its lock waits serve nothing).
        shown =
            win32::presentPixels(window, store.texels(), static_cast<int>(store.width()),
                                 static_cast<int>(store.height()), static_cast<int>(store.texelPitch() * 4), pDestRect);
    }
    // Counts repeats as well, so m_presents less m_repeats is the number of pictures handed to
    // presentPixels.
    ++m_presents;
    // Must follow makeHeldCalls: it notes the back buffer's content id, which has to be that of
    // the finished picture. The window's size and area stored below belong to the same frame, and
    // the next Present compares against all of them.
    endFrame(true);
    m_lastFrameOnWindow = shown;
    m_shownWidth = windowWidth;
    m_shownHeight = windowHeight;
    m_shownArea = area;
    // A repeated frame changes nothing on the display, so it has no refresh to wait for: the
    // caller's own frame timer paces it, and the main thread sleeps once per frame, not twice.
    if (!shown || repeated || m_params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE) return D3D_OK;

    // A shown picture waits for the display's next refresh (two with D3DPRESENT_INTERVAL_TWO),
    // so that frames come at the refresh rate; the device is free meanwhile.
    using Clock = std::chrono::steady_clock;
    const UINT refreshes = m_params.PresentationInterval == D3DPRESENT_INTERVAL_TWO ? 2 : 1;
    // At 60 Hz this is 1000000000 / 60 = 16666666 ns, and 33333333 ns for two refreshes. A
    // reported rate of 0 counts as 1, which keeps the division defined.
    const auto period = std::chrono::nanoseconds(1000000000LL * refreshes / std::max(1u, desktopMode().RefreshRate));
    const Clock::time_point now = Clock::now();
    // At 60 Hz, a present 10 ms after the last one waits about 6.7 ms more. One that comes 40 ms
    // after goes at once and counts from now, so a late frame is not followed by a burst of early
    // ones.
    const Clock::time_point next = std::max(now, m_lastShown + period);
    m_lastShown = next;
    ++m_refreshWaits;
    // No member is touched after this point; the sleep needs only the local `next`.
    lock.unlock();
    std::this_thread::sleep_until(next);
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                              IDirect3DSurface9** ppBackBuffer) {
    // Only back buffer 0 can be asked for, whatever BackBufferCount says, as the device keeps a
    // single one. While the caller holds the reference it gets here, resetLocked refuses to reset.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!ppBackBuffer || iSwapChain != 0 || iBackBuffer != 0 || Type != D3DBACKBUFFER_TYPE_MONO)
        return D3DERR_INVALIDCALL;
    m_backBuffer->AddRef();
    *ppBackBuffer = m_backBuffer;
    return D3D_OK;
}

// --- Resources -------------------------------------------------------------------------------

HRESULT Device::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
    // Uses nothing of the device but m_link and takes no lock. The result is set to null before
    // the other checks, so a failed call leaves no stale pointer behind.
    if (!ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    // The pools run from DEFAULT (0) to SCRATCH (3), so one comparison covers the range.
    if (pSharedHandle || Width == 0 || Height == 0 || Width > kMaxTextureSize || Height > kMaxTextureSize ||
        Pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if (!isTextureFormat(Format)) {
        logLine("texture format %u is not supported", static_cast<unsigned>(Format));
        return D3DERR_INVALIDCALL;
    }
    if (Format == D3DFMT_DXT1 && ((Width % 4) != 0 || (Height % 4) != 0)) return D3DERR_INVALIDCALL;
    // Dynamic is the one usage flag accepted; a render-target texture, for one, is refused here.
    if ((Usage & ~D3DUSAGE_DYNAMIC) != 0) {
        logLine("texture usage 0x%x is not supported", Usage);
        return D3DERR_INVALIDCALL;
    }
    // A dynamic texture cannot be managed: the runtime refuses the pair.
    if ((Usage & D3DUSAGE_DYNAMIC) && Pool == D3DPOOL_MANAGED) {
        logLine("a dynamic texture cannot be in the managed pool");
        return D3DERR_INVALIDCALL;
    }
    // Levels of 0 asks for the full chain. It passes the upper limit and is then replaced by the
    // chain's length, so the texture is made with a definite count.
    const UINT chain = fullChainLength(Width, Height);
    if (Levels > chain) return D3DERR_INVALIDCALL;
    if (Levels == 0) Levels = chain;
    *ppTexture = new Texture(m_link, Width, Height, Levels, Usage, Format, Pool);
    return D3D_OK;
}

HRESULT Device::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                   IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) {
    if (!ppVertexBuffer) return D3DERR_INVALIDCALL;
    *ppVertexBuffer = nullptr;
    if (pSharedHandle || Length == 0 || Pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    // An FVF of 0 means the buffer is not tied to a vertex format. Any other must be valid, and
    // the buffer must hold at least one such vertex: for a position and a normal, 24 bytes pass
    // and 23 do not.
    if (FVF != 0) {
        InputLayout layout;
        if (FAILED(layoutFromFvf(FVF, &layout)) || Length < layout.fvfStride) return D3DERR_INVALIDCALL;
    }
    *ppVertexBuffer = new VertexBuffer(m_link, Length, Usage, FVF, Pool);
    return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                  IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) {
    if (!ppIndexBuffer) return D3DERR_INVALIDCALL;
    *ppIndexBuffer = nullptr;
    if (pSharedHandle || Length == 0 || Pool > D3DPOOL_SCRATCH ||
        (Format != D3DFMT_INDEX16 && Format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *ppIndexBuffer = new IndexBuffer(m_link, Length, Usage, Format, Pool);
    return D3D_OK;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                        IDirect3DVertexDeclaration9** ppDecl) {
    if (!ppDecl) return D3DERR_INVALIDCALL;
    *ppDecl = nullptr;
    // One pass over the declaration yields both the layout and the list of its elements, which is
    // moved into the new object. Its error code goes to the caller unchanged.
    InputLayout layout;
    std::vector<D3DVERTEXELEMENT9> elements;
    const HRESULT hr = layoutFromDeclaration(pVertexElements, &layout, &elements);
    if (FAILED(hr)) return hr;
    *ppDecl = new VertexDeclaration(m_link, std::move(elements), layout);
    return D3D_OK;
}

// --- Frame -----------------------------------------------------------------------------------

HRESULT Device::BeginScene() {
    // The flag only pairs BeginScene with EndScene; Clear works outside a scene too.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_inScene) return D3DERR_INVALIDCALL;
    // A frame stays held while it could still become a repeat, that is, while it matches the
    // beginning of the last shown one. With A, B, C shown last, A, B is kept; A, X is made now,
    // and so is a frame already longer than three calls.
    m_inScene = false;
    // A frame that already differs from the last one is drawn now rather than at its present.
    if (m_made < m_frame.size() && !(m_lastFrameShown && m_frame.size() <= m_lastFrame.size() &&
                                     std::equal(m_frame.begin(), m_frame.end(), m_lastFrame.begin(), sameCall)))
        makeHeldCalls();
    return D3D_OK;
}

HRESULT Device::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD) {
    // Checks the arguments now, so that errors reach the caller, and records the clear for
    // clearNow to make later.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if ((Count > 0 && !pRects) || (Flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0)
        return D3DERR_INVALIDCALL;
    // createBuffers decides whether there is a depth buffer and whether its format has a stencil;
    // a clear of one that does not exist is an error, not ignored.
    if ((Flags & D3DCLEAR_ZBUFFER) && m_depth.empty()) return D3DERR_INVALIDCALL;
    if ((Flags & D3DCLEAR_STENCIL) && !m_depthHasStencil) return D3DERR_INVALIDCALL;

    FrameCall call;
    call.clear = true;
    // The rectangles and the viewport are copied, because the caller may change or free its own
    // before the clear is made.
    if (Count > 0) call.rects.assign(pRects, pRects + Count);
    call.flags = Flags;
    call.colour = Color;
    call.z = Z;
    call.viewport = m_viewport;
    hold(std::move(call));
    return D3D_OK;
}

// Makes a recorded clear. It uses the viewport stored in the call, not m_viewport, which may have
// changed since.
void Device::clearNow(const FrameCall& call) {
    const DWORD Flags = call.flags, Count = static_cast<DWORD>(call.rects.size());
    const D3DRECT* pRects = call.rects.data();
    const D3DVIEWPORT9& viewport = call.viewport;
    PixelStore& store = m_backBuffer->store();
    // Signed, so that rectangles with negative corners are clipped correctly against the viewport.
    const LONG vx0 = static_cast<LONG>(viewport.X), vy0 = static_cast<LONG>(viewport.Y);
    const LONG vx1 = vx0 + static_cast<LONG>(viewport.Width), vy1 = vy0 + static_cast<LONG>(viewport.Height);
    const D3DRECT whole{vx0, vy0, vx1, vy1};
    // With no rectangles given, the viewport itself is the single one to clear.
    const DWORD rects = Count > 0 ? Count : 1;
    // In a format without alpha the pixels are kept opaque: 0x00102030 is stored as 0xFF102030.
    const D3DCOLOR colour = store.format() == D3DFMT_A8R8G8B8 ? call.colour : (call.colour | 0xFF000000u);
    // Clamped to 0..1: 1.5 becomes 1 and -2 becomes 0. A NaN fails the first comparison and
    // becomes 0.
    const float depth = call.z >= 0.0f ? (call.z <= 1.0f ? call.z : 1.0f) : 0.0f;
    const UINT width = store.width(), height = store.height();
    for (DWORD i = 0; i < rects; ++i) {
        const D3DRECT& r = Count > 0 ? pRects[i] : whole;
        // With a viewport spanning 100 to 300, a rectangle from 50 to 150 clears 100 to 150. An
        // empty overlap is skipped, which also keeps x1 - x0 positive for the cast to an unsigned
        // count below.
        const LONG x0 = std::max(r.x1, vx0), y0 = std::max(r.y1, vy0);
        const LONG x1 = std::min(r.x2, vx1), y1 = std::min(r.y2, vy1);
        if (x0 >= x1 || y0 >= y1) continue;
        bool fillDepth = (Flags & D3DCLEAR_ZBUFFER) != 0;
        if (fillDepth) {
            const bool wholeBuffer =
                x0 <= 0 && y0 <= 0 && x1 >= static_cast<LONG>(width) && y1 >= static_cast<LONG>(height);
            if (wholeBuffer && g_lazyDepthClear) {
                // Replaces any clear still pending, since this one would overwrite every value of
                // it; only the latest depth is ever filled in.
                m_depthClearPending = true;
                m_pendingDepth = depth;
                fillDepth = false;
            } else {
                // The older pending clear has to go in first. Filled in later, it would wipe out
                // the rectangle about to be written.
                settleDepth();
            }
        }
        // A whole-target colour clear is made when the pixels are next used, and not at all
        // when the first drawing covers every pixel with an opaque picture.
        bool fillColour = (Flags & D3DCLEAR_TARGET) != 0;
        if (fillColour && x0 <= 0 && y0 <= 0 && x1 >= static_cast<LONG>(width) && y1 >= static_cast<LONG>(height)) {
            store.fillLater(colour);
            fillColour = false;
        }
        // Rows follow each other without padding: in a buffer 640 wide, row 2 from x = 10 starts
        // at index 2 * 640 + 10 = 1290. If both fills were put off above, the loop writes nothing.
        const auto n = static_cast<std::size_t>(x1 - x0);
        for (LONG y = y0; y < y1; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * width;
            if (fillColour) pixelRoutines().fill(store.pixels() + row + x0, n, colour);
            if (fillDepth) pixelRoutines().fillDepth(m_depth.data() + row + x0, n, depth);
        }
    }
}

// --- Held frames -----------------------------------------------------------------------------

bool Device::sameCall(const FrameCall& a, const FrameCall& b) {
    // Whether two recorded calls are taken to draw the same thing. Textures, vertex buffers and
    // index buffers are compared by the ids recorded with the call; their contents are not read. A
    // field added to FrameCall that affects the picture has to be compared here too, or Present
    // would keep an old picture for a changed frame.
    if (a.clear != b.clear) return false;
    // A clear is described by these fields alone, so those of a draw are not looked at.
    if (a.clear) {
        return a.rects.size() == b.rects.size() &&
               std::equal(a.rects.begin(), a.rects.end(), b.rects.begin(),
                          [](const D3DRECT& x, const D3DRECT& y) { return sameBytes(x, y); }) &&
               a.flags == b.flags && a.colour == b.colour && sameBytes(a.z, b.z) && sameBytes(a.viewport, b.viewport);
    }
    if (!(a.state == b.state) || !sameBytes(a.textureIds, b.textureIds) || !sameTransform(a.transform, b.transform) ||
        !(a.layout == b.layout) || a.type != b.type || a.primitiveCount != b.primitiveCount ||
        a.firstVertex != b.firstVertex || a.vertexCount != b.vertexCount || a.baseVertex != b.baseVertex ||
        a.fromMemory != b.fromMemory || a.indices.wide != b.indices.wide || a.indexId != b.indexId ||
        a.firstIndex != b.firstIndex || a.memoryIndices != b.memoryIndices || a.memory != b.memory ||
        !sameBytes(a.sourceIds, b.sourceIds) || !sameBytes(a.sourceOffsets, b.sourceOffsets))
        return false;
    // The buffers behind the streams were compared above by id and offset, so the stride is all
    // that is taken from sources.
    for (int s = 0; s < kMaxStreams; ++s) {
        if (a.sources[s].stride != b.sources[s].stride) return false;
    }
    return true;
}

// Whether the frame's picture depends on nothing drawn before it. Its first call must clear the
// colour of every pixel, and the depth as well if any draw tests it. Otherwise the same calls,
// blended over another picture for instance, could give another result, and equal calls would not
// prove an equal picture.
bool Device::standsAlone(const std::vector<FrameCall>& frame) const {
    if (frame.empty() || !frame.front().clear) return false;
    const FrameCall& first = frame.front();
    const LONG width = static_cast<LONG>(m_params.BackBufferWidth),
               height = static_cast<LONG>(m_params.BackBufferHeight);
    // clearNow clips to the viewport stored with the call, so a smaller one would leave a border
    // of the old picture.
    const D3DVIEWPORT9& v = first.viewport;
    if ((first.flags & D3DCLEAR_TARGET) == 0 || v.X != 0 || v.Y != 0 || static_cast<LONG>(v.Width) != width ||
        static_cast<LONG>(v.Height) != height)
        return false;
    // A single rectangle has to cover everything. Two halves that do so together are not
    // recognised; the frame is then drawn again, which costs time but shows the same picture.
    if (!first.rects.empty() && !std::any_of(first.rects.begin(), first.rects.end(), [&](const D3DRECT& r) {
            return r.x1 <= 0 && r.y1 <= 0 && r.x2 >= width && r.y2 >= height;
        }))
        return false;
    // Without a depth clear the old depths remain, and they matter only if some draw tests against
    // them.
    if (first.flags & D3DCLEAR_ZBUFFER) return true;
    return std::none_of(frame.begin(), frame.end(), [](const FrameCall& c) { return !c.clear && c.state.depthTest; });
}

// Adds a call to the current frame, and makes it at once if the frame can no longer be skipped.
void Device::hold(FrameCall&& call) {
    // Keeps the list from growing without end. After the list is emptied it no longer describes
    // the whole frame, so the frame is marked incomplete: the rest of it is made as it comes, and
    // the next frame is not compared with it.
    if (m_frame.size() >= kMaxHeldCalls) {
        makeHeldCalls();
        m_frame.clear();
        m_made = 0;
        m_frameComplete = false;
    }
    m_frame.push_back(std::move(call));
    // Once part of the frame is drawn it cannot be skipped: the rest is drawn as it comes.
    if (m_made > 0 || !m_frameComplete || !g_skipRepeatedFrames || !m_pixelsDrawn) {
        makeHeldCalls();
        return;
    }
    // Tells holders of the link that the pixels lag behind the recorded calls; makeHeldCalls and
    // endFrame take the flag back.
    m_link->drawingPending.store(true, std::memory_order_release);
}

// Makes the calls not yet made, in order. They stay in m_frame, because endFrame keeps the whole
// list for the next comparison. With 5 calls held and 3 made, the fourth and fifth are made; a
// second call in a row does nothing.
void Device::makeHeldCalls() {
    // The first drawing after frames whose pixels were not drawn. A frame that starts by clearing
    // everything hides the gap, so only other frames are reported.
    if (m_pixelsDrawn && m_pixelsBehind && m_made < m_frame.size()) {
        // Calls left unmade leave the picture they drew over missing.
        if (m_made > 0 || !standsAlone(m_frame))
            D3D9_LOG_ONCE(
                "device: a frame drawn over frames whose pixels were not drawn shows the last drawn "
                "picture beneath");
        m_pixelsBehind = false;
    }
    for (; m_made < m_frame.size(); ++m_made) make(m_frame[m_made]);
    m_link->drawingPending.store(false, std::memory_order_release);
}

// Carries out one recorded call. With pixels turned off it touches no buffer, yet makeHeldCalls
// still counts the call as made.
void Device::make(const FrameCall& call) {
    if (!m_pixelsDrawn) {
        // The frame cannot count as shown: its picture is not in the back buffer.
        m_frameComplete = false;
        m_pixelsBehind = true;
        return;
    }
    if (call.clear) {
        clearNow(call);
    } else {
        drawNow(call);
    }
}

// Closes the frame and makes it the one to compare with. Calls not yet made are dropped, so a path
// that needs their pixels runs makeHeldCalls first. The swap passes the old list's storage to
// m_frame, whose clear keeps the capacity, so steady frames need not allocate the list anew.
void Device::endFrame(bool shown) {
    m_lastFrame.swap(m_frame);
    m_frame.clear();
    // Read before the next line sets the flag for the new frame. A frame whose list was cut short,
    // or whose pixels were not drawn, must not count as shown.
    m_lastFrameShown = shown && m_frameComplete;
    m_frameComplete = true;
    m_made = 0;
    // Present compares this id with the current one to tell whether the back buffer has changed
    // since.
    m_shownBackBuffer = m_backBuffer->contentId();
    m_link->drawingPending.store(false, std::memory_order_release);
}

// Brings the pixels up to date on demand from outside. As the mutex is recursive, a thread already
// inside the device can call it too.
void Device::makePendingDrawing() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    makeHeldCalls();
}

// --- Fixed-function state --------------------------------------------------------------------

D3DMATRIX* Device::transformSlot(D3DTRANSFORMSTATETYPE state) {
    // Finds the matrix a state names, or null for one this device does not keep, such as the
    // further world matrices of vertex blending. Texture states are numbered in a row, so
    // D3DTS_TEXTURE2 gives index 2.
    if (state == D3DTS_WORLD) return &m_world;
    if (state == D3DTS_VIEW) return &m_view;
    if (state == D3DTS_PROJECTION) return &m_projection;
    if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) return &m_textureMatrices[state - D3DTS_TEXTURE0];
    return nullptr;
}

HRESULT Device::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) {
    // Affects later draws only: calls already held carry their own copy of the transforms, which
    // sameCall compares.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    D3DMATRIX* slot = transformSlot(State);
    if (!slot) logLine("transform state %u is not supported", static_cast<unsigned>(State));
    if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
    *slot = *pMatrix;
    return D3D_OK;
}

HRESULT Device::GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const D3DMATRIX* slot = transformSlot(State);
    if (!slot || !pMatrix) return D3DERR_INVALIDCALL;
    *pMatrix = *slot;
    return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* pViewport) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!pViewport) return D3DERR_INVALIDCALL;
    const D3DVIEWPORT9& v = *pViewport;
    // Added in 64 bits so that the sum cannot wrap: X of 4294967295 with a Width of 2 would give 1
    // in 32 bits and pass the check below.
    const std::uint64_t right = static_cast<std::uint64_t>(v.X) + v.Width;
    const std::uint64_t bottom = static_cast<std::uint64_t>(v.Y) + v.Height;
    // The depth range is tested in the positive and then negated, so that a NaN is refused too.
    // MinZ above MaxZ is accepted.
    if (v.Width == 0 || v.Height == 0 || right > m_params.BackBufferWidth || bottom > m_params.BackBufferHeight ||
        !(v.MinZ >= 0.0f && v.MinZ <= 1.0f && v.MaxZ >= 0.0f && v.MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    m_viewport = v;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* pViewport) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!pViewport) return D3DERR_INVALIDCALL;
    *pViewport = m_viewport;
    return D3D_OK;
}

HRESULT Device::SetMaterial(const D3DMATERIAL9* pMaterial) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!pMaterial) return D3DERR_INVALIDCALL;
    m_material = *pMaterial;
    return D3D_OK;
}

HRESULT Device::GetMaterial(D3DMATERIAL9* pMaterial) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!pMaterial) return D3DERR_INVALIDCALL;
    *pMaterial = m_material;
    return D3D_OK;
}

HRESULT Device::SetLight(DWORD Index, const D3DLIGHT9* pLight) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Writing !(Range >= 0) refuses a NaN as well as a negative range, for directional lights too.
    if (!pLight || pLight->Type < D3DLIGHT_POINT || pLight->Type > D3DLIGHT_DIRECTIONAL || !(pLight->Range >= 0.0f))
        return D3DERR_INVALIDCALL;
    // Creates the slot for a new index. For a known one only the light is replaced, so a light
    // that is on stays on.
    m_lights[Index].light = *pLight;
    return D3D_OK;
}

HRESULT Device::GetLight(DWORD Index, D3DLIGHT9* pLight) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_lights.find(Index);
    if (!pLight || it == m_lights.end()) return D3DERR_INVALIDCALL;
    *pLight = it->second.light;
    return D3D_OK;
}

HRESULT Device::LightEnable(DWORD Index, BOOL Enable) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_lights.find(Index);
    if (it == m_lights.end()) {
        // Enabling a light that was never set gives it the default: white, directional, along +z.
        LightSlot slot;
        slot.light = D3DLIGHT9{};
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        slot.light.Direction = {0.0f, 0.0f, 1.0f};
        it = m_lights.emplace(Index, slot).first;
    }
    // A light that is already on does not count as one more: with a limit of 8 and 8 lights on,
    // enabling one of them again passes and a ninth is refused. A slot just created for an index
    // stays in the map even then.
    if (Enable) {
        const auto enabled =
            std::count_if(m_lights.begin(), m_lights.end(), [](const auto& l) { return l.second.enabled; });
        if (!it->second.enabled && enabled >= static_cast<long>(deviceCaps().MaxActiveLights))
            return D3DERR_INVALIDCALL;
    }
    it->second.enabled = Enable != FALSE;
    return D3D_OK;
}

HRESULT Device::GetLightEnable(DWORD Index, BOOL* pEnable) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_lights.find(Index);
    if (!pEnable || it == m_lights.end()) return D3DERR_INVALIDCALL;
    *pEnable = it->second.enabled ? TRUE : FALSE;
    return D3D_OK;
}

HRESULT Device::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Only the index is checked, because it addresses the array; the value is stored as given, and
    // GetRenderState returns it unchanged.
    if (State >= static_cast<DWORD>(kRenderStates)) return D3DERR_INVALIDCALL;
    m_renderStates[State] = Value;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!pValue || State >= static_cast<DWORD>(kRenderStates)) return D3DERR_INVALIDCALL;
    *pValue = m_renderStates[State];
    return D3D_OK;
}

HRESULT Device::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (Stage >= static_cast<DWORD>(kMaxStages)) return D3DERR_INVALIDCALL;
    // Every texture object of this layer is a Texture.
    m_textures[Stage].reset(static_cast<Texture*>(static_cast<IDirect3DTexture9*>(pTexture)));
    return D3D_OK;
}

HRESULT Device::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!ppTexture || Stage >= static_cast<DWORD>(kMaxStages)) return D3DERR_INVALIDCALL;
    *ppTexture = m_textures[Stage].get();
    // The caller gets its own reference to release. An empty stage is no error: it gives D3D_OK
    // and a null texture.
    if (*ppTexture) (*ppTexture)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (Stage >= static_cast<DWORD>(kMaxStages) || Type >= static_cast<DWORD>(kStageStates)) return D3DERR_INVALIDCALL;
    m_stageStates[Stage][Type] = Value;
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!pValue || Stage >= static_cast<DWORD>(kMaxStages) || Type >= static_cast<DWORD>(kStageStates))
        return D3DERR_INVALIDCALL;
    *pValue = m_stageStates[Stage][Type];
    return D3D_OK;
}

HRESULT Device::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (Sampler >= static_cast<DWORD>(kSamplers) || Type >= static_cast<DWORD>(kSamplerStates))
        return D3DERR_INVALIDCALL;
    m_samplerStates[Sampler][Type] = Value;
    return D3D_OK;
}

HRESULT Device::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!pValue || Sampler >= static_cast<DWORD>(kSamplers) || Type >= static_cast<DWORD>(kSamplerStates))
        return D3DERR_INVALIDCALL;
    *pValue = m_samplerStates[Sampler][Type];
    return D3D_OK;
}

// --- Vertex input ----------------------------------------------------------------------------

HRESULT Device::SetFVF(DWORD FVF) {
    // An FVF and a vertex declaration are two ways to describe a vertex, and setting one clears
    // the other. An invalid FVF leaves both as they were; 0 clears both.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (FVF != 0) {
        // Needed only for the check; the layout itself is not kept, just the code.
        InputLayout layout;
        if (FAILED(layoutFromFvf(FVF, &layout))) return D3DERR_INVALIDCALL;
    }
    m_fvf = FVF;
    m_declaration.reset();
    return D3D_OK;
}

HRESULT Device::GetFVF(DWORD* pFVF) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!pFVF) return D3DERR_INVALIDCALL;
    *pFVF = m_fvf;
    return D3D_OK;
}

HRESULT Device::SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) {
    // The counterpart of SetFVF: the FVF goes to 0 even when pDecl is null, which leaves no vertex
    // description at all.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_declaration.reset(static_cast<VertexDeclaration*>(pDecl));
    m_fvf = 0;
    return D3D_OK;
}

HRESULT Device::GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!ppDecl) return D3DERR_INVALIDCALL;
    *ppDecl = m_declaration.get();
    if (*ppDecl) (*ppDecl)->AddRef();
    return D3D_OK;
}

HRESULT Device::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                UINT Stride) {
    // A null buffer unbinds the stream, but the offset and stride are stored all the same and
    // GetStreamSource returns them.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (StreamNumber >= static_cast<UINT>(kMaxStreams)) return D3DERR_INVALIDCALL;
    Stream& s = m_streams[StreamNumber];
    s.buffer.reset(static_cast<VertexBuffer*>(pStreamData));
    s.offset = OffsetInBytes;
    s.stride = Stride;
    return D3D_OK;
}

HRESULT Device::GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                                UINT* pStride) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // All three results are required, and none is written unless every argument is valid.
    if (!ppStreamData || !pOffsetInBytes || !pStride || StreamNumber >= static_cast<UINT>(kMaxStreams))
        return D3DERR_INVALIDCALL;
    const Stream& s = m_streams[StreamNumber];
    *ppStreamData = s.buffer.get();
    if (*ppStreamData) (*ppStreamData)->AddRef();
    *pOffsetInBytes = s.offset;
    *pStride = s.stride;
    return D3D_OK;
}

HRESULT Device::SetIndices(IDirect3DIndexBuffer9* pIndexData) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_indices.reset(static_cast<IndexBuffer*>(pIndexData));
    return D3D_OK;
}

HRESULT Device::GetIndices(IDirect3DIndexBuffer9** ppIndexData) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!ppIndexData) return D3DERR_INVALIDCALL;
    *ppIndexData = m_indices.get();
    if (*ppIndexData) (*ppIndexData)->AddRef();
    return D3D_OK;
}

// No programmable stages: only "none" is accepted.
HRESULT Device::SetVertexShader(IDirect3DVertexShader9* pShader) { return pShader ? D3DERR_INVALIDCALL : D3D_OK; }

// SetVertexShader accepts nothing but null, so null is the right answer at any time.
HRESULT Device::GetVertexShader(IDirect3DVertexShader9** ppShader) {
    if (!ppShader) return D3DERR_INVALIDCALL;
    *ppShader = nullptr;
    return D3D_OK;
}

// Pixel shaders are refused in the same way; the texture stage states decide how a pixel is
// coloured.
HRESULT Device::SetPixelShader(IDirect3DPixelShader9* pShader) { return pShader ? D3DERR_INVALIDCALL : D3D_OK; }

HRESULT Device::GetPixelShader(IDirect3DPixelShader9** ppShader) {
    if (!ppShader) return D3DERR_INVALIDCALL;
    *ppShader = nullptr;
    return D3D_OK;
}

// --- Test hooks ------------------------------------------------------------------------------

void Device::copyBackBuffer(int* width, int* height, std::vector<std::uint32_t>* pixels) {
    // The held calls are made first, or the copy would lack them. That leaves m_made above 0, so a
    // frame read this way before its present is not skipped as a repeat.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    makeHeldCalls();
    const PixelStore& store = m_backBuffer->store();
    *width = static_cast<int>(store.width());
    *height = static_cast<int>(store.height());
    pixels->assign(store.texels(), store.texels() + static_cast<std::size_t>(store.width()) * store.height());
}

void Device::copyDepthBuffer(std::vector<float>* depth) {
    // In this order because a held clear may itself leave a depth clear pending, which settleDepth
    // then fills in. Without a depth buffer the result is empty.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    makeHeldCalls();
    settleDepth();
    *depth = m_depth;
}

void Device::setPixelsDrawn(bool on) {
    // While off, calls are still recorded but draw nothing, and Present returns early without
    // touching the window.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Calls held so far are made as they were asked for.
    makeHeldCalls();
    m_pixelsDrawn = on;
}

void Device::setCooperativeState(HRESULT state) {
    // Sets the state directly, to play a device that is lost or ready for a reset:
    // D3DERR_DEVICELOST makes both Present and Reset fail, while D3DERR_DEVICENOTRESET lets a
    // Reset through.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_cooperative = state;
}

unsigned Device::presentCount() {
    // Repeated frames are included; presents that were refused, met a lost device or had pixels
    // turned off are not.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_presents;
}

unsigned Device::repeatedFrameCount() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_repeats;
}

unsigned Device::refreshWaitCount() {
    // Counts each present that reached the wait, even if its time had already come and the sleep
    // returned at once.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_refreshWaits;
}

}  // namespace d3d9

namespace d3d9testing {

// Like the other hooks that take a device, this casts without a check, so the pointer must be a
// device of this layer.
Picture backBuffer(IDirect3DDevice9* device) {
    Picture picture;
    static_cast<d3d9::Device*>(device)->copyBackBuffer(&picture.width, &picture.height, &picture.pixels);
    return picture;
}

void setDeviceState(IDirect3DDevice9* device, HRESULT state) {
    static_cast<d3d9::Device*>(device)->setCooperativeState(state);
}

unsigned presentCount(IDirect3DDevice9* device) { return static_cast<d3d9::Device*>(device)->presentCount(); }

unsigned repeatedFrameCount(IDirect3DDevice9* device) {
    return static_cast<d3d9::Device*>(device)->repeatedFrameCount();
}

unsigned refreshWaitCount(IDirect3DDevice9* device) { return static_cast<d3d9::Device*>(device)->refreshWaitCount(); }

void drawPixels(IDirect3DDevice9* device, bool on) { static_cast<d3d9::Device*>(device)->setPixelsDrawn(on); }

// Applies to all devices of the process, unlike the hooks that take one.
void skipRepeatedFrames(bool on) { d3d9::setRepeatedFramesSkipped(on); }

std::vector<float> depthBuffer(IDirect3DDevice9* device) {
    std::vector<float> depth;
    static_cast<d3d9::Device*>(device)->copyDepthBuffer(&depth);
    return depth;
}

}  // namespace d3d9testing
