// Frames that repeat the last one exactly are neither rasterised nor presented again; anything
// that changes what a frame reads, or the back buffer itself, makes the next frame drawn, and
// drawing held for a frame reads what the resources held when it was asked for. Frames drawn
// without pixels (a test's switch) are never taken for a picture already shown.
#include "Support/DeviceFixture.h"

#include <cstring>
#include <functional>

namespace d3d9test {
namespace {

class RepeatedFrame : public DeviceTest {
protected:
    // Solid: a red square over grey; with a texture bound, the square is the texture's.
    void frame(D3DCOLOR square = 0xFFFF0000u) {
        ASSERT_EQ(m_device->BeginScene(), D3D_OK);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080u, 1.0f, 0);
        drawRect(4, 4, 12, 12, square);
        ASSERT_EQ(m_device->EndScene(), D3D_OK);
        ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }

    unsigned repeats() const { return d3d9testing::repeatedFrameCount(m_device); }

    IDirect3DTexture9* solidTexture(D3DCOLOR colour) {
        return makeTexture(4, 4, [colour](UINT, UINT) { return colour; });
    }

    static void fillTexture(IDirect3DTexture9* texture, D3DCOLOR colour) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    colour;
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    }
};

TEST_F(RepeatedFrame, AnExactRepeatIsPresentedWithoutDrawingAndKeepsItsPicture) {
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);  // the fixture's clear
    frame();
    const d3d9testing::Picture first = picture();
    frame();
    frame();
    EXPECT_EQ(repeats(), 2u);
    EXPECT_EQ(d3d9testing::presentCount(m_device), 4u);
    EXPECT_EQ(picture().pixels, first.pixels);
    EXPECT_EQ(pixel(8, 8), 0xFF0000u);
    EXPECT_EQ(pixel(1, 1), 0x808080u);

    // Off, the same frames are drawn every time, to the same picture.
    d3d9testing::skipRepeatedFrames(false);
    frame();
    d3d9testing::skipRepeatedFrames(true);
    EXPECT_EQ(repeats(), 2u);
    EXPECT_EQ(picture().pixels, first.pixels);
}

TEST_F(RepeatedFrame, WhateverChangesWhatAFrameReadsGetsItDrawn) {
    struct Case {
        const char* name;
        std::function<void(IDirect3DDevice9*, IDirect3DTexture9*)> between;  // after the first frame
        D3DCOLOR square;  // of the second frame
        std::uint32_t expected;  // its square's pixel
    };
    const Case cases[] = {
        {"vertex colour", [](IDirect3DDevice9*, IDirect3DTexture9*) {}, 0xFF00FF00u, 0x00FF00u},
        {"texture contents", [](IDirect3DDevice9*, IDirect3DTexture9* t) { fillTexture(t, 0xFF0000FFu); }, 0xFFFFFFFFu,
         0x0000FFu},
        {"texture relocked unchanged", [](IDirect3DDevice9*, IDirect3DTexture9* t) { fillTexture(t, 0xFFFFFF00u); },
         0xFFFFFFFFu, 0xFFFF00u},
        {"render state",
         [](IDirect3DDevice9* device, IDirect3DTexture9*) {
             device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
         },
         0xFFFFFFFFu, 0xFFFFFFu},
        {"back buffer written",
         [](IDirect3DDevice9* device, IDirect3DTexture9*) {
             IDirect3DSurface9* back = nullptr;
             ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
             D3DLOCKED_RECT locked;
             ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
             static_cast<std::uint32_t*>(locked.pBits)[0] = 0xFF123456u;
             back->UnlockRect();
             back->Release();
         },
         0xFFFFFFFFu, 0xFFFF00u},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        createDevice(16, 16);
        IDirect3DTexture9* texture = solidTexture(0xFFFFFF00u);
        m_device->SetTexture(0, texture);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        frame(0xFFFFFFFFu);
        EXPECT_EQ(pixel(8, 8), 0xFFFF00u);
        k.between(m_device, texture);
        frame(k.square);
        EXPECT_EQ(repeats(), 0u);
        EXPECT_EQ(pixel(8, 8), k.expected);
        EXPECT_EQ(pixel(0, 0), 0x808080u);  // the clear came back over a written back buffer
        m_device->SetTexture(0, nullptr);
        texture->Release();
    }
}

