// How primitives become pixels: fill rule, texture addressing and filtering, stage operations,
// blending, alpha and depth tests, culling, perspective, lines.
#include "Support/DeviceFixture.h"

#include <cmath>
#include <string>

namespace d3d9test {
namespace {

using Raster = DeviceTest;

// Tilings of the rectangle (2.5, 2.5)-(29.5, 29.5) whose inner edges run through pixel
// centres horizontally, vertically and diagonally. Drawn with additive blending, every pixel
// inside must be hit exactly once.
struct Tiling {
    const char* name;
    std::vector<TVertex> triangles;  // lists of three
};

TVertex at(float x, float y) { return TVertex{x, y, 0.5f, 1.0f, 0x00010101u, 0, 0}; }

std::vector<Tiling> tilings() {
    std::vector<Tiling> all;
    // Two triangles sharing the diagonal.
    all.push_back(
        {"diagonal",
         {at(2.5f, 2.5f), at(29.5f, 2.5f), at(29.5f, 29.5f), at(2.5f, 2.5f), at(29.5f, 29.5f), at(2.5f, 29.5f)}});
    // Two triangles sharing the other diagonal, wound the other way round.
    all.push_back(
        {"anti-diagonal",
         {at(29.5f, 2.5f), at(2.5f, 29.5f), at(2.5f, 2.5f), at(29.5f, 2.5f), at(29.5f, 29.5f), at(2.5f, 29.5f)}});
    // A fan of eight around the pixel centre (16, 16): vertical, horizontal and 45-degree edges
    // through pixel centres, all meeting on one.
    const float ring[8][2] = {{2.5f, 2.5f},   {16, 2.5f},  {29.5f, 2.5f}, {29.5f, 16},
                              {29.5f, 29.5f}, {16, 29.5f}, {2.5f, 29.5f}, {2.5f, 16}};
    Tiling fan{"fan", {}};
    for (int i = 0; i < 8; ++i) {
        fan.triangles.push_back(at(16, 16));
        fan.triangles.push_back(at(ring[i][0], ring[i][1]));
        fan.triangles.push_back(at(ring[(i + 1) % 8][0], ring[(i + 1) % 8][1]));
    }
    all.push_back(fan);
    // Columns split by steep diagonals; the columns meet on vertical lines through pixel centres.
    const float columns[] = {2.5f, 6, 10, 14, 18, 22, 26, 29.5f};
    Tiling slivers{"slivers", {}};
    for (int i = 0; i + 1 < 8; ++i) {
        const float xa = columns[i], xb = columns[i + 1];
        for (const TVertex& v : {at(xa, 2.5f), at(xb, 2.5f), at(xa, 29.5f), at(xb, 2.5f), at(xb, 29.5f), at(xa, 29.5f)})
            slivers.triangles.push_back(v);
    }
    all.push_back(slivers);
    return all;
}

TEST_F(Raster, SharedEdgesDrawEveryPixelExactlyOnce) {
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    for (const Tiling& tiling : tilings()) {
        SCOPED_TRACE(tiling.name);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        for (std::size_t i = 0; i < tiling.triangles.size(); i += 3) {
            drawTriangle(tiling.triangles[i], tiling.triangles[i + 1], tiling.triangles[i + 2]);
        }
        const auto pic = picture();
        int wrong = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool inside = x >= 3 && x <= 29 && y >= 3 && y <= 29;
                const std::uint32_t expected = inside ? 0x010101u : 0u;
                if ((pic.at(x, y) & 0xFFFFFFu) != expected) {
                    if (++wrong <= 5)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") = " << std::hex << pic.at(x, y);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Raster, EdgesThroughPixelCentresBelongToTopAndLeftEdges) {
    // A square whose edges all run through pixel centres: its left column and top row are in,
    // its right column and bottom row are out.
    drawRect(4, 4, 8, 8, 0xFFFFFFFFu);
    const auto pic = picture();
    for (int y = 2; y < 10; ++y) {
        for (int x = 2; x < 10; ++x) {
            const bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
            EXPECT_EQ(pic.at(x, y) & 0xFFFFFFu, inside ? 0xFFFFFFu : 0u) << x << ", " << y;
        }
    }
}

TEST_F(Raster, CullModesFollowScreenWinding) {
    const TVertex a = at(2.5f, 2.5f), b = at(20.5f, 2.5f), c = at(2.5f, 20.5f);  // clockwise on screen
    struct Case {
        DWORD cull;
        bool clockwiseDrawn, counterClockwiseDrawn;
    };
    for (const Case& k :
         {Case{D3DCULL_NONE, true, true}, Case{D3DCULL_CCW, true, false}, Case{D3DCULL_CW, false, true}}) {
        m_device->SetRenderState(D3DRS_CULLMODE, k.cull);
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        drawTriangle(a, b, c);
        EXPECT_EQ(pixel(5, 5) != 0, k.clockwiseDrawn) << "cull " << k.cull;
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        drawTriangle(a, c, b);
        EXPECT_EQ(pixel(5, 5) != 0, k.counterClockwiseDrawn) << "cull " << k.cull;
    }
}

TEST_F(Raster, TextureAddressingWrapsOrClamps) {
    // Four texels; a quad of 8 pixels showing u and v from 0 to 2, point sampled: each texel
    // covers two pixels, and the second half shows the texture again or its last texels.
    const std::uint32_t texels[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    IDirect3DTexture9* texture = makeTexture(2, 2, [&](UINT x, UINT y) { return texels[y * 2 + x]; });
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    struct Case {
        DWORD mode;
        std::uint32_t at45;  // pixel (4, 5): u and v past 1
    };
    for (const Case& k : {Case{D3DTADDRESS_WRAP, texels[0]}, Case{D3DTADDRESS_CLAMP, texels[3]}}) {
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, k.mode);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, k.mode);
        drawRect(-0.5f, -0.5f, 7.5f, 7.5f, 0xFFFFFFFFu, 0, 0, 2, 2);
        EXPECT_EQ(pixel(0, 0), texels[0] & 0xFFFFFFu);
        EXPECT_EQ(pixel(2, 0), texels[1] & 0xFFFFFFu);
        EXPECT_EQ(pixel(0, 3), texels[2] & 0xFFFFFFu);
        EXPECT_EQ(pixel(4, 5), k.at45 & 0xFFFFFFu) << "mode " << k.mode;
    }
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Raster, PointAndLinearFiltering) {
    // A black and a white texel stretched over eight pixels.
    IDirect3DTexture9* texture = makeTexture(2, 1, [](UINT x, UINT) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        drawRect(-0.5f, -0.5f, 7.5f, 0.5f, 0xFFFFFFFFu);
        for (int x = 0; x < 8; ++x) {
            // Texel position of the pixel centre, texel centres at .5.
            const double t = (x + 0.5) / 8.0 * 2.0;
            double expected;
            if (filter == D3DTEXF_POINT) {
                expected = t < 1.0 ? 0 : 255;
            } else {
                expected = std::clamp(t - 0.5, 0.0, 1.0) * 255.0;
            }
            EXPECT_NEAR(static_cast<double>(pixel(x, 0) & 0xFF), expected, 1.0)
                << (filter == D3DTEXF_POINT ? "point" : "linear") << " at " << x;
        }
    }
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Raster, LinearFilteringAtTexelCentresReproducesTheTexture) {
    // The 2D path maps texels one to one; linear filtering must then give the texels exactly.
    IDirect3DTexture9* texture =
        makeTexture(16, 16, [](UINT x, UINT y) { return 0xFF000000u | (x * 16) << 8 | y * 16; });
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    drawRect(3.5f, 5.5f, 19.5f, 21.5f, 0xFFFFFFFFu);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) ASSERT_EQ(pixel(x + 4, y + 6), (x * 16u) << 8 | y * 16u) << x << ", " << y;
    }
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Raster, TextureStageOperations) {
    const std::uint32_t texel = 0x80C08040u, diffuse = 0xFF406080u;
    IDirect3DTexture9* texture = makeTexture(1, 1, [&](UINT, UINT) { return texel; });
    auto mod = [](std::uint32_t a, std::uint32_t b) {
        std::uint32_t out = 0;
        for (int s = 0; s < 32; s += 8) {
            out |= static_cast<std::uint32_t>(std::lround(((a >> s) & 0xFF) * ((b >> s) & 0xFF) / 255.0)) << s;
        }
        return out;
    };
    struct Case {
        const char* name;
        bool bound;
        DWORD colourOp, colourArg1, colourArg2, alphaOp;
        std::uint32_t expected;  // colour and alpha
    };
    const Case cases[] = {
        {"modulate", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, mod(texel, diffuse)},
        {"select texture", true, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, texel},
        {"select diffuse", true, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG2, diffuse},
        {"disabled", true, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, diffuse},
        // Without a texture a stage whose first argument is the texture is off: the untextured
        // quads of the 2D path keep their colour.
        {"unbound texture", false, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, diffuse},
        // Read elsewhere, a missing texture is opaque black.
        {"unbound second argument", false, D3DTOP_MODULATE, D3DTA_DIFFUSE, D3DTA_TEXTURE, D3DTOP_SELECTARG1,
         0xFF000000u},
    };
    // Alpha blending with a white background makes the written alpha visible in the colour.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_device->SetTexture(0, k.bound ? texture : nullptr);
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, k.colourOp);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, k.colourArg1);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, k.colourArg2);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, k.alphaOp);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, k.colourArg1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, k.colourArg2);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        drawRect(0, 0, 4, 4, diffuse);
        EXPECT_NEAR(static_cast<double>(pixel(1, 1) >> 16 & 0xFF), (k.expected >> 16) & 0xFF, 1);
        EXPECT_NEAR(static_cast<double>(pixel(1, 1) >> 8 & 0xFF), (k.expected >> 8) & 0xFF, 1);
        EXPECT_NEAR(static_cast<double>(pixel(1, 1) & 0xFF), k.expected & 0xFF, 1);
        // The alpha: blend over white with source alpha.
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_SRCALPHA);
        drawRect(0, 0, 4, 4, diffuse);
        EXPECT_NEAR(static_cast<double>(pixel(1, 1) & 0xFF), k.expected >> 24, 1);
    }
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Raster, BlendModes) {
    const std::uint32_t dst = 0x00402010u, src = 0x80C06020u;
    const double a = 0x80 / 255.0;
    auto expect = [&](double (*f)(double s, double d, double a)) {
        std::uint32_t out = 0;
        for (int sh = 0; sh < 24; sh += 8) {
            const double v = f(((src >> sh) & 0xFF), ((dst >> sh) & 0xFF), a);
            out |= static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))) << sh;
        }
        return out;
    };
    struct Case {
        const char* name;
        DWORD srcBlend, destBlend;
        double (*f)(double, double, double);
    };
    const Case cases[] = {
        {"alpha", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA,
         [](double s, double d, double a) { return s * a + d * (1 - a); }},
        {"additive", D3DBLEND_SRCALPHA, D3DBLEND_ONE, [](double s, double d, double a) { return s * a + d; }},
        {"replace", D3DBLEND_ONE, D3DBLEND_ZERO, [](double s, double, double) { return s; }},
        {"keep", D3DBLEND_ZERO, D3DBLEND_ONE, [](double, double d, double) { return d; }},
        {"add", D3DBLEND_ONE, D3DBLEND_ONE, [](double s, double d, double) { return s + d; }},
    };
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    for (const Case& k : cases) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, dst, 1.0f, 0);
        m_device->SetRenderState(D3DRS_SRCBLEND, k.srcBlend);
        m_device->SetRenderState(D3DRS_DESTBLEND, k.destBlend);
        drawRect(0, 0, 4, 4, src);
        const std::uint32_t got = pixel(1, 1), want = expect(k.f);
        for (int sh = 0; sh < 24; sh += 8) {
            EXPECT_NEAR(static_cast<double>((got >> sh) & 0xFF), (want >> sh) & 0xFF, 1) << k.name << " shift " << sh;
        }
    }
}

