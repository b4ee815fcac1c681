#include "Direct3D9/Adapter.h"

#include "Direct3D9/D3D9Testing.h"
#include "Win32/WindowSurface.h"

#include <SDL.h>

#include <mutex>

namespace d3d9 {

namespace {

struct AdapterOverrides {
    std::mutex mutex;
    D3DFORMAT desktopFormat = D3DFMT_X8R8G8B8;
    bool refuseFullScreen = false;
    UINT desktopWidth = 0;  // 0: the display's own size
    UINT desktopHeight = 0;
};

AdapterOverrides& overrides() {
    static AdapterOverrides state;
    return state;
}

}  // namespace

D3DDISPLAYMODE desktopMode() {
    D3DDISPLAYMODE mode{1024, 768, 60, D3DFMT_X8R8G8B8};
    SDL_DisplayMode display;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &display) == 0 && display.w > 0 && display.h > 0) {
        // The size as the display has it now: SDL keeps the one it started with.
        int width = display.w, height = display.h;
        win32::displaySize(&width, &height);
        mode.Width = static_cast<UINT>(width);
        mode.Height = static_cast<UINT>(height);
        if (display.refresh_rate > 0) mode.RefreshRate = static_cast<UINT>(display.refresh_rate);
    }
    std::lock_guard<std::mutex> lock(overrides().mutex);
    mode.Format = overrides().desktopFormat;
    if (overrides().desktopWidth != 0) {
        mode.Width = overrides().desktopWidth;
        mode.Height = overrides().desktopHeight;
    }
    return mode;
}

bool fullScreenRefused() {
    std::lock_guard<std::mutex> lock(overrides().mutex);
    return overrides().refuseFullScreen;
}

D3DCAPS9 deviceCaps() {
    D3DCAPS9 caps{};
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = 0;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    caps.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                   D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                   D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWRASTERIZATION;
    caps.ZCmpCaps = caps.AlphaCmpCaps = 0xFF;  // every comparison
    caps.SrcBlendCaps = caps.DestBlendCaps = 0x3FF;  // ZERO to INVDESTCOLOR
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    caps.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                             D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP;
    caps.MaxTextureWidth = caps.MaxTextureHeight = kMaxTextureSize;
    caps.MaxTextureAspectRatio = kMaxTextureSize;
    caps.FVFCaps = 8;  // texture coordinate sets
    caps.MaxTextureBlendStages = caps.MaxSimultaneousTextures = 8;
    caps.MaxActiveLights = 8;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxVertexIndex = 0xFFFFF;
    return caps;
}

}  // namespace d3d9

namespace d3d9testing {

void setDesktopFormat(D3DFORMAT format) {
    std::lock_guard<std::mutex> lock(d3d9::overrides().mutex);
    d3d9::overrides().desktopFormat = format;
}

void refuseFullScreen(bool refuse) {
    std::lock_guard<std::mutex> lock(d3d9::overrides().mutex);
    d3d9::overrides().refuseFullScreen = refuse;
}

void setDesktopSize(UINT width, UINT height) {
    {
        std::lock_guard<std::mutex> lock(d3d9::overrides().mutex);
        d3d9::overrides().desktopWidth = width;
        d3d9::overrides().desktopHeight = height;
    }
    // One display: the windows see it at the same size.
    win32::setDisplaySizeForTest(static_cast<int>(width), static_cast<int>(height));
}

void resetAdapter() {
    setDesktopFormat(D3DFMT_X8R8G8B8);
    refuseFullScreen(false);
    setDesktopSize(0, 0);
}

}  // namespace d3d9testing
