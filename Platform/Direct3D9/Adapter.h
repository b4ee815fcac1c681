// The one display adapter: its desktop mode and what it supports. Tests may change the
// desktop format and size and refuse full-screen devices (D3D9Testing.h). Any thread.
#pragma once

#include "Direct3D9/D3D9.h"

namespace d3d9 {

// Desktop mode: the display's size and refresh rate when a display is up (else 1024 by 768 at
// 60 Hz), in X8R8G8B8 unless a test changed the format.
D3DDISPLAYMODE desktopMode();

bool fullScreenRefused();

// What the device reports and honours.
D3DCAPS9 deviceCaps();

constexpr UINT kMaxTextureSize = 4096;

}  // namespace d3d9
