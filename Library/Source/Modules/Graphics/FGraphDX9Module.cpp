#include "Modules/Graphics/FGraphDX9Module.h"

#include "Direct3D9/Gdi.h"
#include "Graph/F2DDeviceStates.h"
#include "Graph/FMaterialDX9.h"
#include "Modules/Graphics/F2DRendererDX9.h"
#include "Modules/Input/FInputModule.h"
#include "Modules/Core/FPlatformSpecificModuleWindows.h"
#include "Modules/Core/FProcessModule.h"
#include "Modules/Core/FTimerModule.h"
#include "Utilities/FCallQueueService.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"
#include "Utilities/FUtilPlatformServices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr DWORD k_fixedWindowStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD k_resizableWindowStyle = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
constexpr DWORD k_popupStyle = WS_POPUP | WS_VISIBLE;

DWORD styleOfMode(std::int32_t mode) {
    switch (mode) {
        case 0:
        case 3:
            return k_popupStyle;
        case 2:
            return k_resizableWindowStyle;
        default:
            return k_fixedWindowStyle;
    }
}

// The outer size of a client area with the given styles, no menu.
FPoint outerSize(FPoint client, DWORD style, DWORD exStyle) {
    RECT outer{0, 0, client.x, client.y};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

DWORD styleOfWindow(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)); }

DWORD exStyleOfWindow(HWND window) { return static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)); }

// The part of the display windows may take; empty when it cannot be read.
RECT usableArea() {
    RECT work{};
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0) || work.right <= work.left || work.bottom <= work.top)
        return RECT{};
    return work;
}

bool sameArea(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The display's size as the adapter reports it; 0 by 0 when it cannot be read.
FPoint displaySize(IDirect3D9* direct3d) {
    D3DDISPLAYMODE mode{};
    if (FAILED(direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) return {};
    return {static_cast<std::int32_t>(mode.Width), static_cast<std::int32_t>(mode.Height)};
}

// The platform module of the run, whose window procedure serves the window; null without one.
FPlatformSpecificModuleWindows* platformModule() {
    FEngine* engine = getEngine();
    if (!engine) return nullptr;
    for (FModule* module : engine->modules()) {
        if (auto* platform = dynamic_cast<FPlatformSpecificModuleWindows*>(module)) return platform;
    }
    return nullptr;
}

// The call-queue service, through which frames update and draw the scene; null without one.
FCallQueueService* callQueueService() { return getService<FCallQueueService>(FEngine::k_slotCallQueue); }

std::uint32_t frameClock() { return getService<FClockService>(FEngine::k_slotClock) ? clockNow() : GetTickCount(); }

}  // namespace

// --- Frames per second ---------------------------------------------------------------------------

void FFrameRate::roll(std::uint32_t nowMs) {
    if (!m_started) {
        m_started = true;
        m_start = nowMs;
        return;
    }
    const std::uint32_t elapsed = nowMs - m_start;
    if (elapsed < 1000) return;
    // A second without frames in between leaves nothing to report.
    m_rate = elapsed < 2000 ? m_count : 0;
    m_start = elapsed < 2000 ? m_start + 1000 : nowMs;
    m_count = 0;
}

void FFrameRate::frame(std::uint32_t nowMs) {
    roll(nowMs);
    ++m_count;
}

std::int32_t FFrameRate::perSecond(std::uint32_t nowMs) {
    roll(nowMs);
    return m_rate;
}

// --- Construction --------------------------------------------------------------------------------

FGraphDX9Module::FGraphDX9Module() {
    createRenderer(new F2DRendererDX9(this));
    m_direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_direct3d) F_RAISE(13, "Could not instantiate Direct3D " << 9);
    const HRESULT hr = m_direct3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &m_caps);
    if (FAILED(hr)) F_RAISE(13, "(DX error: " << static_cast<long>(hr) << ") Could not get DX device capabilities");
    m_hardwareRasterization = (m_caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
    m_supportsDepth16 = depth16Supported();
}

