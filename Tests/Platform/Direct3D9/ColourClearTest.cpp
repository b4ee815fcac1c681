// A clear of the whole back buffer may wait until its pixels are next used, and is dropped when
// an opaque picture covers every pixel first; every sequence gives the picture that clearing at
// once gives (a clear of the two halves, which is made at once).
#include "Support/DeviceFixture.h"

#include <functional>

namespace {

constexpr UINT k_width = 40, k_height = 30;
constexpr D3DCOLOR k_clearColour = 0xFF336699u;

class ColourClear : public d3d9test::DeviceTest {
protected:
    void TearDown() override {
        if (m_picture) m_picture->Release();
        m_picture = nullptr;
        DeviceTest::TearDown();
    }

    // The whole target at once (waits), or as two halves (made at once).
    void clear(bool whole) {
        if (whole) {
            ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, k_clearColour, 1.0f, 0), D3D_OK);
        } else {
            const D3DRECT halves[2] = {
                {0, 0, static_cast<LONG>(k_width) / 2, static_cast<LONG>(k_height)},
                {static_cast<LONG>(k_width) / 2, 0, static_cast<LONG>(k_width), static_cast<LONG>(k_height)}};
            ASSERT_EQ(m_device->Clear(2, halves, D3DCLEAR_TARGET, k_clearColour, 1.0f, 0), D3D_OK);
        }
    }

    // A picture of the target's size, opaque or with alpha varying, drawn from (x0, y0) to
    // (x1, y1), untinted and blended over by its alpha as 2D pictures are.
    void drawPicture(bool opaque, float x0, float y0, float x1, float y1) {
        if (!m_picture) {
            m_picture = makeTexture(k_width, k_height, [opaque](UINT x, UINT y) {
                const std::uint32_t alpha = opaque ? 0xFFu : (x * 7 + y * 5) & 0xFFu;
                return alpha << 24 | (x * 6) << 16 | (y * 8) << 8 | 0x40u;
            });
        }
        m_device->SetTexture(0, m_picture);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        drawRect(x0 - 0.5f, y0 - 0.5f, x1 - 0.5f, y1 - 0.5f, 0xFFFFFFFFu);
    }

    d3d9testing::Picture run(const std::function<void(bool)>& steps, bool whole) {
        createDevice(k_width, k_height);
        if (m_picture) m_picture->Release();
        m_picture = nullptr;
        steps(whole);
        return picture();
    }

    IDirect3DTexture9* m_picture = nullptr;
};

TEST_F(ColourClear, LaterClearsGiveWhatClearingAtOnceGives) {
    const float w = static_cast<float>(k_width), h = static_cast<float>(k_height);
    const struct {
        const char* name;
        std::function<void(bool)> steps;
    } cases[] = {
        {"an opaque picture over every pixel, texel for texel",
         [&](bool whole) {
             clear(whole);
             drawPicture(true, 0, 0, w, h);
         }},
        {"an opaque picture over every pixel, stretched",
         [&](bool whole) {
             clear(whole);
             drawPicture(true, -3, -2, w + 5, h + 4);
         }},
        {"an opaque picture over part of the target",
         [&](bool whole) {
             clear(whole);
             drawPicture(true, 4, 3, w - 6, h - 5);
         }},
        {"a picture with alpha over every pixel",
         [&](bool whole) {
             clear(whole);
             drawPicture(false, 0, 0, w, h);
         }},
        {"an opaque picture within a smaller viewport",
         [&](bool whole) {
             clear(whole);
             const D3DVIEWPORT9 v{5, 4, k_width - 10, k_height - 8, 0.0f, 1.0f};
             ASSERT_EQ(m_device->SetViewport(&v), D3D_OK);
             drawPicture(true, 0, 0, w, h);
         }},
        {"a triangle first, then an opaque picture over every pixel",
         [&](bool whole) {
             clear(whole);
             drawTriangle({2, 2, 0.5f, 1, 0xFFFF0000u, 0, 0}, {20, 2, 0.5f, 1, 0xFFFF0000u, 0, 0},
                          {2, 20, 0.5f, 1, 0xFFFF0000u, 0, 0});
             drawPicture(false, 0, 0, w, h);
         }},
        {"two clears, the second with nothing drawn",
         [&](bool whole) {
             clear(whole);
             drawPicture(true, 0, 0, w, h);
             clear(whole);
         }},
        {"read right after a clear", [&](bool whole) { clear(whole); }},
        {"read through a lock of the back buffer",
         [&](bool whole) {
             clear(whole);
             IDirect3DSurface9* back = nullptr;
             ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
             D3DLOCKED_RECT locked;
             ASSERT_EQ(back->LockRect(&locked, nullptr, 0), D3D_OK);
             // The lock sees the cleared pixels and writes one of its own.
             const auto* first = static_cast<std::uint32_t*>(locked.pBits);
             EXPECT_EQ(first[0] & 0x00FFFFFFu, k_clearColour & 0x00FFFFFFu);
             static_cast<std::uint32_t*>(locked.pBits)[5] = 0xFF00FF00u;
             ASSERT_EQ(back->UnlockRect(), D3D_OK);
             back->Release();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const d3d9testing::Picture atOnce = run(c.steps, false);
        const d3d9testing::Picture later = run(c.steps, true);
        ASSERT_EQ(later.width, atOnce.width);
        ASSERT_EQ(later.height, atOnce.height);
        EXPECT_EQ(later.pixels, atOnce.pixels);
    }
}

}  // namespace
