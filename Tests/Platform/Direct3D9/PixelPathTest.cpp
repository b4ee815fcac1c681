// The rasterizer's vector paths draw the same pixels as the scalar one, bit for bit: routine by
// routine on random data (every chunk length, every live mask shape, every alpha test, sample
// positions across the texture's edges), and whole pictures drawn through the device.
#include "Support/DeviceFixture.h"

#include "Direct3D9/PixelSpans.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

namespace {

using d3d9::PixelPath;

class PixelPaths : public d3d9test::DeviceTest {
protected:
    void TearDown() override {
        d3d9::setPixelPath(d3d9::bestPixelPath());
        d3d9::setSpanShortcuts(true);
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

    // What `draw` draws on every path, with and without the span shortcuts, is what it draws on
    // the scalar path with every step.
    template <class Draw>
    static void expectEveryStepsPicture(Draw draw) {
        std::vector<PixelPath> paths = vectorPaths();
        paths.push_back(PixelPath::kScalar);
        d3d9::setPixelPath(PixelPath::kScalar);
        d3d9::setSpanShortcuts(false);
        const d3d9testing::Picture expected = draw();
        for (PixelPath path : paths) {
            d3d9::setPixelPath(path);
            for (bool shortcuts : {false, true}) {
                d3d9::setSpanShortcuts(shortcuts);
                EXPECT_EQ(draw().pixels, expected.pixels)
                    << "path " << static_cast<int>(path) << ", shortcuts " << shortcuts;
            }
        }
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
                // Some spans clear in whole groups of eight, as around a glyph or a sprite.
                const bool clearGroup = n % 4 == 1 && (i / 8) % 2 == 0;
                src[i] = clearGroup ? random() & 0xFFFFFFu : randomPixel(random);
                dst[i] = random();
                live[i] = (n % 3 == 0) ? 1 : random() % 2;  // every pixel live, or a mix
            }
            for (std::uint8_t func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
                for (std::uint32_t ref : {0u, 1u, 128u, 255u}) {
                    for (std::uint32_t forced : {0u, 0xFF000000u}) {
                        auto expected = dst, actual = dst;
                        scalar.blendAlphaSpan(src.data(), expected.data(), live.data(), n, forced, func, ref);
                        vector.blendAlphaSpan(src.data(), actual.data(), live.data(), n, forced, func, ref);
                        EXPECT_EQ(actual, expected)
                            << "blend, alpha test " << int{func} << " against " << ref << ", forced alpha " << forced;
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
            for (std::uint32_t forced : {0u, 0xFF000000u}) {
                auto expectedWrite = dst, actualWrite = dst;
                scalar.writeLive(src.data(), forced, expectedWrite.data(), live.data(), n);
                vector.writeLive(src.data(), forced, actualWrite.data(), live.data(), n);
                EXPECT_EQ(actualWrite, expectedWrite) << "live write, forced alpha " << forced;
                auto expectedSum = dst, actualSum = dst;
                scalar.blendAddSpan(src.data(), expectedSum.data(), live.data(), n, forced);
                vector.blendAddSpan(src.data(), actualSum.data(), live.data(), n, forced);
                EXPECT_EQ(actualSum, expectedSum) << "additive blend, forced alpha " << forced;
            }
            std::vector<float> z(n);
            for (float& value : z) value = static_cast<float>(random()) / 4e9f;
            if (n > 2) z[1] = -0.0f, z[2] = std::numeric_limits<float>::quiet_NaN();
            std::vector<float> expectedZ(n + 1, 0.5f), actualZ(n + 1, 0.5f);
            scalar.writeLiveDepth(z.data(), expectedZ.data(), live.data(), n);
            vector.writeLiveDepth(z.data(), actualZ.data(), live.data(), n);
            EXPECT_EQ(0, std::memcmp(actualZ.data(), expectedZ.data(), sizeof(float) * (n + 1))) << "live depth write";
            for (std::uint32_t colour :
                 {0xFFFFFFFFu, 0xFFFFE080u, 0x80FF00FFu, 0u, static_cast<std::uint32_t>(random())}) {
                std::vector<std::uint32_t> expectedTint(n), actualTint(n);
                scalar.modulateBy(src.data(), colour, expectedTint.data(), n);
                vector.modulateBy(src.data(), colour, actualTint.data(), n);
                EXPECT_EQ(actualTint, expectedTint) << "modulation by " << std::hex << colour;
            }
            std::vector<std::uint32_t> expectedProduct(n), actualProduct(n);
            scalar.modulate(src.data(), dst.data(), expectedProduct.data(), n);
            vector.modulate(src.data(), dst.data(), actualProduct.data(), n);
            EXPECT_EQ(actualProduct, expectedProduct) << "modulation";
            auto expectedMerge = src, actualMerge = src;  // in place, as the texture stages do it
            scalar.mergeAlpha(expectedMerge.data(), dst.data(), expectedMerge.data(), n);
            vector.mergeAlpha(actualMerge.data(), dst.data(), actualMerge.data(), n);
            EXPECT_EQ(actualMerge, expectedMerge) << "alpha merge";
        }
    }
}

// Filtered texture rows tinted and blended (or written) in one pass give what the scalar steps
// give: rows of every length magnified, one to one, shrunk up to past the 16 texels a group of
// eight pixels may pick from, mirrored and sloped, inside the level and across its edges (wrapped
// at sizes that are powers of two or not, or clamped), on the level's first and last texel rows,
// one row or several sharing their columns.
TEST_F(PixelPaths, TextureRowsMatchTheScalarSteps) {
    const auto paths = vectorPaths();
    if (paths.empty()) GTEST_SKIP() << "no vector path on this CPU";
    std::mt19937 random(21);
    const d3d9::PixelRoutines& scalar = d3d9::pixelRoutines();
    struct Level {
        int width, height;
    };
    for (const Level size : {Level{160, 14}, Level{29, 13}, Level{16, 8}, Level{1, 1}, Level{3, 2}}) {
        const int pitch = size.width + 5;
        std::vector<std::uint32_t> texels(static_cast<std::size_t>(pitch) * size.height);
        for (auto& t : texels) t = randomPixel(random);
        auto mask = [](int n) { return (n & (n - 1)) == 0 ? n - 1 : -1; };
        for (const bool clamp : {false, true}) {
            const d3d9::Rasterizer::TexelView view{texels.data(),    size.width,        size.height, pitch,
                                                   mask(size.width), mask(size.height), clamp,       clamp};
            const DWORD address = clamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
            const d3d9::Rasterizer::SampleFn edges = d3d9::linearSampler(address, address);
            for (int round = 0; round < 200; ++round) {
                const int n = 1 + static_cast<int>(random() % d3d9::Rasterizer::kChunk);
                const int rows = 1 + static_cast<int>(random() % 4);
                static const std::int64_t steps[] = {52429,  65536,  65535,  65537,  81920,   131072,
                                                     139810, 149797, 200000, -52429, -100000, 0};
                const std::int64_t su = steps[random() % std::size(steps)];
                const std::int64_t sv = random() % 5 == 0 ? static_cast<std::int64_t>(random() % 20000) - 10000 : 0;
                const auto across = static_cast<std::uint32_t>((size.width + 4) << 16);
                const auto down = static_cast<std::uint32_t>((size.height + 2) << 16);
                const std::int64_t bu = static_cast<std::int64_t>(random() % across) - (std::int64_t{2} << 16);
                std::vector<std::int64_t> bv(rows);
                for (auto& v : bv) v = static_cast<std::int64_t>(random() % down) - 65536;
                static const std::uint32_t colours[] = {0xFFFFFFFFu, 0xFFFFE080u, 0x80FF8040u};
                const std::uint32_t colour = colours[random() % 3];
                const bool blendOver = random() % 4 != 0;
                const auto func =
                    static_cast<std::uint8_t>(random() % 2 ? 8u : 1u + random() % 8);  // always, or any test
                const std::uint32_t ref = random() % 2 ? 0u : 128u, forced = random() % 2 ? 0u : 0xFF000000u;
                const int rowPitch = n + 3;
                std::vector<std::uint32_t> before(static_cast<std::size_t>(rowPitch) * rows);
                for (auto& d : before) d = random();
                auto expected = before;
                scalar.textureLinearRows(view, bu, su, bv.data(), sv, rows, colour, expected.data(), rowPitch, n,
                                         forced, blendOver, func, ref, edges);
                for (PixelPath path : paths) {
                    d3d9::setPixelPath(path);
                    auto actual = before;
                    d3d9::pixelRoutines().textureLinearRows(view, bu, su, bv.data(), sv, rows, colour, actual.data(),
                                                            rowPitch, n, forced, blendOver, func, ref, edges);
                    EXPECT_EQ(actual, expected)
                        << "path " << static_cast<int>(path) << ", level " << size.width << " by " << size.height
                        << (clamp ? " clamped" : " wrapped") << ", " << rows << " rows of " << n << " pixels from "
                        << bu << ", " << bv[0] << " by " << su << ", " << sv << ", colour " << std::hex << colour
                        << (blendOver ? " blended" : " written");
                }
            }
        }
    }
}

// The per-pixel steps of 3D rows: depths and their test, the reciprocals of 1/w, the
// perspective-correct colours, texel positions and point sampling, over every chunk length, with
// the values at the edges (zero and negative zero, infinities, NaN, colours far outside 0..255,
// positions past the level's edges).
TEST_F(PixelPaths, RowStepsOf3DMatchTheScalarOnes) {
    const auto paths = vectorPaths();
    if (paths.empty()) GTEST_SKIP() << "no vector path on this CPU";
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0), wide(-400.0, 700.0), step(-3.0, 3.0);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const d3d9::PixelRoutines& scalar = d3d9::pixelRoutines();
    for (PixelPath path : paths) {
        d3d9::setPixelPath(path);
        const d3d9::PixelRoutines& vector = d3d9::pixelRoutines();
        for (int n = 0; n <= d3d9::Rasterizer::kChunk; ++n) {
            SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << ", " << n << " pixels");
            // Depths: a row crossing what the buffer holds, and rows of special values.
            std::vector<float> depth(n);
            for (int i = 0; i < n; ++i) depth[i] = i % 7 == 0 ? 0.5f : static_cast<float>(unit(random));
            for (const auto& [z0, dz] : std::vector<std::pair<double, double>>{
                     {unit(random), step(random) / 64}, {0.5, 0.0}, {nan, 0.0}, {0.0, inf}, {1.0, -1.0 / 64}}) {
                for (std::uint8_t func = D3DCMP_NEVER; func <= D3DCMP_ALWAYS; ++func) {
                    std::vector<float> expectedZ(n), actualZ(n);
                    std::vector<std::uint8_t> expectedLive(n, 7), actualLive(n, 7);
                    const int expected =
                        scalar.depthTest(z0, dz, depth.data(), func, expectedZ.data(), expectedLive.data(), n);
                    const int actual =
                        vector.depthTest(z0, dz, depth.data(), func, actualZ.data(), actualLive.data(), n);
                    EXPECT_EQ(actual, expected) << "depth test " << int{func} << " from " << z0 << " by " << dz;
                    EXPECT_EQ(actualLive, expectedLive) << "depth test " << int{func} << " from " << z0 << " by " << dz;
                    EXPECT_TRUE(n == 0 || std::memcmp(actualZ.data(), expectedZ.data(), n * sizeof(float)) == 0)
                        << "depths";
                    // The same test writing the depths that pass.
                    auto expectedBuffer = depth, actualBuffer = depth;
                    std::vector<std::uint8_t> writtenLive(n, 7);
                    EXPECT_EQ(
                        vector.depthTestWrite(z0, dz, actualBuffer.data(), func, actualZ.data(), writtenLive.data(), n),
                        expected);
                    EXPECT_EQ(writtenLive, expectedLive);
                    scalar.writeLiveDepth(expectedZ.data(), expectedBuffer.data(), expectedLive.data(), n);
                    EXPECT_TRUE(n == 0 ||
                                std::memcmp(actualBuffer.data(), expectedBuffer.data(), n * sizeof(float)) == 0)
                        << "depths written by test " << int{func} << " from " << z0 << " by " << dz;
                }
            }
            // Reciprocals: rows through zero (from either side), and steady ones.
            for (const auto& [q0, dq] : std::vector<std::pair<double, double>>{
                     {2.0, -0.5}, {-0.0, 0.0}, {0.0, 0.0}, {unit(random), step(random)}, {nan, 1.0}, {inf, 0.0}}) {
                std::vector<float> expected(n), actual(n);
                scalar.reciprocals(q0, dq, expected.data(), n);
                vector.reciprocals(q0, dq, actual.data(), n);
                EXPECT_TRUE(n == 0 || std::memcmp(actual.data(), expected.data(), n * sizeof(float)) == 0)
                    << "reciprocals from " << q0 << " by " << dq;
            }
            // Colours: wide gradients that leave 0..255 both ways, and special weights.
            std::vector<float> w(n);
            for (int i = 0; i < n; ++i) {
                const int kind = static_cast<int>(random() % 8);
                w[i] = kind == 0   ? 0.0f
                       : kind == 1 ? std::numeric_limits<float>::quiet_NaN()
                       : kind == 2 ? std::numeric_limits<float>::infinity()
                                   : static_cast<float>(unit(random) * 2);
            }
            for (int round = 0; round < 4; ++round) {
                double c[4], dc[4];
                for (int k = 0; k < 4; ++k) {
                    c[k] = round == 3 ? nan : wide(random);
                    dc[k] = step(random) * 20;
                }
                std::vector<std::uint32_t> expected(n), actual(n);
                scalar.perspectiveColours(c, dc, w.data(), expected.data(), n);
                vector.perspectiveColours(c, dc, w.data(), actual.data(), n);
                EXPECT_EQ(actual, expected) << "perspective colours, round " << round;
            }
            // Texel positions: texture sizes small and huge, halves that round either way, and
            // starts far enough out that the clamp takes over.
            for (const auto& [t0, dt, scale] :
                 std::vector<std::array<double, 3>>{{unit(random), step(random) / 8, 256.0 * 65536},
                                                    {-0.5, 1.0 / 64, 65536.0},
                                                    {wide(random), step(random), 1e9},
                                                    {1e12, 1e10, 1e4},
                                                    {nan, 0.0, 65536.0}}) {
                std::vector<std::int64_t> expected(n), actual(n);
                scalar.texelPositions(t0, dt, w.data(), scale, 32768, expected.data(), n);
                vector.texelPositions(t0, dt, w.data(), scale, 32768, actual.data(), n);
                EXPECT_EQ(actual, expected) << "texel positions from " << t0 << " by " << dt << " at " << scale;
            }
            // Point and linear sampling of levels whose sizes are powers of two or not, square or
            // not, wrapped or clamped (up to the largest clamped size filtered in vectors), rows
            // wider than the level: positions inside, just past either edge, a level or more
            // away, and at the ends of the range.
            for (const auto& [width, height] : std::vector<std::pair<int, int>>{
                     {16, 8}, {29, 13}, {1, 1}, {64, 3}, {2, 32}, {4, 1}, {1 << 14, 2}, {3, 1 << 14}}) {
                const int pitch = width + 3;
                std::vector<std::uint32_t> level(static_cast<std::size_t>(pitch) * height);
                for (std::size_t k = 0; k < level.size(); ++k) level[k] = static_cast<std::uint32_t>(k) * 2654435761u;
                auto position = [&](int size) -> std::int64_t {
                    const std::int64_t end = std::int64_t{size} << 16;
                    const std::int64_t special[] = {-1,
                                                    0,
                                                    -65536,
                                                    -65537,
                                                    end,
                                                    end - 1,
                                                    std::int64_t{4'000'000'000'000'000} + 32768,
                                                    std::int64_t{-4'000'000'000'000'000},
                                                    std::numeric_limits<std::int64_t>::min(),
                                                    std::numeric_limits<std::int64_t>::max()};
                    if (random() % 3 == 0) return special[random() % std::size(special)];
                    const std::uint64_t wide = std::uint64_t{random()} << 32 | random();
                    return static_cast<std::int64_t>(wide % static_cast<std::uint64_t>(6 * end)) - 3 * end;
                };
                std::vector<std::int64_t> qu(n), qv(n);
                for (int i = 0; i < n; ++i) {
                    qu[i] = position(width);
                    qv[i] = position(height);
                }
                auto mask = [](int size) { return (size & (size - 1)) == 0 ? size - 1 : -1; };
                for (const bool clampU : {false, true}) {
                    for (const bool clampV : {false, true}) {
                        const d3d9::Rasterizer::TexelView view{level.data(), width,        height, pitch,
                                                               mask(width),  mask(height), clampU, clampV};
                        std::vector<std::uint32_t> expected(n), actual(n);
                        scalar.samplePoints(view, qu.data(), qv.data(), expected.data(), n);
                        vector.samplePoints(view, qu.data(), qv.data(), actual.data(), n);
                        EXPECT_EQ(actual, expected)
                            << "point sampling of " << width << " by " << height << ", clamped " << clampU << clampV;
                        const d3d9::Rasterizer::SampleFn edges =
                            d3d9::linearSampler(clampU ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP,
                                                clampV ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
                        // Inside the level as well, where four pixels are filtered at once.
                        std::vector<std::int64_t> inU(n), inV(n);
                        for (int i = 0; i < n; ++i) {
                            inU[i] = random() % static_cast<std::uint32_t>(std::int64_t{width} << 16);
                            inV[i] = random() % static_cast<std::uint32_t>(std::int64_t{height} << 16);
                        }
                        for (const auto& [us, vs] : {std::pair{&qu, &qv}, std::pair{&inU, &inV}}) {
                            scalar.sampleLinear(view, us->data(), vs->data(), expected.data(), n, edges);
                            vector.sampleLinear(view, us->data(), vs->data(), actual.data(), n, edges);
                            EXPECT_EQ(actual, expected) << "linear sampling of " << width << " by " << height
                                                        << ", clamped " << clampU << clampV;
                        }
                    }
                }
            }
        }
    }
}

// Blended, alpha-tested quads through a texture whose size is not a power of two, filtered or
// point-sampled: copied one to one (at texel centres or between them, past the edges), stretched, shrunk, sloped and mirrored, with texture
// coordinates running past the edges, clamped and wrapped, tinted and faded.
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

    auto draw = [&] {
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 0.7f, 0);
        int quad = 0;
        for (DWORD address : {D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP}) {
            m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
            m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
            for (DWORD test : {D3DCMP_NOTEQUAL, D3DCMP_GREATER}) {
                m_device->SetRenderState(D3DRS_ALPHAFUNC, test);
                m_device->SetRenderState(D3DRS_ALPHAREF, test == D3DCMP_GREATER ? 128 : 0);
                const float x = static_cast<float>(quad * 7), y = static_cast<float>(quad * 5);
                drawRect(x, y, x + 29, y + 13, 0xFFFFFFFFu);  // one to one
                // One to one at texel centres, running whole texels past every edge.
                drawRect(x - 0.5f, y + 19.5f, x + 39.5f, y + 36.5f, 0xFFFFFFFFu, -5.0f / 29, -2.0f / 13, 35.0f / 29,
                         15.0f / 13);
                drawRect(x + 60.5f, y + 40.5f, x + 89.5f, y + 53.5f, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
                drawRect(x, y + 8, x + 83, y + 50, 0xC0FFE080u, -0.4f, -0.3f, 1.7f, 1.2f);  // stretched
                drawRect(x + 3, y + 2, x + 18, y + 9, 0xFFFFFFFFu, 1.5f, 2.0f, -0.5f, -1.0f);  // shrunk, mirrored
                const d3d9test::TVertex a{x + 1.3f, y + 60.2f, 0.5f, 1, 0xFF80FFFFu, -0.6f, 0.1f},
                    b{x + 70.7f, y + 3.1f, 0.5f, 1, 0x80FFFFFFu, 1.9f, -0.7f},
                    c{x + 90.2f, y + 70.9f, 0.5f, 1, 0xFFFFFFFFu, 0.8f, 2.3f};
                drawTriangle(a, b, c);  // sloped, with a colour gradient
                // Seen in perspective (1/w differs at its corners), depth-tested against what
                // is drawn so far, with a colour gradient.
                m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
                const d3d9test::TVertex p{x + 2.1f, y + 3.4f, 0.2f, 1.0f, 0xFFFF2040u, 0.0f, 0.0f},
                    q{x + 88.3f, y + 20.6f, 0.9f, 0.25f, 0x4020FF80u, 1.0f, 0.0f},
                    r{x + 30.5f, y + 69.2f, 0.6f, 0.6f, 0xC08040FFu, 0.0f, 1.0f};
                drawTriangle(p, q, r);
                m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
                ++quad;
            }
        }
        return picture();
    };
    for (DWORD filter : {D3DTEXF_LINEAR, D3DTEXF_POINT}) {
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        d3d9::setPixelPath(PixelPath::kScalar);
        const d3d9testing::Picture expected = draw();
        for (PixelPath path : paths) {
            d3d9::setPixelPath(path);
            const d3d9testing::Picture actual = draw();
            EXPECT_EQ(actual.pixels, expected.pixels) << "path " << static_cast<int>(path) << ", filter " << filter;
        }
    }
    texture->Release();
}

// The shortcuts of 2D spans draw what every step of the pipeline draws on the scalar path, on
// every path: random rectangles and quads, one to one, scaled, mirrored, partly off the level
// and cut by the viewport, through opaque and translucent textures, point or linear, clamped or
// wrapped, tinted or not, written or blended, alpha-tested or not.
TEST_F(PixelPaths, SpanShortcutsDrawWhatEveryStepDraws) {
    createDevice(160, 120);
    std::mt19937 random(18);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(random() % 4096) / 4096.0f; };
    for (int scene = 0; scene < 120; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        static const UINT sizes[] = {1, 3, 16, 29, 64, 150};
        const UINT tw = sizes[pick(6)], th = sizes[pick(5)];
        const bool opaque = pick(2) == 0;
        IDirect3DTexture9* texture = makeTexture(
            tw, th, [&](UINT, UINT) { return opaque ? 0xFF000000u | (random() & 0xFFFFFFu) : randomPixel(random); });
        m_device->SetTexture(0, texture);
        drawAs2D();
        const DWORD filter = pick(3) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, pick(2) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, pick(2) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, pick(4) != 0);
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, pick(2));
        m_device->SetRenderState(D3DRS_ALPHAFUNC, pick(2) ? D3DCMP_NOTEQUAL : D3DCMP_GREATER);
        m_device->SetRenderState(D3DRS_ALPHAREF, pick(2) ? 0 : 128);
        D3DVIEWPORT9 viewport{0, 0, 160, 120, 0.0f, 1.0f};
        if (pick(3) == 0) viewport = {static_cast<DWORD>(pick(40)), static_cast<DWORD>(pick(30)), 100, 80, 0.0f, 1.0f};
        m_device->SetViewport(&viewport);

