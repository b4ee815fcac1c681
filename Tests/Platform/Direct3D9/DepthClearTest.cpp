// A clear of the whole depth buffer may wait until depth is next used; every sequence of clears
// and draws gives the same picture and the same depth values as clearing at once.
#include "Support/DeviceFixture.h"

#include "Direct3D9/Device.h"

#include <cstring>
#include <functional>
#include <string>

namespace {

// Each scenario of clears and draws is played twice, with lazy depth clearing off and then on, and
// both the colours and the depth values must come out identical. The run method sets the mode,
// creates a fresh 40 x 30 device, plays the steps and reads back both buffers. The steps are
// lambdas that reach the current device through the fixture's drawing helpers. Since matching
// results could both be wrong, two scenarios are played once more and checked against fixed
// values.
class DepthClear : public d3d9test::DeviceTest {
protected:
    // The switch takes no device, so it outlasts the one under test. GoogleTest calls TearDown
    // even after a fatal failure, so later tests find lazy clearing on.
    void TearDown() override {
        d3d9::setLazyDepthClear(true);
        DeviceTest::TearDown();
    }

    // With no rectangles the clear covers the current viewport, not necessarily the whole buffer.
    // A failed ASSERT leaves only this helper, and the calling steps carry on.
    void clearDepth(float z, DWORD count = 0, const D3DRECT* rects = nullptr) {
        ASSERT_EQ(m_device->Clear(count, rects, D3DCLEAR_ZBUFFER, 0, z, 0), D3D_OK);
    }

    // A rectangle at depth z, tested with `func` (and written unless told), or drawn without depth.
    void drawAt(float z, D3DCOLOR colour, float x0, float y0, float x1, float y1, DWORD func = D3DCMP_LESSEQUAL,
                bool write = true) {
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        m_device->SetRenderState(D3DRS_ZFUNC, func);
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, write ? TRUE : FALSE);
        drawRectAt(z, colour, x0, y0, x1, y1);
    }
    // With ZENABLE off, depth is neither tested nor written, so such a draw has no need of a
    // pending clear and the z passed is irrelevant.
    void drawFlat(D3DCOLOR colour, float x0, float y0, float x1, float y1) {
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        drawRectAt(0.0f, colour, x0, y0, x1, y1);
    }
    void drawRectAt(float z, D3DCOLOR colour, float x0, float y0, float x1, float y1) {
        // Corners go round the rectangle, so the fan's two triangles share the first corner and
        // cover it without overlap.
        const d3d9test::TVertex quad[4] = {{x0, y0, z, 1, colour, 0, 0},
                                           {x1, y0, z, 1, colour, 1, 0},
                                           {x1, y1, z, 1, colour, 1, 1},
                                           {x0, y1, z, 1, colour, 0, 1}};
        ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(quad[0])), D3D_OK);
    }
    void setViewport(DWORD x, DWORD y, DWORD width, DWORD height) {
        const D3DVIEWPORT9 v{x, y, width, height, 0.0f, 1.0f};
        ASSERT_EQ(m_device->SetViewport(&v), D3D_OK);
    }

    struct Result {
        d3d9testing::Picture picture;
        std::vector<float> depth;
    };

    Result run(const std::function<void()>& steps, bool lazy) {
        d3d9::setLazyDepthClear(lazy);
        createDevice(40, 30);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        steps();
        // Braces evaluate left to right: the picture is taken before the depth buffer is read.
        return {picture(), d3d9testing::depthBuffer(m_device)};
    }
};