FGraphDX9Module::~FGraphDX9Module() {
    // Callers on other threads find no service from here on (those inside finish first).
    service().withdraw();
    // A window still open goes with the module, before the modules its procedure calls are gone.
    if (window() && IsWindow(window())) destroyWindow();
    m_deviceObjects.releaseAll();
    releaseBuffers();
    // The stage engine (clearing its resources) goes before the device its resources were made on.
    m_stage.reset();
    if (m_device) m_device->Release();
    m_device = nullptr;
    if (m_direct3d) m_direct3d->Release();
    m_direct3d = nullptr;
}

D3DDISPLAYMODE FGraphDX9Module::displayMode(int line) const {
    D3DDISPLAYMODE mode{};
    if (FAILED(m_direct3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
        raiseError(beginError(__FILE__, line) << "Could not get DX default adapter display mode!");
    return mode;
}

bool FGraphDX9Module::depth16Supported() const {
    const D3DDISPLAYMODE mode = displayMode(__LINE__);
    return SUCCEEDED(m_direct3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format,
                                                   D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16));
}

std::int32_t FGraphDX9Module::maxTextureSize() const {
    return static_cast<std::int32_t>(std::min(m_caps.MaxTextureWidth, m_caps.MaxTextureHeight));
}

// --- Start: window and device --------------------------------------------------------------------

void FGraphDX9Module::onStart() {
    createBuiltIns();
    setLogicalSizeField(k_logicalWidth, k_logicalHeight);
    m_savedWindowedSize = {k_logicalWidth, k_logicalHeight};
    const std::int32_t requested = requestedMode();
    // A window is made as large as the display's usable area lets it be.
    const FPoint client = requested == 1 || requested == 2 ? windowedPlace(styleOfMode(requested), 0).client
                                                           : FPoint{k_logicalWidth, k_logicalHeight};
    layout(client.x, client.y);
    m_placedClientSize = client;
    setWindowMode(requested);
    createWindow();
    bool created = createDevice();
    if (!created && requested == 0) {
        m_fullScreenRefusedOn = displaySize(m_direct3d);
        fallBackToWindow();
        F_LOG(Graph) << "full screen refused; a window of " << clientSize().x << " by " << clientSize().y;
        created = createDevice();
    }
    if (!created) F_RAISE(13, "Could not create DX" << 9 << " device!");
    if (isFullScreen()) layoutClientArea();
    logWindowMode();
    if (!m_hardwareRasterization) F_RAISE(22, "hardwareAccelerated");
    if (FCallQueueService* callQueue = callQueueService()) callQueue->setFrameContext(renderer());
}

void FGraphDX9Module::createWindow() {
    const std::int32_t mode = windowMode();
    DWORD exStyle = 0;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    FPoint size = clientSize();
    if (mode == 0 || mode == 3) {
        exStyle = WS_EX_TOPMOST;
        x = y = 0;
        if (mode == 3) size = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    } else {
        size = outerSize(size, styleOfMode(mode), 0);
    }
    char title[1024] = {};
    const std::string text = applicationTitle().toUtf8();
    std::memcpy(title, text.data(), std::min(text.size(), sizeof title - 1));
    setWindow(CreateWindowExA(exStyle, "Glintmoor", title, styleOfMode(mode), x, y, size.x, size.y, nullptr, nullptr,
                              nullptr, platformModule()));
    RECT outer{};
    if (window() && GetWindowRect(window(), &outer)) m_placedPosition = {outer.left, outer.top};
    m_placedWorkArea = usableArea();
}

bool FGraphDX9Module::createDevice() {
    const D3DDISPLAYMODE mode = displayMode(__LINE__);
    const bool fullScreen = isFullScreen();
    D3DPRESENT_PARAMETERS& p = m_presentParameters;
    p = D3DPRESENT_PARAMETERS{};
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.BackBufferWidth = static_cast<UINT>(logicalSize().x);
    p.BackBufferHeight = static_cast<UINT>(logicalSize().y);
    p.BackBufferFormat = mode.Format;
    p.hDeviceWindow = window();
    p.Windowed = fullScreen ? FALSE : TRUE;
    p.FullScreen_RefreshRateInHz = fullScreen ? mode.RefreshRate : 0;
    p.BackBufferCount = 1;
    p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    DWORD qualityLevels = 0;
    if (SUCCEEDED(m_direct3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, p.Windowed,
                                                         D3DMULTISAMPLE_NONMASKABLE, &qualityLevels))) {
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
        p.MultiSampleQuality = qualityLevels - 1;
    }

    constexpr DWORD k_behaviours[] = {D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                      D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED};
    for (DWORD behaviour : k_behaviours) {
        if (SUCCEEDED(m_direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window(), behaviour, &p, &m_device)))
            break;
        m_device = nullptr;
    }
    if (!m_device) return false;

    if (m_stage) m_stage->create(window(), m_device, callQueueService());
    const D3DVIEWPORT9 viewport{0,    0,   static_cast<DWORD>(logicalSize().x), static_cast<DWORD>(logicalSize().y),
                                0.0f, 1.0f};
    if (FAILED(m_device->SetViewport(&viewport))) raiseError(beginError(F_SOURCE_TAG) << "Could not set viewport!");
    setUpDevice();
    return true;
}