        using d3d9test::TVertex;
        std::vector<std::array<TVertex, 4>> quads;
        for (int i = 0; i < 8; ++i) {
            const D3DCOLOR colour = pick(2) ? 0xFFFFFFFFu : pick(2) ? 0xFFFFE080u : 0xC0FFFFFFu;
            const int kind = pick(5);
            // One to one at a texel boundary, scaled by 1.25, or anywhere with any coordinates.
            const float scale = kind == 1 ? 1.25f : 1.0f;
            float x0 = static_cast<float>(pick(180) - 20) - 0.5f, y0 = static_cast<float>(pick(140) - 20) - 0.5f;
            float x1 = x0 + static_cast<float>(tw) * scale, y1 = y0 + static_cast<float>(th) * scale;
            float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
            if (kind >= 2) {
                x0 = uniform(-20, 150);
                y0 = uniform(-20, 110);
                x1 = x0 + uniform(-40, 120);
                y1 = y0 + uniform(-40, 90);
                u0 = uniform(-0.5f, 1);
                v0 = uniform(-0.5f, 1);
                u1 = uniform(-0.5f, 1.5f);
                v1 = uniform(-0.5f, 1.5f);
            }
            std::array<TVertex, 4> q{TVertex{x0, y0, 0.5f, 1, colour, u0, v0}, TVertex{x1, y0, 0.5f, 1, colour, u1, v0},
                                     TVertex{x1, y1, 0.5f, 1, colour, u1, v1},
                                     TVertex{x0, y1, 0.5f, 1, colour, u0, v1}};
            if (kind == 4) q[2].x += uniform(-10, 10);  // not a rectangle
            std::rotate(q.begin(), q.begin() + pick(4), q.end());
            quads.push_back(q);
        }
        auto draw = [&] {
            m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0);
            for (const auto& q : quads) m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q.data(), sizeof(TVertex));
            return picture();
        };
        expectEveryStepsPicture(draw);
        texture->Release();
    }
}