TEST_F(RepeatedFrame, AFrameThatDoesNotClearTheWholeTargetIsAlwaysDrawn) {
    // Blending over the last picture: each frame's picture depends on the one before.
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    std::uint32_t grey[3];
    for (std::uint32_t& g : grey) {
        drawRect(0, 0, 16, 16, 0x80FFFFFFu);
        ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        g = pixel(8, 8) & 0xFF;
    }
    EXPECT_EQ(repeats(), 0u);
    EXPECT_LT(grey[0], grey[1]);  // each half-white layer lightens the last picture
    EXPECT_LT(grey[1], grey[2]);
}

TEST_F(RepeatedFrame, AFrameDrawnAfterFramesWithoutPixelsShowsWhatItWouldHave) {
    // The same frames twice: every one drawn, then the middle two without pixels (the first of
    // them a repeat, the second after a texture change). The last frame repeats the one before
    // it, which must not pass for a picture already shown.
    const auto run = [&](bool middleWithoutPixels) {
        createDevice(16, 16);
        IDirect3DTexture9* texture = solidTexture(0xFFFFFF00u);
        m_device->SetTexture(0, texture);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        frame(0xFFFFFFFFu);
        if (middleWithoutPixels) d3d9testing::drawPixels(m_device, false);
        frame(0xFFFFFFFFu);
        fillTexture(texture, 0xFF0000FFu);
        frame(0xFFFFFFFFu);
        if (middleWithoutPixels) {
            EXPECT_EQ(pixel(8, 8), 0xFFFF00u) << "the first frame's picture is left as it was";
            d3d9testing::drawPixels(m_device, true);
        }
        frame(0xFFFFFFFFu);
        m_device->SetTexture(0, nullptr);
        texture->Release();
        return picture();
    };
    const d3d9testing::Picture drawn = run(false);
    const d3d9testing::Picture after = run(true);
    EXPECT_EQ(pixel(8, 8), 0x0000FFu);
    EXPECT_EQ(after.pixels, drawn.pixels);
    EXPECT_EQ(repeats(), 0u);
    EXPECT_EQ(d3d9testing::presentCount(m_device), 2u) << "frames without pixels are not presented";
}

TEST_F(RepeatedFrame, HeldDrawingReadsResourcesAsTheyWereWhenItWasAsked) {
    // The frame's calls wait for its present; a texture or buffer changed or released after a
    // draw that reads it must not change that draw.
    IDirect3DTexture9* texture = solidTexture(0xFFFF0000u);
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    drawRect(0, 0, 8, 8, 0xFFFFFFFFu);
    fillTexture(texture, 0xFF00FF00u);
    drawRect(8, 0, 16, 8, 0xFFFFFFFFu);
    m_device->SetTexture(0, nullptr);
    texture->Release();  // gone before the frame is presented

    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(4 * sizeof(TVertex), 0, kTVertexFvf, D3DPOOL_MANAGED, &buffer, nullptr),
              D3D_OK);
    auto fillBuffer = [&](float y0, D3DCOLOR colour) {
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
        const TVertex quad[4] = {{0, y0, 0.5f, 1, colour, 0, 0},
                                 {16, y0, 0.5f, 1, colour, 0, 0},
                                 {16, y0 + 8, 0.5f, 1, colour, 0, 0},
                                 {0, y0 + 8, 0.5f, 1, colour, 0, 0}};
        std::memcpy(data, quad, sizeof quad);
        buffer->Unlock();
    };
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    m_device->SetStreamSource(0, buffer, 0, sizeof(TVertex));
    fillBuffer(8, 0xFF0000FFu);
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    fillBuffer(12, 0xFFFFFFFFu);  // the lower half of the blue band
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    m_device->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(buffer->Release(), 0u);  // held drawing keeps no reference
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

    EXPECT_EQ(pixel(3, 3), 0xFF0000u);
    EXPECT_EQ(pixel(12, 3), 0x00FF00u);
    EXPECT_EQ(pixel(8, 9), 0x0000FFu);
    EXPECT_EQ(pixel(8, 14), 0xFFFFFFu);
}

}  // namespace
}  // namespace d3d9test
