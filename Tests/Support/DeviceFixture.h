// A headless software device for tests, with small helpers to draw pre-transformed and
// untransformed primitives and read pixels back.
#pragma once

#include "Direct3D9/D3D9.h"
#include "Direct3D9/D3D9Testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace d3d9test {

// Any non-null window: no window system knows it, so presented pictures stay in memory.
inline HWND fakeWindow() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234)); }

// The depth format is filled in even when `depth` is false; Direct3D ignores it unless
// EnableAutoDepthStencil is set.
inline D3DPRESENT_PARAMETERS windowedParams(UINT width, UINT height, bool depth = true) {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = fakeWindow();
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = depth ? TRUE : FALSE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return p;
}

// Pre-transformed vertex: screen position, 1/w, colour, one texture coordinate pair.
struct TVertex {
    // The members follow the order Direct3D fixes for kTVertexFvf (position with rhw, diffuse,
    // texture coordinates), 28 bytes in all. Reordering them or adding one without changing the
    // FVF would make the device misread every vertex.
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
};
constexpr DWORD kTVertexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Each test starts with a fresh 32x32 device with depth. A test that needs another size, or no
// depth buffer, calls createDevice again, which drops the first device.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { createDevice(32, 32); }
    void TearDown() override { release(); }

    // The ASSERT macros leave only this function. After a failure in SetUp googletest skips the
    // test body, but a test that calls this itself runs on, with `m_device` possibly null.
    void createDevice(UINT width, UINT height, bool depth = true) {
        release();
        d3d9testing::resetAdapter();
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
        D3DPRESENT_PARAMETERS params = windowedParams(width, height, depth);
        ASSERT_EQ(
            m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, fakeWindow(),
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &params, &m_device),
            D3D_OK);
        // A neutral pipeline: no lighting, culling, blending or depth.
        m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        m_device->SetFVF(kTVertexFvf);
        // The depth flag goes in only when there is a depth buffer, since Direct3D 9 fails a whole
        // Clear that names a missing one. Pixels nothing draws on then read as 0 from pixel().
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | (depth ? D3DCLEAR_ZBUFFER : 0), 0xFF000000u, 1.0f, 0);
    }

    // Nulling both pointers makes a second call harmless, as when TearDown follows a test's own
    // release.
    void release() {
        if (m_device) m_device->Release();
        if (m_d3d) m_d3d->Release();
        m_device = nullptr;
        m_d3d = nullptr;
        d3d9testing::resetAdapter();
    }

    // A rectangle (x0, y0)-(x1, y1) in screen coordinates as a two-triangle fan.
    void drawRect(float x0, float y0, float x1, float y1, D3DCOLOR colour, float u0 = 0, float v0 = 0, float u1 = 1,
                  float v1 = 1) {
        // The corners run round the edge, so the fan's triangles 0-1-2 and 0-2-3 share the
        // diagonal and fill the rectangle. With rhw 1 the texture coordinates interpolate
        // linearly.
        const TVertex quad[4] = {{x0, y0, 0.5f, 1, colour, u0, v0},
                                 {x1, y0, 0.5f, 1, colour, u1, v0},
                                 {x1, y1, 0.5f, 1, colour, u1, v1},
                                 {x0, y1, 0.5f, 1, colour, u0, v1}};
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(TVertex)), D3D_OK);
    }

    void drawTriangle(const TVertex& a, const TVertex& b, const TVertex& c) {
        const TVertex tri[3] = {a, b, c};
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TVertex)), D3D_OK);
    }

    d3d9testing::Picture picture() const { return d3d9testing::backBuffer(m_device); }

    // The top byte is masked off because the X8R8G8B8 back buffer has no alpha: 0xFFFF0000 reads
    // as 0xFF0000. Each call fetches the picture anew, so take picture() once to check many
    // pixels.
    std::uint32_t pixel(int x, int y) const { return picture().at(x, y) & 0x00FFFFFFu; }

    // A texture filled by `fill(x, y)` (A8R8G8B8 unless told).
    template <class F>
    IDirect3DTexture9* makeTexture(UINT width, UINT height, F fill, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DTexture9* texture = nullptr;
        // EXPECT, not ASSERT, because ASSERT can only be used in functions returning void. The
        // caller owns the returned reference and releases it.
        EXPECT_EQ(m_device->CreateTexture(width, height, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked;
        EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < height; ++y) {
            // Pitch counts bytes and may exceed width * 4, so the row offset is added before the
            // cast. Texels are written as 32-bit words, so `format` must be a 32-bit one.
            auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch);
            for (UINT x = 0; x < width; ++x) row[x] = fill(x, y);
        }
        EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
        return texture;
    }

    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

}  // namespace d3d9test