// Primitives whose pixels all leave the texture stages in one colour (a flat colour through no
// stage, or a texture of one texel value times a flat colour) draw what every step draws, on
// every path: in perspective, depth-tested and written, alpha-tested with every outcome, written
// or blended three ways, through levels of one value (alpha 0, partial or 255) filtered or not,
// beside levels of many values and gradients; and a lock that changes one texel of such a level
// is seen by the next primitive.
TEST_F(PixelPaths, UniformColoursDrawWhatEveryStepDraws) {
    createDevice(96, 72);
    std::mt19937 random(19);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(random() % 4096) / 4096.0f; };
    for (int scene = 0; scene < 80; ++scene) {
        SCOPED_TRACE(testing::Message() << "scene " << scene);
        static const std::pair<UINT, UINT> sizes[] = {{1, 1}, {2, 2}, {5, 3}, {4, 16}};
        const auto [tw, th] = sizes[pick(4)];
        static const std::uint32_t alphas[] = {0u, 0x80u, 0xFFu};
        const std::uint32_t value = alphas[pick(3)] << 24 | (random() & 0xFFFFFFu);
        const bool oneValue = pick(4) != 0;
        IDirect3DTexture9* texture =
            makeTexture(tw, th, [&](UINT, UINT) { return oneValue ? value : randomPixel(random); });
        const std::uint32_t changed = value ^ 0x40302010u;
        auto setFirstTexel = [&](std::uint32_t texel) {
            D3DLOCKED_RECT locked;
            const RECT first{0, 0, 1, 1};
            ASSERT_EQ(texture->LockRect(0, &locked, &first, 0), D3D_OK);
            *static_cast<std::uint32_t*>(locked.pBits) = texel;
            ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        };
        m_device->SetTexture(0, texture);
        const int stages = pick(3);  // no stage, the texture times the colour, the texture alone
        m_device->SetTextureStageState(0, D3DTSS_COLOROP,
                                       stages == 0   ? D3DTOP_DISABLE
                                       : stages == 1 ? D3DTOP_MODULATE
                                                     : D3DTOP_SELECTARG1);
        m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, stages == 1 ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        const DWORD filter = pick(2) ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, pick(2) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
        m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, pick(2) ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP);
        m_device->SetRenderState(D3DRS_ZENABLE, pick(4) ? D3DZB_TRUE : D3DZB_FALSE);
        m_device->SetRenderState(D3DRS_ZWRITEENABLE, pick(3) != 0);
        m_device->SetRenderState(D3DRS_ZFUNC, pick(2) ? D3DCMP_LESSEQUAL : D3DCMP_GREATER);
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, pick(3) != 0);
        m_device->SetRenderState(D3DRS_ALPHAFUNC, static_cast<DWORD>(D3DCMP_NEVER + pick(8)));
        m_device->SetRenderState(D3DRS_ALPHAREF, alphas[pick(3)]);
        const int blend = pick(4);  // none, over by alpha, added by alpha, by the target's colour
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, blend != 0);
        m_device->SetRenderState(D3DRS_SRCBLEND, blend == 3 ? D3DBLEND_DESTCOLOR : D3DBLEND_SRCALPHA);
        m_device->SetRenderState(D3DRS_DESTBLEND, blend == 1   ? D3DBLEND_INVSRCALPHA
                                                  : blend == 2 ? D3DBLEND_ONE
                                                               : D3DBLEND_ZERO);

        using d3d9test::TVertex;
        std::vector<std::array<TVertex, 3>> triangles;
        for (int i = 0; i < 6; ++i) {
            static const D3DCOLOR colours[] = {0xFFFFFFFFu, 0xFFFFE080u, 0x80FFFFFFu, 0x00FF8040u};
            const D3DCOLOR colour = colours[pick(4)];
            std::array<TVertex, 3> t;
            for (TVertex& v : t) {
                v = TVertex{uniform(-10, 106),    uniform(-10, 82),    uniform(0, 1), uniform(0.2f, 2), colour,
                            uniform(-1.5f, 2.5f), uniform(-1.5f, 2.5f)};
            }
            if (pick(5) == 0) t[1].colour = 0xFF2040FFu;  // a gradient
            if (pick(5) == 0) t[2].rhw = t[1].rhw = t[0].rhw;  // affine
            triangles.push_back(t);
        }
        auto draw = [&] {
            m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 0.6f, 0);
            setFirstTexel(value);
            for (const auto& t : triangles) m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t.data(), sizeof(TVertex));
            setFirstTexel(changed);
            for (auto t : triangles) {
                for (TVertex& v : t) v.x += 7, v.z *= 0.9f;
                m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, t.data(), sizeof(TVertex));
            }
            return picture();
        };
        expectEveryStepsPicture(draw);
        texture->Release();
    }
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
        {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 0},
         {19.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 0},
         {19.5f, 11.5f, 0.5f, 1, 0xFFFFFFFFu, 1, 1},
         {-0.5f, 11.5f, 0.5f, 1, 0xFFFFFFFFu, 0, 1}},
        {{3.2f, 14.1f, 0.5f, 1, 0xC0FFE080u, 0, 0},
         {28.2f, 14.1f, 0.5f, 1, 0xC0FFE080u, 1, 0},
         {28.2f, 29.1f, 0.5f, 1, 0xC0FFE080u, 1, 1},
         {3.2f, 29.1f, 0.5f, 1, 0xC0FFE080u, 0, 1}},
        {{30.0f, 2.0f, 0.5f, 1, 0xFFFF0000u, 0, 0},
         {60.0f, 5.0f, 0.5f, 1, 0x8000FF00u, 1, 0},
         {55.0f, 40.0f, 0.5f, 1, 0xFF0000FFu, 1, 1},
         {33.0f, 30.0f, 0.5f, 1, 0x40FFFFFFu, 0, 1}},
        {{10.0f, 30.0f, 0.5f, 1, 0x80FFFFFFu, 0, 0},
         {40.0f, 47.0f, 0.5f, 1, 0x80FFFFFFu, 1, 1},
         {40.0f, 30.0f, 0.5f, 1, 0x80FFFFFFu, 1, 0},
         {12.0f, 46.0f, 0.5f, 1, 0x80FFFFFFu, 0, 1}},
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
    IDirect3DTexture9* texture =
        makeTexture(16, 8, [](UINT x, UINT y) { return 0xFF000000u | (x * 16) << 16 | y * 32; });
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