TEST_F(DepthClear, LaterClearsGiveWhatClearingAtOnceGives) {
    // The second rectangle reaches past the 40 x 30 target on every side, so once clipped it
    // covers everything.
    const D3DRECT middle{10, 5, 30, 25}, whole{-5, -5, 60, 60};
    const D3DRECT partThenWhole[2] = {middle, whole}, wholeThenPart[2] = {whole, middle};
    const struct {
        const char* name;
        std::function<void()> steps;
    } cases[] = {
        {"clear then depth-tested draws, in front and behind",
         [&] {
             // At 0.3 the red draw at 0.5 fails everywhere and the green one at 0.2 passes.
             clearDepth(0.3f);
             drawAt(0.5f, 0xFFFF0000u, 0, 0, 40, 30);
             drawAt(0.2f, 0xFF00FF00u, 5, 5, 20, 20);
         }},
        {"clear, draw without depth, then with",
         [&] {
             clearDepth(0.3f);
             drawFlat(0xFF0000FFu, 0, 0, 25, 30);
             // Passing against 0.3 writes 0.5 from column 10 on, so the next draw at 0.4 passes
             // only there. The clear must still take effect after the flat draw.
             drawAt(0.5f, 0xFFFF0000u, 10, 0, 40, 30, D3DCMP_GREATER);
             drawAt(0.4f, 0xFF00FF00u, 0, 10, 40, 20, D3DCMP_LESS);
         }},
        {"two clears with different values",
         [&] {
             clearDepth(0.2f);
             clearDepth(0.7f);
             // This passes everywhere against 0.7 and would fail everywhere against 0.2, so the
             // later value has to win.
             drawAt(0.5f, 0xFFFF0000u, 0, 0, 40, 30, D3DCMP_LESS);
         }},
        {"a rectangle clear after a whole one",
         [&] {
             clearDepth(0.2f);
             clearDepth(0.9f, 1, &middle);
             drawAt(0.5f, 0xFFFF0000u, 0, 0, 40, 30);
         }},
        {"a whole clear after a rectangle one",
         [&] {
             drawAt(0.1f, 0xFF00FF00u, 0, 0, 40, 30);
             clearDepth(0.9f, 1, &middle);
             clearDepth(0.6f);
             drawAt(0.5f, 0xFFFF0000u, 0, 0, 40, 30);
         }},
        {"rectangle lists over part then all, and all then part",
         [&] {
             // A list with one covering rectangle clears everything wherever it stands in the
             // list: red passes against 0.8, then green at 0.3 fails against 0.1.
             clearDepth(0.8f, 2, partThenWhole);
             drawAt(0.5f, 0xFFFF0000u, 0, 0, 40, 30);
             clearDepth(0.1f, 2, wholeThenPart);
             drawAt(0.3f, 0xFF00FF00u, 0, 0, 40, 30);
         }},
        {"a clear limited by a smaller viewport",
         [&] {
             clearDepth(0.2f);
             setViewport(8, 4, 20, 16);
             // No rectangles are given, yet only columns 8 to 27 and rows 4 to 19 become 0.9; the
             // rest must keep 0.2.
             clearDepth(0.9f);
             setViewport(0, 0, 40, 30);
             drawAt(0.5f, 0xFFFF0000u, 0, 0, 40, 30);
         }},
        {"depth tested without writes, then cleared again",
         [&] {
             clearDepth(0.5f);
             // The test needs the first clear's 0.5 although nothing is written before the second
             // clear replaces it.
             drawAt(0.4f, 0xFFFF0000u, 0, 0, 20, 30, D3DCMP_LESS, false);
             clearDepth(0.3f);
             drawAt(0.4f, 0xFF00FF00u, 10, 0, 40, 30, D3DCMP_LESS);
         }},
        {"colour-only clears leave depth alone",
         [&] {
             clearDepth(0.25f);
             // Without D3DCLEAR_ZBUFFER the 0.9 is ignored. Were it stored, the GREATER draw at
             // 0.5 would fail.
             ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 0.9f, 0), D3D_OK);
             drawAt(0.5f, 0xFFFF0000u, 0, 0, 40, 30, D3DCMP_GREATER);
         }},
        {"a reset drops a pending clear",
         [&] {
             // If this 0.0 were applied after the reset, the draw at 0.5 would fail everywhere.
             clearDepth(0.0f);
             D3DPRESENT_PARAMETERS params = d3d9test::windowedParams(40, 30);
             ASSERT_EQ(m_device->Reset(&params), D3D_OK);
             // Reset puts device states back to their defaults, so those the draw relies on are
             // set again.
             m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
             m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
             m_device->SetFVF(d3d9test::kTVertexFvf);
             m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
             drawAt(0.5f, 0xFFFF0000u, 0, 0, 40, 30);
         }},
        {"read right after a clear", [&] { clearDepth(0.4f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result eager = run(c.steps, false);
        const Result lazy = run(c.steps, true);
        // An empty result would let memcmp compare zero bytes and pass.
        ASSERT_EQ(lazy.depth.size(), 40u * 30u);
        EXPECT_EQ(lazy.picture.pixels, eager.picture.pixels);
        EXPECT_EQ(0, std::memcmp(lazy.depth.data(), eager.depth.data(), lazy.depth.size() * sizeof(float)));
    }

    // The scenes are not trivial: the reading case sees its value; after a whole clear and a
    // rectangle one, the draw between them passes only inside the rectangle.
    EXPECT_EQ(run(cases[10].steps, true).depth[0], 0.4f);
    // Cases are picked by position, so inserting one earlier in the table shifts these indices.
    // Here depth is 0.9 inside the middle rectangle and 0.2 outside it, so the draw at 0.5 passes
    // at (20, 15) and fails at (0, 0).
    const Result mixed = run(cases[3].steps, true);
    EXPECT_EQ(mixed.picture.at(0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(mixed.depth[0], 0.2f);
    EXPECT_EQ(mixed.picture.at(20, 15) & 0xFFFFFF, 0xFF0000u);
    // Depth values lie row by row, 40 to a row.
    EXPECT_EQ(mixed.depth[15 * 40 + 20], 0.5f);
}

}  // namespace
