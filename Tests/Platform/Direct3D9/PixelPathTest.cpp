// The rasterizer's vector paths draw the same pixels as the scalar one, bit for bit: routine by
// routine on random data (every chunk length, every live mask shape, every alpha test, sample
// positions across the texture's edges), and whole pictures drawn through the device.
#include "DeviceFixture.h"

#include "Direct3D9/PixelSpans.h"

#include <random>

namespace {

using d3d9::PixelPath;

class PixelPaths : public d3d9test::DeviceTest {
protected:
    void TearDown() override {
        d3d9::setPixelPath(d3d9::bestPixelPath());
        DeviceTest::TearDown();
    }

    // The vector paths this CPU runs.
    static std::vector<PixelPath> vectorPaths() {
        std::vector<PixelPath> paths;
        for (PixelPath path : {PixelPath::kSse2, PixelPath::kAvx2}) {
            d3d9::setPixelPath(path);
            if (d3d9::pixelPath() == path) paths.push_back(path);
        }
        d3d9::setPixelPath(PixelPath::kScalar);
        return paths;
    }

    // What 2D drawing sets: the texture times the vertex colour, blended over by its alpha,
    // alpha-tested.
    void drawAs2D() {
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    }

    // Alphas mostly at the ends, where the copies and skips are.
    static std::uint32_t randomPixel(std::mt19937& random) {
        const std::uint32_t kind = random() % 4;
        const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() & 0xFF;
        return alpha << 24 | (random() & 0xFFFFFFu);
    }
};

TEST_F(PixelPaths, RoutinesMatchTheScalarOnes) {
    const auto paths = vectorPaths();
    if (paths.empty()) GTEST_SKIP() << "no vector path on this CPU";
    std::mt19937 random(15);
    const d3d9::PixelRoutines& scalar = d3d9::pixelRoutines();
    for (PixelPath path : paths) {
        d3d9::setPixelPath(path);
        const d3d9::PixelRoutines& vector = d3d9::pixelRoutines();
        for (int n = 0; n <= d3d9::Rasterizer::kChunk; ++n) {
            SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << ", " << n << " pixels");
            std::vector<std::uint32_t> src(n), dst(n);
            std::vector<std::uint8_t> live(n);
            for (int i = 0; i < n; ++i) {
                src[i] = randomPixel(random);
                dst[i] = random();
                live[i] = (n % 3 == 0) ? 1 : random() % 2;  // every pixel live, or a mix
            }
            for (std::uint8_t func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
                for (std::uint32_t ref : {0u, 1u, 128u, 255u}) {
                    for (std::uint32_t forced : {0u, 0xFF000000u}) {
                        auto expected = dst, actual = dst;
                        scalar.blendAlphaSpan(src.data(), expected.data(), live.data(), n, forced, func, ref);
                        vector.blendAlphaSpan(src.data(), actual.data(), live.data(), n, forced, func, ref);
                        EXPECT_EQ(actual, expected) << "blend, alpha test " << int{func} << " against " << ref
                                                    << ", forced alpha " << forced;
                    }
                    auto expected = live, actual = live;
                    scalar.alphaTest(src.data(), expected.data(), n, func, ref);
                    vector.alphaTest(src.data(), actual.data(), n, func, ref);
                    EXPECT_EQ(actual, expected) << "alpha test " << int{func} << " against " << ref;
                }
            }
            std::vector<std::uint32_t> expected(n + 1, 1), actual(n + 1, 1);
            scalar.fill(expected.data(), n, 0x12345678u);
            vector.fill(actual.data(), n, 0x12345678u);
            EXPECT_EQ(actual, expected) << "fill";
            std::vector<float> expectedDepth(n + 1, 2.0f), actualDepth(n + 1, 2.0f);
            scalar.fillDepth(expectedDepth.data(), n, 0.25f);
            vector.fillDepth(actualDepth.data(), n, 0.25f);
            EXPECT_EQ(actualDepth, expectedDepth) << "depth fill";
            for (std::uint32_t colour : {0xFFFFFFFFu, 0xFFFFE080u, 0x80FF00FFu, 0u, static_cast<std::uint32_t>(random())}) {
                std::vector<std::uint32_t> expectedTint(n), actualTint(n);
                scalar.modulateBy(src.data(), colour, expectedTint.data(), n);
                vector.modulateBy(src.data(), colour, actualTint.data(), n);
                EXPECT_EQ(actualTint, expectedTint) << "modulation by " << std::hex << colour;
            }
        }
    }
}

