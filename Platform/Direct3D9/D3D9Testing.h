// Hooks for tests: read what a device drew, make it report a lost device, change the
// adapter's desktop format, refuse full-screen devices. Not for the engine.
#pragma once

#include "Direct3D9/D3D9.h"

#include <cstdint>
#include <vector>

namespace d3d9testing {

// A copy of a back buffer: A8R8G8B8 words, rows top-down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Picture backBuffer(IDirect3DDevice9* device);

// What TestCooperativeLevel and Present answer from now on: D3D_OK, D3DERR_DEVICELOST or
// D3DERR_DEVICENOTRESET. A successful Reset from D3DERR_DEVICENOTRESET returns to D3D_OK.
void setDeviceState(IDirect3DDevice9* device, HRESULT state);

// Presents that reached the window or memory since the device was created.
unsigned presentCount(IDirect3DDevice9* device);

// Of those, the presents of a frame that repeated the last one exactly and so was neither
// drawn nor shown again.
unsigned repeatedFrameCount(IDirect3DDevice9* device);

// Presents that waited for the display's next refresh (shown pictures only).
unsigned refreshWaitCount(IDirect3DDevice9* device);

// Whether devices leave repeated frames undrawn (the default); off, every frame is drawn.
void skipRepeatedFrames(bool on);

// Whether a device makes its frames' pixels (the default). Off, every call is taken and checked,
// and the device's states and resources change, as ever, but nothing is cleared, rasterised or
// presented (a Present answers as it would, without waiting for a refresh): for frames drawn
// only to move time on. The first frame with it on again is drawn whole, and shows what it would
// have shown when it starts by clearing the whole target, as the engine's frames do.
void drawPixels(IDirect3DDevice9* device, bool on);

// A copy of a device's depth buffer (row by row, 0..1), empty without one.
std::vector<float> depthBuffer(IDirect3DDevice9* device);

// The format the adapter's desktop mode reports.
void setDesktopFormat(D3DFORMAT format);

// Full-screen devices fail to be created or reset (D3DERR_NOTAVAILABLE).
void refuseFullScreen(bool refuse);

// The size the adapter's desktop mode reports, and the windows' display with it (0 by 0: the
// display's own).
void setDesktopSize(UINT width, UINT height);

// Back to an X8R8G8B8 desktop of the display's size that allows full screen.
void resetAdapter();

}  // namespace d3d9testing