TEST_F(Raster, AlphaTest) {
    struct Case {
        DWORD func, ref;
        bool drawn;  // for alpha 0x80
    };
    const Case cases[] = {
        {D3DCMP_NOTEQUAL, 0, true},        {D3DCMP_NOTEQUAL, 0x80, false}, {D3DCMP_GREATER, 0x80, false},
        {D3DCMP_GREATEREQUAL, 0x80, true}, {D3DCMP_LESS, 0x81, true},      {D3DCMP_EQUAL, 0x80, true},
        {D3DCMP_NEVER, 0, false},          {D3DCMP_ALWAYS, 0xFF, true},
    };
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    for (const Case& k : cases) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        m_device->SetRenderState(D3DRS_ALPHAFUNC, k.func);
        m_device->SetRenderState(D3DRS_ALPHAREF, k.ref);
        drawRect(0, 0, 4, 4, 0x80FFFFFFu);
        EXPECT_EQ(pixel(1, 1) != 0, k.drawn) << "func " << k.func << " ref " << k.ref;
    }
}

TEST_F(Raster, DepthTestAndWrite) {
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    auto quad = [&](float z, D3DCOLOR colour) {
        const TVertex q[4] = {{0, 0, z, 1, colour, 0, 0},
                              {8, 0, z, 1, colour, 0, 0},
                              {8, 8, z, 1, colour, 0, 0},
                              {0, 8, z, 1, colour, 0, 0}};
        m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q, sizeof(TVertex));
    };
    quad(0.5f, 0xFF0000FFu);
    quad(0.7f, 0xFF00FF00u);  // behind: hidden
    EXPECT_EQ(pixel(2, 2), 0x0000FFu);
    quad(0.5f, 0xFFFF0000u);  // equal depth passes LESSEQUAL
    EXPECT_EQ(pixel(2, 2), 0xFF0000u);
    m_device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    quad(0.2f, 0xFFFFFFFFu);  // drawn, depth kept at 0.5
    quad(0.3f, 0xFF00FF00u);
    EXPECT_EQ(pixel(2, 2), 0x00FF00u);
}