void FGraphDX9Module::setUpDevice() {
    D3DDISPLAYMODE mode{};
    if (SUCCEEDED(m_direct3d->GetAdapterDisplayMode(m_caps.AdapterOrdinal, &mode))) m_desktopFormat = mode.Format;
    m_device->SetFVF(k_colourFvf);
    releaseBuffers();
    if (FAILED(
            m_device->CreateVertexBuffer(k_quadBufferBytes, 0, k_quadFvf, D3DPOOL_MANAGED, &m_quadBuffer, nullptr))) {
        m_quadBuffer = nullptr;
        return;
    }
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
}

HRESULT FGraphDX9Module::resetDevice() {
    if (!m_device) return D3DERR_INVALIDCALL;
    // The device is set up again only after a reset that succeeded: a failed one leaves the device
    // not reset, and the next frame resets it again and sets it up then.
    const HRESULT hr = m_device->Reset(&m_presentParameters);
    if (SUCCEEDED(hr)) {
        setUpDevice();
        m_device->SetFVF(k_quadFvf);
    } else {
        F_LOG(Graph) << "device reset failed (" << static_cast<long>(hr) << ")";
    }
    return hr;
}

void FGraphDX9Module::logWindowMode() {
    m_loggedClientSize = clientSize();
    const FRect& fitted = fittedRectangle();
    F_LOG(Graph) << "window mode " << windowMode() << ": client area " << clientSize().x << " by " << clientSize().y
                 << ", picture " << fitted.width() << " by " << fitted.height() << " at " << fitted.left << ","
                 << fitted.top;
}

void FGraphDX9Module::layoutClientArea() {
    RECT client{};
    if (GetClientRect(window(), &client) && client.right > 0 && client.bottom > 0) layout(client.right, client.bottom);
}

void FGraphDX9Module::fallBackToWindow() {
    const FPoint client = windowedPlace(k_fixedWindowStyle, 0).client;
    layout(client.x, client.y);
    SetWindowLongA(window(), GWL_EXSTYLE, 0);
    SetWindowLongA(window(), GWL_STYLE, static_cast<LONG>(k_fixedWindowStyle));
    ShowWindow(window(), SW_SHOWNORMAL);
    setWindowMode(1);
    placeWindowed(0);
}