// Blended, alpha-tested quads through a texture whose size is not a power of two: copied one
// to one, stretched, shrunk, sloped and mirrored, with texture coordinates running past the
// edges, clamped and wrapped, tinted and faded.
TEST_F(PixelPaths, PicturesMatchTheScalarPath) {
    const auto paths = vectorPaths();
    if (paths.empty()) GTEST_SKIP() << "no vector path on this CPU";
    createDevice(96, 72);
    std::mt19937 random(16);
    std::vector<std::uint32_t> texels(29 * 13);
    for (auto& t : texels) t = randomPixel(random);
    IDirect3DTexture9* texture = makeTexture(29, 13, [&](UINT x, UINT y) { return texels[y * 29 + x]; });
    m_device->SetTexture(0, texture);
    drawAs2D();
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

    auto draw = [&] {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0);
        int quad = 0;
        for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP}) {
            m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
            m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
            for (DWORD test : {D3DCMP_NOTEQUAL, D3DCMP_GREATER}) {
                m_device->SetRenderState(D3DRS_ALPHAFUNC, test);
                m_device->SetRenderState(D3DRS_ALPHAREF, test == D3DCMP_GREATER ? 128 : 0);
                const float x = static_cast<float>(quad * 7), y = static_cast<float>(quad * 5);
                drawRect(x, y, x + 29, y + 13, 0xFFFFFFFFu);                                  // one to one
                drawRect(x, y + 8, x + 83, y + 50, 0xC0FFE080u, -0.4f, -0.3f, 1.7f, 1.2f);  // stretched
                drawRect(x + 3, y + 2, x + 18, y + 9, 0xFFFFFFFFu, 1.5f, 2.0f, -0.5f, -1.0f);  // shrunk, mirrored
                const d3d9test::TVertex a{x + 1.3f, y + 60.2f, 0.5f, 1, 0xFF80FFFFu, -0.6f, 0.1f},
                    b{x + 70.7f, y + 3.1f, 0.5f, 1, 0x80FFFFFFu, 1.9f, -0.7f},
                    c{x + 90.2f, y + 70.9f, 0.5f, 1, 0xFFFFFFFFu, 0.8f, 2.3f};
                drawTriangle(a, b, c);  // sloped, with a colour gradient
                ++quad;
            }
        }
        return picture();
    };
    d3d9::setPixelPath(PixelPath::kScalar);
    const d3d9testing::Picture expected = draw();
    for (PixelPath path : paths) {
        d3d9::setPixelPath(path);
        const d3d9testing::Picture actual = draw();
        EXPECT_EQ(actual.pixels, expected.pixels) << "path " << static_cast<int>(path);
    }
    texture->Release();
}

// Fans and lists of two triangles sharing an edge are drawn as the two triangles one after the
// other: rectangles mapped one to one and scaled, a quad whose halves are shaded differently
// and a folded quad whose halves overlap (blending shows the order).
TEST_F(PixelPaths, QuadsDrawAsTheirTwoTriangles) {
    createDevice(64, 48);
    drawAs2D();
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    std::mt19937 random(17);
    IDirect3DTexture9* texture = makeTexture(20, 12, [&](UINT, UINT) { return randomPixel(random); });
    m_device->SetTexture(0, texture);
    using d3d9test::TVertex;
    const TVertex quads[][4] = {
        {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0}, {19.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
         {19.5f, 11.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 1}, {-0.5f, 11.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 1}},
        {{3.2f, 14.1f, 0.5f, 1, 0xC0FFE080u, 0, 0}, {28.2f, 14.1f, 0.5f, 1, 0xC0FFE080u, 1, 0},
         {28.2f, 29.1f, 0.5f, 1, 0xC0FFE080u, 1, 1}, {3.2f, 29.1f, 0.5f, 1, 0xC0FFE080u, 0, 1}},
        {{30.0f, 2.0f, 0.5f, 1, 0xFFFF0000u, 0, 0}, {60.0f, 5.0f, 0.5f, 1, 0x8000FF00u, 1, 0},
         {55.0f, 40.0f, 0.5f, 1, 0xFF0000FFu, 1, 1}, {33.0f, 30.0f, 0.5f, 1, 0x40FFFFFFu, 0, 1}},
        {{10.0f, 30.0f, 0.5f, 1, 0x80FFFFFFu, 0, 0}, {40.0f, 47.0f, 0.5f, 1, 0x80FFFFFFu, 1, 1},
         {40.0f, 30.0f, 0.5f, 1, 0x80FFFFFFu, 1, 0}, {12.0f, 46.0f, 0.5f, 1, 0x80FFFFFFu, 0, 1}},
    };
    auto draw = [&](int way) {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0);
        for (const auto& q : quads) {
            const TVertex list[6] = {q[0], q[1], q[2], q[0], q[2], q[3]};
            if (way == 0) {
                drawTriangle(q[0], q[1], q[2]);
                drawTriangle(q[0], q[2], q[3]);
            } else if (way == 1) {
                m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q, sizeof(TVertex));
            } else {
                m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof(TVertex));
            }
        }
        return picture();
    };
    const d3d9testing::Picture separate = draw(0);
    EXPECT_EQ(draw(1).pixels, separate.pixels) << "fan";
    EXPECT_EQ(draw(2).pixels, separate.pixels) << "list";
    texture->Release();
}

// An opaque image drawn at its size over the picture replaces it (target alpha included); once a
// lock leaves one texel partly transparent, that texel blends again.
TEST_F(PixelPaths, OpaqueImagesAreCopiedUntilALockMakesATexelTransparent) {
    createDevice(16, 8);
    drawAs2D();
    m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NOTEQUAL);
    IDirect3DTexture9* texture = makeTexture(16, 8, [](UINT x, UINT y) { return 0xFF000000u | (x * 16) << 16 | y * 32; });
    m_device->SetTexture(0, texture);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    drawRect(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFFu);
    EXPECT_EQ(picture().at(5, 3), 0xFF000000u | 80u << 16 | 96u);

    D3DLOCKED_RECT locked;
    const RECT one{5, 3, 6, 4};
    ASSERT_EQ(texture->LockRect(0, &locked, &one, 0), D3D_OK);
    *static_cast<std::uint32_t*>(locked.pBits) = 0x80FF0000u;
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    drawRect(-0.5f, -0.5f, 15.5f, 7.5f, 0xFFFFFFFFu);
    EXPECT_EQ(picture().at(5, 3), 0xFF807F00u);  // half red over green
    EXPECT_EQ(picture().at(6, 3), 0xFF000000u | 96u << 16 | 96u);
    texture->Release();
}

}  // namespace
