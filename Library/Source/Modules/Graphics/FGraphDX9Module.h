// FGraphDX9Module: the graphics module. It owns the program's only window and its Direct3D 9
// device: it creates them when it starts (falling back to a fixed 800 by 600 window when full
// screen is refused), changes the window mode and size, resets the device when it was lost or
// the desktop format changed, and draws a frame on every paint message once the call queue has
// been drained: default 2D states, release of queued device objects, clear, the screen's update
// and draw through the call-queue service, the mouse cursor, and an optional statistics overlay
// written into the back buffer before it is presented.
//
// The back buffer always has the logical size (800 by 600); the device stretches it over the
// fitted rectangle of the client area when presenting, black around it. In full screen the
// window covers the whole display at the display's own size.
#pragma once

#include "Direct3D9/D3D9.h"
#include "Graph/FDeviceObjectRegistry.h"
#include "Modules/Graphics/FGraphWindows.h"

#include <cstdint>
#include <memory>
#include <string>

class FCallQueueService;

// What the graphics module needs of the 3D stage engine: it is created with the device and its
// timer is ticked once per drawn frame. Destroying it clears its resources and shuts it down.
class F3DStageEngine {
public:
    virtual ~F3DStageEngine() = default;
    // Main thread, once the device exists: builds the engine for the window and hands it the
    // device and the call-queue service (may be null).
    virtual void create(HWND window, IDirect3DDevice9* device, FCallQueueService* callQueue) = 0;
    // Main thread, right after each drawn frame's scene began.
    virtual void tickTimer() = 0;
};

// Frames per second: the frames counted in the last whole second. Main thread.
class FFrameRate {
public:
    void frame(std::uint32_t nowMs);
    std::int32_t perSecond(std::uint32_t nowMs);

private:
    void roll(std::uint32_t nowMs);

    bool m_started = false;
    std::uint32_t m_start = 0;
    std::int32_t m_count = 0;
    std::int32_t m_rate = 0;
};

class FGraphDX9Module final : public FGraphWindows {
public:
    // Quad buffer: four vertices of position, colour and one texture coordinate set.
    static constexpr DWORD k_quadFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x142
    static constexpr DWORD k_colourFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;  // 0x42
    static constexpr UINT k_quadBufferBytes = 96;

    // Main thread. Builds the Direct3D object and reads the adapter's capabilities; raises
    // (message 13) when either fails.
    FGraphDX9Module();
    // Main thread.
    ~FGraphDX9Module() override;

    int startGroup() const override { return 14; }
    // Main thread: creates the window in the requested mode and the device; raises when no
    // device can be had or the adapter does not rasterize in hardware.
    void onStart() override;

    // Main thread, before the module starts: the 3D stage engine to create with the device.
    void setStageEngine(std::unique_ptr<F3DStageEngine> stage) { m_stage = std::move(stage); }

    void resizeClient(std::int32_t width, std::int32_t height) override;
    void changeWindowMode(std::int32_t mode) override;
    void showWindow() override;
    void destroyWindow() override;
    void createImageMaterial(const FSharedPtr<FImage>& image) override;
    bool setLogicalSize(std::int32_t width, std::int32_t height) override;
    void renderFrame() override;
    // A window no longer wholly on the display's usable area is put back on it, as large as fits
    // (as large as it was meant to be where the display has grown); a full-screen window covers
    // the display as the platform reports it, its picture fitted on the size it is given.
    void displayChanged() override;

    // Main thread: the default 2D states of every frame (also after 3D drawing inside one).
    void applyDefault2DStates();

    // Any thread.
    IDirect3DDevice9* device() const { return m_device; }
    const D3DPRESENT_PARAMETERS& presentParameters() const { return m_presentParameters; }
    D3DFORMAT desktopFormat() const { return m_desktopFormat; }
    IDirect3DVertexBuffer9* quadBuffer() const { return m_quadBuffer; }
    FDeviceObjectRegistry& deviceObjects() { return m_deviceObjects; }
    FReleaseQueue& releaseQueue() { return m_releaseQueue; }

    // Any thread: what the adapter can do.
    std::int32_t maxTextureSize() const;
    bool hardwareRasterization() const { return m_hardwareRasterization; }
    bool supportsDepth16() const { return m_supportsDepth16; }
    // Any thread: the features report, which lists no features, and the SDK version the
    // Direct3D object was made for.
    static const char* featuresText() { return "DirectX features\nEnd of DirectX features"; }
    static constexpr std::int32_t sdkVersion() { return static_cast<std::int32_t>(D3D_SDK_VERSION); }

    // Main thread: the statistics overlay's text (memory counters and frames per second).
    std::string statisticsText();

private:
    D3DDISPLAYMODE displayMode(int line) const;
    bool depth16Supported() const;
    void createWindow();
    bool createDevice();
    void setUpDevice();
    HRESULT resetDevice();
    // Lays the picture out over the window's client area as it is now.
    void layoutClientArea();
    // The log's line of the window mode the window is in, its client area and the picture's place.
    void logWindowMode();
    // Leaves full screen for a fixed window of the saved windowed size at the saved position.
    void fallBackToWindow();
    // Where a window of these styles goes for the saved windowed size and position: as they are
    // where the framed window fits the display's usable area; else as large as fits. A position
    // not saved on this display as it is now is moved onto it.
    struct WindowPlace {
        FPoint position;
        FPoint client;
    };
    WindowPlace windowedPlace(DWORD style, DWORD exStyle) const;
    // Remembers the window's normal position and, where something other than the module sized
    // it, its client size as the place to return to.
    void saveWindowedPlace();
    // Moves and sizes the window for the saved windowed size, as windowedPlace puts it, and lays
    // the picture out over it; `flags` as SetWindowPos takes them.
    void placeWindowed(UINT flags);
    void drawScene();
    void writeStatisticsOverlay();
    void releaseDeviceObjects();
    void releaseBuffers();

    IDirect3D9* m_direct3d = nullptr;
    D3DCAPS9 m_caps{};
    IDirect3DDevice9* m_device = nullptr;
    D3DFORMAT m_desktopFormat = D3DFMT_UNKNOWN;
    D3DPRESENT_PARAMETERS m_presentParameters{};
    IDirect3DVertexBuffer9* m_quadBuffer = nullptr;
    IDirect3DVertexBuffer9* m_streamBuffer = nullptr;  // always none: binding it unbinds stream 0
    FPoint m_savedWindowPosition;
    RECT m_savedWorkArea{};  // the display's usable area the saved position was taken on; empty: none
    FPoint m_placedPosition;  // where the module last put the window, on this usable area:
    RECT m_placedWorkArea{};
    FReleaseQueue m_releaseQueue;
    FDeviceObjectRegistry m_deviceObjects{m_releaseQueue};
    FPoint m_savedWindowedSize{k_logicalWidth, k_logicalHeight};
    FPoint m_placedClientSize;  // the client size the module last gave a window
    FPoint m_loggedClientSize;  // the client size the log last named (main thread)
    FPoint m_fullScreenRefusedOn;  // the display size full screen was refused on; 0 by 0: none
    bool m_displayChangedWhileMinimized = false;  // main thread: looked at again once it shows
    bool m_hardwareRasterization = false;
    bool m_supportsDepth16 = false;
    std::unique_ptr<F3DStageEngine> m_stage;
    FFrameRate m_frameRate;
};