FGraphDX9Module::WindowPlace FGraphDX9Module::windowedPlace(DWORD style, DWORD exStyle) const {
    WindowPlace place{m_savedWindowPosition, m_savedWindowedSize};
    const RECT work = usableArea();
    if (work.right == 0) return place;
    const FPoint frame = outerSize({0, 0}, style, exStyle);
    place.client.x = std::clamp(place.client.x, 1, std::max<std::int32_t>(work.right - work.left - frame.x, 1));
    place.client.y = std::clamp(place.client.y, 1, std::max<std::int32_t>(work.bottom - work.top - frame.y, 1));
    // Where the player put the window on this display, it goes back; a position from elsewhere
    // (the start's, or one the display has changed size since) is moved onto the display.
    if (sameArea(work, m_savedWorkArea)) return place;
    const FPoint outer{place.client.x + frame.x, place.client.y + frame.y};
    place.position.x =
        std::max<std::int32_t>(std::min<std::int32_t>(place.position.x, work.right - outer.x), work.left);
    place.position.y =
        std::max<std::int32_t>(std::min<std::int32_t>(place.position.y, work.bottom - outer.y), work.top);
    return place;
}

void FGraphDX9Module::saveWindowedPlace() {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (GetWindowPlacement(window(), &placement))
        m_savedWindowPosition = {placement.rcNormalPosition.left, placement.rcNormalPosition.top};
    // The size the player gave a resizable window (a resize) is the one it comes back to. A window
    // of a fixed size keeps the size it was meant to have: whether made smaller to fit the display,
    // or shown at another size for moments by the display (a window manager's own size for it on
    // its way out of full screen, before the module's placement landed).
    if (windowMode() == 2 && clientSize() != m_placedClientSize) m_savedWindowedSize = clientSize();
}

void FGraphDX9Module::placeWindowed(UINT flags) {
    const DWORD style = styleOfWindow(window()), exStyle = exStyleOfWindow(window());
    const WindowPlace place = windowedPlace(style, exStyle);
    if (!(flags & SWP_NOSIZE)) {
        layout(place.client.x, place.client.y);
        m_placedClientSize = place.client;
    }
    const FPoint outer = outerSize(place.client, style, exStyle);
    SetWindowPos(window(), HWND_NOTOPMOST, place.position.x, place.position.y, outer.x, outer.y, flags);
    m_placedPosition = place.position;
    m_placedWorkArea = usableArea();
}

// --- Window operations ---------------------------------------------------------------------------

void FGraphDX9Module::resizeClient(std::int32_t width, std::int32_t height) {
    const std::int32_t mode = windowMode();
    if ((FPoint{width, height} == clientSize()) || mode == 0 || mode == 3 || !window()) return;
    layout(width, height);
    const FPoint outer = outerSize({width, height}, styleOfWindow(window()), exStyleOfWindow(window()));
    SetWindowPos(window(), nullptr, 0, 0, outer.x, outer.y, SWP_NOZORDER | SWP_NOMOVE);
    m_presentParameters.BackBufferWidth = static_cast<UINT>(logicalSize().x);
    m_presentParameters.BackBufferHeight = static_cast<UINT>(logicalSize().y);
    resetDevice();
}

void FGraphDX9Module::changeWindowMode(std::int32_t mode) {
    if (mode == windowMode() || mode < 0 || mode > 2 || !window()) return;
    // A display that refused full screen refuses it again until it changes: it is not asked twice.
    if (mode == 0 && m_fullScreenRefusedOn != FPoint{} && m_fullScreenRefusedOn == displaySize(m_direct3d)) return;
    const bool wasFullScreen = isFullScreen();
    if (!wasFullScreen) {
        saveWindowedPlace();
        // Moved by the player since the module placed it: on this display as it is now.
        m_savedWorkArea = m_savedWindowPosition == m_placedPosition ? m_placedWorkArea : usableArea();
    }
    UINT placementFlags = 0;
    if (mode == 0) {
        layout(logicalSize().x, logicalSize().y);
        const D3DDISPLAYMODE display = displayMode(__LINE__);
        m_presentParameters.FullScreen_RefreshRateInHz = display.RefreshRate;
        m_presentParameters.Windowed = FALSE;
        SetWindowPos(window(), nullptr, 0, 0, clientSize().x, clientSize().y, SWP_NOZORDER);
    } else {
        const FPoint client = windowedPlace(styleOfMode(mode), 0).client;
        layout(client.x, client.y);
        m_presentParameters.Windowed = TRUE;
        m_presentParameters.FullScreen_RefreshRateInHz = 0;
        if (!wasFullScreen) placementFlags = SWP_NOSIZE;
    }
    // The window is not minimised for the change: a window manager would carry that out after
    // the change is over and keep the game on the task bar. The device resets either way.
    setWindowMode(mode);
    const HRESULT reset = resetDevice();
    SetWindowLongA(window(), GWL_EXSTYLE, 0);
    SetWindowLongA(window(), GWL_STYLE, static_cast<LONG>(styleOfMode(mode)));
    ShowWindow(window(), SW_SHOWNORMAL);
    if (mode != 0) {
        placeWindowed(placementFlags);
    } else if (SUCCEEDED(reset)) {
        // The full-screen device covers the display: the picture is fitted to all of it.
        layoutClientArea();
    } else {
        // A device that refuses full screen would stay unusable: go back to a window.
        m_fullScreenRefusedOn = displaySize(m_direct3d);
        F_LOG(Graph) << "full screen refused; back to a window";
        fallBackToWindow();
        m_presentParameters.Windowed = TRUE;
        m_presentParameters.FullScreen_RefreshRateInHz = 0;
        resetDevice();
    }
    logWindowMode();
}