// Rows of an opaque image that start one to one but stop being so further along (a scale a hair
// off one, which drifts the filter's weights off zero only hundreds of pixels on; texels wrapped
// past the level's right edge; a start a fraction of a texel off) draw what every step draws.
TEST_F(PixelPaths, OpaqueRowsThatStopMappingOneToOneDrawWhatEveryStepDraws) {
    createDevice(480, 6);
    std::mt19937 random(63);
    IDirect3DTexture9* texture = makeTexture(512, 4, [&](UINT, UINT) { return 0xFF000000u | (random() & 0xFFFFFFu); });
    m_device->SetTexture(0, texture);
    drawAs2D();
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    struct Case {
        float u0, scale;  // the texture coordinate at the left edge; texels a pixel
        float shift;  // of the left edge, in pixels
    };
    const Case cases[] = {{0, 1, 0},    {0, 1.000007f, 0}, {0, 0.999993f, 0}, {0, 1.000003f, 0},
                          {0.5f, 1, 0}, {0, 1, 0.004f},    {0, 1, 0.3f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "u0 " << c.u0 << ", scale " << c.scale << ", shift " << c.shift);
        for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
            m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
            using d3d9test::TVertex;
            const float x0 = -0.5f + c.shift, x1 = x0 + 470, u1 = c.u0 + 470.0f / 512 * c.scale;
            const std::array<TVertex, 4> q{
                TVertex{x0, -0.5f, 0.5f, 1, 0xFFFFFFFFu, c.u0, 0}, TVertex{x1, -0.5f, 0.5f, 1, 0xFFFFFFFFu, u1, 0},
                TVertex{x1, 3.5f, 0.5f, 1, 0xFFFFFFFFu, u1, 1}, TVertex{x0, 3.5f, 0.5f, 1, 0xFFFFFFFFu, c.u0, 1}};
            expectEveryStepsPicture([&] {
                m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0);
                m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q.data(), sizeof(TVertex));
                return picture();
            });
        }
    }
    texture->Release();
}