TEST_F(Raster, TextureCoordinatesArePerspectiveCorrect) {
    // The right edge is four times as far as the left: u = 0.5 lies 80 % of the way across.
    IDirect3DTexture9* texture = makeTexture(2, 1, [](UINT x, UINT) { return x ? 0xFFFFFFFFu : 0xFF000000u; });
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    const TVertex q[4] = {{-0.5f, 0, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 0},
                          {31.5f, 0, 0.5f, 0.25f, 0xFFFFFFFFu, 1, 0},
                          {31.5f, 4, 0.5f, 0.25f, 0xFFFFFFFFu, 1, 1},
                          {-0.5f, 4, 0.5f, 1.0f, 0xFFFFFFFFu, 0, 1}};
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q, sizeof(TVertex)), D3D_OK);
    EXPECT_EQ(pixel(22, 1), 0u);  // 70 % across
    EXPECT_EQ(pixel(29, 1), 0xFFFFFFu);  // 90 % across
    m_device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(Raster, LinesCoverOnePixelPerColumnOrRow) {
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    const TVertex strip[3] = {
        {10, 5, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {20, 5, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {25, 10, 0.5f, 1, 0xFFFFFFFFu, 0, 0}};
    m_device->SetRenderState(D3DRS_LASTPIXEL, FALSE);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_LINESTRIP, 2, strip, sizeof(TVertex)), D3D_OK);
    const auto pic = picture();
    int lit = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) lit += (pic.at(x, y) & 0xFFFFFF) != 0;
    EXPECT_EQ(lit, 15);  // ten along the row, five down the diagonal
    for (int x = 10; x < 20; ++x) EXPECT_NE(pixel(x, 5), 0u) << x;
    for (int i = 0; i < 5; ++i) EXPECT_NE(pixel(20 + i, 5 + i), 0u) << i;
    EXPECT_EQ(pixel(25, 10), 0u);  // the last pixel is left out

    m_device->SetRenderState(D3DRS_LASTPIXEL, TRUE);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_LINELIST, 1, strip + 1, sizeof(TVertex)), D3D_OK);
    EXPECT_NE(pixel(25, 10), 0u);
}

TEST_F(Raster, DrawingStaysInsideTheViewport) {
    const D3DVIEWPORT9 viewport{4, 6, 10, 8, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    drawRect(-10, -10, 50, 50, 0xFFFFFFFFu);
    const auto pic = picture();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 4 && x < 14 && y >= 6 && y < 14;
            ASSERT_EQ((pic.at(x, y) & 0xFFFFFF) != 0, inside) << x << ", " << y;
        }
    }
}

}  // namespace
}  // namespace d3d9test