void FGraphDX9Module::displayChanged() {
    const std::int32_t mode = windowMode();
    if (!window() || (mode != 1 && mode != 2)) return;
    // A minimised window is looked at when it shows again (its first frame after).
    m_displayChangedWhileMinimized = IsIconic(window());
    if (m_displayChangedWhileMinimized) return;
    // Where the window is now, as if it came from another display: windowedPlace keeps a position
    // that lies on this one and moves any other onto it.
    saveWindowedPlace();
    m_savedWorkArea = RECT{};
    const WindowPlace place = windowedPlace(styleOfWindow(window()), exStyleOfWindow(window()));
    if (place.position == m_savedWindowPosition && place.client == clientSize()) return;
    placeWindowed(0);
    logWindowMode();
}

void FGraphDX9Module::showWindow() {
    if (renderer()) ShowWindowAsync(window(), SW_SHOW);
}

void FGraphDX9Module::destroyWindow() {
    if (!renderer()) return;
    if (FCallQueueService* callQueue = callQueueService()) callQueue->setFrameContext({});
    releaseDeviceObjects();
    dropRenderer();
    DestroyWindow(window());
}

void FGraphDX9Module::createImageMaterial(const FSharedPtr<FImage>& image) {
    ::createImageMaterial(image, m_device, m_deviceObjects);
}

bool FGraphDX9Module::setLogicalSize(std::int32_t width, std::int32_t height) {
    setLogicalSizeField(width, height);
    layout(width, height);
    if (!m_device || !window()) return false;
    if (isFullScreen()) {
        const D3DDISPLAYMODE display = displayMode(__LINE__);
        m_presentParameters.Windowed = FALSE;
        m_presentParameters.FullScreen_RefreshRateInHz = display.RefreshRate;
        SetWindowPos(window(), nullptr, 0, 0, clientSize().x, clientSize().y, SWP_NOZORDER);
    } else {
        m_savedWindowedSize = {width, height};
        placeWindowed(0);
    }
    m_presentParameters.BackBufferWidth = static_cast<UINT>(width);
    m_presentParameters.BackBufferHeight = static_cast<UINT>(height);
    const bool reset = SUCCEEDED(resetDevice());
    if (reset && isFullScreen()) layoutClientArea();
    return reset;
}

void FGraphDX9Module::releaseDeviceObjects() {
    m_deviceObjects.releaseAll();
    releaseBuffers();
    releaseCursorClip();
}

void FGraphDX9Module::releaseBuffers() {
    if (m_quadBuffer) m_quadBuffer->Release();
    if (m_streamBuffer) m_streamBuffer->Release();
    m_quadBuffer = m_streamBuffer = nullptr;
}

// --- Frame ---------------------------------------------------------------------------------------

