#pragma once
// The software Direct3D 9 device the drawing benchmarks draw on: a windowed back buffer of the
// given size with a depth buffer, on a stand-in window handle. Aborts when the device cannot be made.

#include "Direct3D9/D3D9.h"

#include <cstdint>
#include <cstdlib>

inline D3DPRESENT_PARAMETERS createBenchDevice(UINT width, UINT height, IDirect3D9*& d3d, IDirect3DDevice9*& device) {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(1));
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    if (!d3d || FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, p.hDeviceWindow, 0x24, &p, &device))) std::abort();
    return p;
}