// Rectangles filtered through a texture, taller than one batch of rows: rows sharing their texel
// columns (u running across only), rows that do not (u leaning down the sides as well), magnified,
// shrunk, mapped one to one across, tinted, blended and written, wrapped and clamped.
TEST_F(PixelPaths, FilteredRectanglesDrawWhatEveryStepDraws) {
    createDevice(120, 150);
    std::mt19937 random(64);
    IDirect3DTexture9* texture = makeTexture(29, 13, [&](UINT, UINT) { return randomPixel(random); });
    m_device->SetTexture(0, texture);
    drawAs2D();
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    struct Case {
        float x0, width, u1, lean;  // lean: how far u moves from the top to the bottom
        D3DCOLOR colour;
        bool blend;
    };
    // Leaning rectangles at sizes whose planes both triangles work out alike, drawn as one.
    const Case cases[] = {{3.3f, 100, 0.8f, 0, 0xFFFFE080u, true}, {4, 64, 0.5f, 0.25f, 0xFFFFE080u, true},
                          {7.6f, 37, 2.5f, 0, 0xC0FFFFFFu, true},  {4, 64, 0.5f, -1.0f / 512, 0xFFFFFFFFu, false},
                          {-0.5f, 29, 1.0f, 0, 0xC0FFFFFFu, true}, {10.5f, 70, 0.6f, 0, 0xFFFFFFFFu, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.x0 << ", " << c.width << " wide, u to " << c.u1 << ", lean "
                                        << c.lean << (c.blend ? ", blended" : ", written"));
        m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, c.blend);
        m_device->SetRenderState(D3DRS_ALPHATESTENABLE, c.blend);
        for (DWORD address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
            m_device->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
            m_device->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
            using d3d9test::TVertex;
            const float x1 = c.x0 + c.width, y0 = 2, y1 = 130, u0 = -0.125f;
            const std::array<TVertex, 4> q{TVertex{c.x0, y0, 0.5f, 1, c.colour, u0, 0},
                                           TVertex{x1, y0, 0.5f, 1, c.colour, u0 + c.u1, 0},
                                           TVertex{x1, y1, 0.5f, 1, c.colour, u0 + c.u1 + c.lean, 1},
                                           TVertex{c.x0, y1, 0.5f, 1, c.colour, u0 + c.lean, 1}};
            expectEveryStepsPicture([&] {
                m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF203040u, 1.0f, 0);
                m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, q.data(), sizeof(TVertex));
                return picture();
            });
        }
    }
    texture->Release();
}

}  // namespace