void FGraphDX9Module::renderFrame() {
    if (!window() || !m_device || !renderer()) return;
    if (!isDrawingEnabled()) return;
    // The display changed while the window was minimised: it comes back onto the display as it is.
    if (m_displayChangedWhileMinimized && !IsIconic(window())) displayChanged();
    const HRESULT cooperative = m_device->TestCooperativeLevel();
    D3DDISPLAYMODE mode{};
    const bool modeKnown = SUCCEEDED(m_direct3d->GetAdapterDisplayMode(m_caps.AdapterOrdinal, &mode));
    if (cooperative == D3DERR_DEVICELOST) return;
    if (cooperative == D3DERR_DEVICENOTRESET) {
        resetDevice();
        return;
    }
    if (modeKnown && mode.Format != m_desktopFormat) {
        F_LOG(Graph) << "desktop format " << static_cast<unsigned>(mode.Format) << "; resetting the device";
        m_presentParameters.BackBufferFormat = mode.Format;
        m_desktopFormat = mode.Format;
        resetDevice();
        return;
    }
    // The display gave the full-screen window another size than it was thought to have (it
    // changed size): the log says what the window has now.
    if (isFullScreen() && clientSize() != m_loggedClientSize) logWindowMode();
    drawScene();
    if (const FEngine* engine = getEngine(); engine && engine->m_statisticsSwitch.load() != 0) writeStatisticsOverlay();
    // The picture goes where the layout fitted it, black around it.
    const FRect& fitted = fittedRectangle();
    const RECT area{fitted.left, fitted.top, fitted.right, fitted.bottom};
    const bool fits = fitted.width() > 0 && fitted.height() > 0;
    m_device->Present(nullptr, fits ? &area : nullptr, nullptr, nullptr);
}

void FGraphDX9Module::drawScene() {
    m_device->BeginScene();
    if (m_stage) m_stage->tickTimer();
    applyDefault2DStates();
    m_releaseQueue.releaseAll();
    const FSharedPtr<F2DRenderer> frameRenderer = renderer();
    frameRenderer->clear();
    if (FCallQueueService* callQueue = callQueueService()) {
        callQueue->frameUpdate();
        callQueue->draw();
    }
    if (auto* input = getService<FInputService>(FEngine::k_slotInput)) input->drawCursor(frameRenderer);
    countFrame();
    m_frameRate.frame(frameClock());
    const HRESULT hr = m_device->EndScene();
    if (FAILED(hr)) F_RAISE(13, "(DX error: " << static_cast<long>(hr) << ") Cannot end DX scene!");
}

void FGraphDX9Module::applyDefault2DStates() {
    if (!m_device) return;
    ::applyDefault2DStates(*m_device, static_cast<float>(logicalSize().x), static_cast<float>(logicalSize().y));
    m_device->SetStreamSource(0, m_streamBuffer, 0, 16);
}

std::string FGraphDX9Module::statisticsText() {
    const FEngine* engine = getEngine();
    auto counter = [engine](int index) {
        return FEngine::formatThousands(engine ? static_cast<std::int32_t>(engine->m_memoryCounters[index].load()) : 0)
            .toUtf8();
    };
    char text[512];
    std::snprintf(text, sizeof text, "ram:%s peak:%s vram:%s peak:%s fps:%i", counter(0).c_str(), counter(1).c_str(),
                  counter(2).c_str(), counter(3).c_str(), static_cast<int>(m_frameRate.perSecond(frameClock())));
    return text;
}

void FGraphDX9Module::writeStatisticsOverlay() {
    // Written into the back buffer before it is presented, so the text is part of the picture:
    // a window here shows only presented pictures (it has no surface of its own that text could
    // be written over), and the device does not present a still frame again, so text written on
    // the window would pile up over itself. A frame that draws nothing (before the first drain,
    // a lost device, a reset) therefore shows no overlay either.
    const std::string text = statisticsText();
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) return;
    HDC dc = nullptr;
    if (SUCCEEDED(backBuffer->GetDC(&dc))) {
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        TextOutA(dc, 0, 0, text.c_str(), static_cast<int>(text.size()));
        backBuffer->ReleaseDC(dc);
    }
    backBuffer->Release();
}
