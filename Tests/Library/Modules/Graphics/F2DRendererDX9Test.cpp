// The Direct3D 9 2D renderer over the graphics module's headless device: the device states it
// sets, and what images, rectangles, outlines, lines and glyph quads put into the 800 by 600
// back buffer inside nested draw states, compared pixel by pixel and with small golden crops.
#include "Modules/Graphics/F2DRendererDX9.h"

#include "Graph/F3DRenderItem.h"
#include "Graph/FMaterialDX9.h"
#include "Support/Engine/ArchiveTesting.h"
#include "Support/Engine/PictureImages.h"
#include "Support/Engine/GraphModuleTesting.h"
#include "Modules/Graphics/FAssetLoader.h"
#include "Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <functional>

using namespace graphtest;

namespace {

const FRect k_screen{0, 0, 800, 600};

struct ExpectedPixel {
    int x, y;
    std::uint32_t rgb;
};

void expectPixels(const d3d9testing::Picture& back, std::initializer_list<ExpectedPixel> expected) {
    for (const ExpectedPixel& e : expected) EXPECT_EQ(back.at(e.x, e.y) & k_rgb, e.rgb) << "at " << e.x << "," << e.y;
}

d3d9testing::Picture crop(const d3d9testing::Picture& picture, const FRect& part) {
    d3d9testing::Picture out{part.width(), part.height(), {}};
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) out.pixels.push_back(picture.at(x, y));
    return out;
}

class F2DRendererDX9Test : public GraphModuleTest {
protected:
    void SetUp() override {
        GraphModuleTest::SetUp();
        startDrawing();
        m_renderer = m_module->renderer();
        ASSERT_TRUE(m_renderer);
        ASSERT_NE(dynamic_cast<F2DRendererDX9*>(m_renderer.get()), nullptr);
    }
    void TearDown() override {
        m_renderer = {};
        GraphModuleTest::TearDown();
    }

    F2DRendererDX9& renderer() { return static_cast<F2DRendererDX9&>(*m_renderer); }

    // One frame whose scene draw is `draw`; answers the presented back buffer.
    d3d9testing::Picture frame(const std::function<void(F2DRendererDX9&)>& draw) {
        m_scene.onDraw = [&] { draw(renderer()); };
        paint();
        m_scene.onDraw = nullptr;
        EXPECT_TRUE(renderer().drawStates().empty());
        return picture();
    }

    const F2DDrawState& push(const FRect& rect, const FPoint& offset = {}, float angle = 0.0f, FPointF scale = {1, 1},
                             const FPoint& pivot = {}) {
        const bool scaled = scale.x != 1.0f || scale.y != 1.0f;
        return pushDrawState(offset, renderer(), rect, angle, scale, pivot, scaled, angle != 0.0f, k_screen);
    }
    void pop() { renderer().drawStates().pop(); }

    DWORD renderState(D3DRENDERSTATETYPE state) {
        DWORD value = 0;
        device()->GetRenderState(state, &value);
        return value;
    }
    DWORD fvf() {
        DWORD value = 0;
        device()->GetFVF(&value);
        return value;
    }
    IDirect3DBaseTexture9* boundTexture() {
        IDirect3DBaseTexture9* texture = nullptr;
        device()->GetTexture(0, &texture);
        if (texture) texture->Release();  // only the identity is compared
        return texture;
    }

    FSharedPtr<F2DRenderer> m_renderer;
};

// --- Device states -------------------------------------------------------------------------------

TEST_F(F2DRendererDX9Test, VertexFormatsReachTheDeviceOnlyWhenTheyChange) {
    renderer().clear();
    EXPECT_EQ(fvf(), 0x42u);  // every frame starts on colour vertices

    renderer().useTexturedVertices();
    EXPECT_EQ(fvf(), 0x142u);
    device()->SetFVF(0x2);  // behind the renderer's back: the cache does not notice
    renderer().useTexturedVertices();
    EXPECT_EQ(fvf(), 0x2u);

    const FImageRef image = quadrants();
    graphics()->createImageMaterial(image);
    device()->SetTexture(0, static_cast<const FMaterialDX9*>(image->getMaterial().get())->texture());
    renderer().useColourVertices();
    EXPECT_EQ(fvf(), 0x42u);
    EXPECT_EQ(boundTexture(), nullptr);
    device()->SetFVF(0x2);
    renderer().useColourVertices();
    EXPECT_EQ(fvf(), 0x2u);
}

TEST_F(F2DRendererDX9Test, BlendModesAlphaAndAdditiveOthersIgnored) {
    renderer().setBlendMode(1);
    EXPECT_EQ(renderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(renderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    renderer().setBlendMode(2);
    EXPECT_EQ(renderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ONE));
    renderer().setBlendMode(0);
    EXPECT_EQ(renderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
    EXPECT_EQ(renderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
}

TEST_F(F2DRendererDX9Test, ViewportsNestOnceAndRestoreTheFirstSavedState) {
    D3DVIEWPORT9 full{};
    device()->GetViewport(&full);
    device()->SetFVF(0x142);
    const D3DVIEWPORT9 first{10, 20, 300, 200, 0.0f, 1.0f};
    const D3DVIEWPORT9 second{50, 60, 100, 100, 0.0f, 1.0f};
    D3DVIEWPORT9 now{};

    renderer().beginViewport(first);
    renderer().beginViewport(second);  // ignored while one is saved
    device()->GetViewport(&now);
    EXPECT_EQ(now.X, 10u);
    EXPECT_EQ(now.Width, 300u);
    device()->SetFVF(0x2);  // the 3D drawing's own format

    renderer().endViewport();
    device()->GetViewport(&now);
    EXPECT_EQ(now.X, full.X);
    EXPECT_EQ(now.Width, full.Width);
    EXPECT_EQ(now.Height, full.Height);
    EXPECT_EQ(fvf(), 0x142u);
    device()->SetViewport(&second);
    renderer().endViewport();  // nothing saved: nothing changes
    device()->GetViewport(&now);
    EXPECT_EQ(now.X, 50u);
}

TEST_F(F2DRendererDX9Test, DepthIsOneAfterClearAndZeroAfterReset) {
    renderer().resetDepth();
    EXPECT_EQ(renderer().getDepth(), 0.0f);
    renderer().clear();
    EXPECT_EQ(renderer().getDepth(), 1.0f);
}

// A 3D item is marked drawn (bit 0 of its status, the list's own bits kept) and draws itself with
// the renderer: its at-once or its sorted operation.
TEST_F(F2DRendererDX9Test, RenderItemsAreMarkedDrawnAndDrawThemselves) {
    struct Item : F3DRenderItem {
        void render(F2DRenderer& r) override {
            ++atOnce;
            r.fillRect(0xFF00FF00u, {10, 10, 20, 20});
        }
        void renderSorted(F2DRenderer& r) override {
            ++sorted;
            r.fillRect(0xFF0000FFu, {30, 10, 40, 20});
        }
        int atOnce = 0, sorted = 0;
    } first, second;
    first.m_status = 6;
    const d3d9testing::Picture back = frame([&](F2DRendererDX9& r) {
        r.drawItem(&first);
        r.drawSortedItem(&second);
        r.drawItem(nullptr);
    });
    EXPECT_EQ(first.m_status.load(), 7u);
    EXPECT_EQ(second.m_status.load(), 1u);
    EXPECT_EQ(std::make_pair(first.atOnce, first.sorted), std::make_pair(1, 0));
    EXPECT_EQ(std::make_pair(second.atOnce, second.sorted), std::make_pair(0, 1));
    expectPixels(back, {{15, 15, 0x00FF00u}, {35, 15, 0x0000FFu}, {25, 15, 0}});
}

// --- Rectangles, outlines and lines --------------------------------------------------------------

TEST_F(F2DRendererDX9Test, FilledRectangleCoversExactlyItsPixelsInTheCallersColour) {
    const d3d9testing::Picture back = frame([](F2DRendererDX9& r) { r.fillRect(0xFF123456u, {10, 20, 30, 40}); });
    expectPixels(back,
                 {{10, 20, 0x123456u}, {29, 39, 0x123456u}, {9, 20, 0u}, {30, 20, 0u}, {10, 19, 0u}, {10, 40, 0u}});
}

TEST_F(F2DRendererDX9Test, FrameOutlineIsClosedOnAllFourSides) {
    const d3d9testing::Picture back = frame([](F2DRendererDX9& r) { r.drawFrame(k_green, {10, 20, 110, 70}); });
    expectPixels(back, {{60, 20, 0x00FF00u},  // top
                        {110, 45, 0x00FF00u},  // right
                        {60, 70, 0x00FF00u},  // bottom
                        {10, 45, 0x00FF00u},  // left: the side a three-segment strip leaves out
                        {60, 45, 0u},  // only the outline
                        {10, 20, 0x00FF00u},
                        {110, 70, 0x00FF00u}});
}

TEST_F(F2DRendererDX9Test, LineIsDrawnBetweenItsPointsAfterOtherDrawing) {
    const FImageRef image = quadrants();
    const d3d9testing::Picture back = frame([&](F2DRendererDX9& r) {
        drawImageAt(r, image, {200, 200});  // leaves the device on textured vertices
        r.drawLine({5, 100}, {50, 100}, k_red);
        r.drawLine({60, 10}, {60, 40}, k_blue);
    });
    expectPixels(
        back,
        {{5, 100, 0xFF0000u}, {30, 100, 0xFF0000u}, {30, 101, 0u}, {30, 99, 0u}, {60, 25, 0x0000FFu}, {61, 25, 0u}});
}

// --- Images ---------------------------------------------------------------------------------------

TEST_F(F2DRendererDX9Test, ImagesAreMirroredTrimmedTintedAndTurned) {
    const FImageRef image = quadrants();
    // A 16 x 16 image of which only an 8 x 8 yellow block, 4 in and 2 down, has pixels.
    const FImageRef trimmed = pictureImage({16, 16}, {8, 8}, {4, 2}, [](int, int) { return 0xFFFFFF00u; });
    const d3d9testing::Picture back = frame([&](F2DRendererDX9& r) {
        for (int mirror = 0; mirror < 4; ++mirror)
            r.drawImage(image, {}, {0, 0, 16, 16}, {8 + 40 * mirror, 8}, 2.0f, 2.0f, k_white, 0.0f, mirror);
        r.drawImage(trimmed, {}, {0, 0, 16, 16}, {8, 56}, 2.0f, 2.0f, k_white, 0.0f, 0);
        r.drawImage(image, {}, {0, 0, 16, 16}, {56, 56}, 2.0f, 2.0f, 0xFF8080FFu, 0.0f, 0);  // tinted
        r.drawImage(image, {}, {0, 0, 16, 16}, {104, 56}, 2.0f, 2.0f, 0x80FFFFFFu, 30.0f, 0);  // half alpha, turned
    });

    // Upper-left and lower-right quadrants of each mirrored copy.
    expectPixels(back, {{12, 12, 0xFF0000u},
                        {36, 36, 0xFFFFFFu},  // as stored
                        {52, 12, 0x00FF00u},
                        {76, 36, 0x0000FFu},  // left-right
                        {92, 12, 0x0000FFu},
                        {116, 36, 0x00FF00u},  // top-bottom
                        {132, 12, 0xFFFFFFu},
                        {156, 36, 0xFF0000u}});  // both

    // The trimmed block lands 8 in and 4 down at scale 2, 16 by 16 pixels.
    expectPixels(back, {{16, 60, 0xFFFF00u}, {31, 75, 0xFFFF00u}, {15, 60, 0u}, {16, 59, 0u}, {32, 75, 0u}});
    // The tint multiplies the texture: white becomes the tint.
    EXPECT_EQ(back.at(84, 84) & k_rgb, 0x8080FFu);

    EXPECT_TRUE(d3d9test::matchesGolden(crop(back, {0, 0, 160, 104}), "Graph/renderer_images.png"));
}

TEST_F(F2DRendererDX9Test, ImageWithoutATextureIsDrawnInItsColourNotWithThePreviousTexture) {
    const FImageRef image = quadrants();
    const FImageRef tooWide = pictureImage(5000, 2, [](int, int) { return k_white; });  // no texture can hold it
    const d3d9testing::Picture back = frame([&](F2DRendererDX9& r) {
        drawImageAt(r, image, {0, 0});
        r.drawImage(tooWide, {}, {0, 0, 5000, 2}, {0, 100}, 0.01f, 10.0f, 0xFF00FFFFu, 0.0f, 0);
    });
    EXPECT_FALSE(tooWide->getMaterial());
    expectPixels(back, {{20, 105, 0x00FFFFu}, {4, 4, 0xFF0000u}});
}

// An image loader whose every decode paints the image 4 x 4 in one colour.
class PaintingLoader : public FAssetLoaderService {
public:
    PaintingLoader() : FAssetLoaderService(FEngine::k_slotLoaderPng) {}
    void decode(FAsset& asset) override {
        ++decodes;
        FImage& image = static_cast<FImage&>(asset);
        FPixelBuffer pixels = allocatePixels(4 * 4 * 4);
        for (int i = 0; i < 16; ++i) reinterpret_cast<std::uint32_t*>(pixels.get())[i] = 0xFF00C0C0u;
        image.setPixels({4, 4}, k_pixelFormatBGRA, std::move(pixels), 16, 1.0f);
    }
    void attach(FAsset&, const FFilePtr&) override {}
    void unusedText1(FString) override {}
    void unusedText2(FString) override {}
    void unusedText3(FString) override {}
    int decodes = 0;
};

TEST_F(F2DRendererDX9Test, AnImageNotLoadedYetIsLoadedWhenDrawn) {
    PaintingLoader loader;
    const FImageRef image = makeSharedPtr<FImage>();
    image->m_deferLoad = true;
    image->setLoader(&loader);
    image->setSource(archivetest::memoryStream("bytes"));
    ASSERT_FALSE(image->isLoaded());
    const d3d9testing::Picture back = frame([&](F2DRendererDX9& r) {
        r.drawImage(image, {}, {0, 0, 4, 4}, {10, 10}, 1.0f, 1.0f, k_white, 0.0f, 0);
        r.drawImage(image, {}, {0, 0, 4, 4}, {20, 10}, 1.0f, 1.0f, k_white, 0.0f, 0);
    });
    EXPECT_EQ(loader.decodes, 1);
    expectPixels(back, {{11, 11, 0x00C0C0u}, {21, 11, 0x00C0C0u}});
}

// --- Nested draw states -----------------------------------------------------------------------------

TEST_F(F2DRendererDX9Test, NestedStatesOffsetScaleTurnAndClipWhatIsDrawn) {
    const FImageRef image = quadrants();
    const d3d9testing::Picture back = frame([&](F2DRendererDX9& r) {
        // A group at (20, 20) scrolled by (5, 5): a rectangle at its (5, 5) lands on (20, 20).
        push({20, 20, 120, 90}, {5, 5});
        r.fillRect(0xFF404040u, {5, 5, 105, 75});
        // Inside it, a group doubled about its origin, clipped to the outer group.
        push({60, 30, 110, 60}, {}, 0.0f, {2, 2});
        r.fillRect(0xFF2080FFu, {0, 0, 20, 10});  // (75..115, 45..65) on screen
        drawImageAt(r, image, {20, 0});  // (115..147, 45..77), cut at x = 120
        pop();
        pop();
        // A group turned 30 degrees counter-clockwise about its centre, with a child that
        // pokes out of it and an image inside.
        push({40, 110, 120, 170}, {}, 30.0f, {1, 1}, {40, 30});
        r.fillRect(0xFFC0C000u, {0, 0, 80, 60});
        push({-20, 20, 40, 40});
        r.fillRect(0xFFFF00FFu, {0, 0, 200, 200});  // clipped to the child and the turned parent
        pop();
        drawImageAt(r, image, {48, 20});
        pop();
        r.drawFrame(k_white, {150, 20, 190, 60});
        r.drawLine({150, 80}, {190, 120}, k_red);
    });
    expectPixels(back, {{20, 20, 0x404040u},
                        {19, 20, 0u},
                        {74, 50, 0x404040u},
                        {75, 45, 0x2080FFu},
                        {114, 64, 0x2080FFu},
                        {116, 50, 0xFF0000u},  // the image's red corner, doubled
                        {120, 50, 0u},  // outside the outer group
                        {80, 140, 0xC0C000u},  // the turned group's centre
                        {42, 112, 0u}});  // its unturned corner is cut away

    EXPECT_TRUE(d3d9test::matchesGolden(crop(back, {0, 0, 200, 190}), "Graph/renderer_states.png"));
}

// --- Glyph quads --------------------------------------------------------------------------------

TEST_F(F2DRendererDX9Test, GlyphQuadsAreDrawnOnceEachGroupedByAtlas) {
    // Two atlases of four 8 x 8 glyphs: a frame of the glyph's colour around a transparent hole.
    const auto atlasOf = [](std::uint32_t colour) {
        return pictureImage(32, 8, [colour](int x, int y) {
            const int gx = x % 8;
            return (gx == 0 || gx == 7 || y == 0 || y == 7) ? colour : 0u;
        });
    };
    const FImageRef first = atlasOf(k_white), second = atlasOf(k_white);
    const d3d9testing::Picture back = frame([&](F2DRendererDX9& r) {
        push({0, 0, 100, 40});
        GlyphQuadList list;
        const FRectF glyph{8, 0, 16, 8};
        clipGlyphQuad(r.drawStates(), first, glyph, {10, 10}, 1.0f, k_red, list);
        clipGlyphQuad(r.drawStates(), second, glyph, {10, 10}, 1.0f, k_green, list);  // drawn after all of `first`
        clipGlyphQuad(r.drawStates(), first, glyph, {10, 10}, 1.0f, k_blue, list);
        clipGlyphQuad(r.drawStates(), first, glyph, {30, 10}, 2.0f, k_blue, list);
        clipGlyphQuad(r.drawStates(), first, glyph, {96, 30}, 2.0f, k_red, list);  // cut by the group
        clipGlyphQuad(r.drawStates(), second, glyph, {200, 10}, 1.0f, k_red, list);  // outside: spare
        r.drawGlyphQuads(list);
        finishGlyphQuads(list);
        EXPECT_EQ(list.quads.size(), 5u);
        pop();
    });
    expectPixels(back, {{10, 12, 0x00FF00u},  // the second atlas's glyph lies on top
                        {12, 12, 0u},  // the glyph's hole
                        {30, 20, 0x0000FFu},  // doubled from its corner
                        {45, 25, 0x0000FFu},
                        {46, 25, 0u},
                        {97, 30, 0xFF0000u},
                        {100, 30, 0u}});

    EXPECT_TRUE(d3d9test::matchesGolden(crop(back, {0, 0, 112, 48}), "Graph/renderer_glyphs.png"));
}

}  // namespace
