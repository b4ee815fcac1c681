#include "Graph/F2DPreparationRenderer.h"
#include "Graph/F2DRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const FRect k_screen{0, 0, 800, 600};

FImageRef makeImage(int w, int h) {
    FImageRef image = makeSharedPtr<FImage>();
    image->setPixels({w, h}, k_pixelFormatBGRA, allocatePixels(static_cast<std::size_t>(w) * h * 4), w * 4, 1.0f);
    return image;
}

// A w x h image whose stored pixels cover only `covered` at `offset` from its upper-left corner.
FImageRef makeTrimmedImage(int w, int h, FImage::Size covered, FImage::Point offset) {
    FImageRef image = makeSharedPtr<FImage>();
    image->setPixelsInRect({w, h}, allocatePixels(static_cast<std::size_t>(covered.w) * covered.h * 4), covered, offset,
                           k_pixelFormatBGRA, covered.w * 4, 1.0f);
    return image;
}

std::vector<FPointF> vertices(const FPolygonPoints& points) { return {points.begin(), points.end()}; }

// Draws rectangles and images through the platform-neutral pipeline and keeps what a device would
// get; everything else draws nothing.
class RecordingRenderer final : public F2DPreparationRenderer {
public:
    struct Image {
        FImageRef image;
        FImageRef second;
        FRect source;
        FPoint position;
        float scaleX = 0.0f;
        float scaleY = 0.0f;
        std::uint32_t colour = 0;
        float rotation = 0.0f;
        int mirror = 0;
        bool visible = false;
        GlyphQuad quad;
    };

    std::vector<Image> images;
    std::vector<FConvexPolygon> fills;

    void fillRect(std::uint32_t, const FRect& rect) override {
        FConvexPolygon polygon;
        if (clipQuad({0, 0}, drawStates(), rect, {0, 0}, 0.0f, 1.0f, 1.0f, polygon, nullptr)) fills.push_back(polygon);
    }
    void drawImage(const FImageRef& image, const FImageRef& second, const FRect& source, const FPoint& position,
                   float scaleX, float scaleY, std::uint32_t colour, float rotation, int mirror) override {
        Image call{image, second, source, position, scaleX, scaleY, colour, rotation, mirror, false, {}};
        call.visible = prepareImageQuad(drawStates(), image, source, position, scaleX, scaleY, colour, rotation, mirror,
                                        call.quad);
        images.push_back(call);
    }
};

TEST(F2DRenderer, RotatePointAndNearestInt) {
    const FPointF turned = rotatePoint({10, 0}, {0, 0}, 90.0f);
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.y, 10.0f, 1e-5f);
    EXPECT_EQ(rotatePoint({3, 4}, {1, 1}, 0.0f), (FPointF{3, 4}));

    const struct {
        float x;
        std::int32_t expected;
    } cases[] = {{0.0f, 0}, {2.4f, 2}, {2.5f, 3}, {2.6f, 3}, {-2.4f, -2}, {-2.5f, -3}, {-0.5f, -1}, {7.0f, 7}};
    for (const auto& c : cases) EXPECT_EQ(nearestInt(c.x), c.expected) << c.x;
}

TEST(F2DRenderer, UnclippedQuadCoversItsTextureOnce) {
    F2DDrawStateStack stack;
    FConvexPolygon polygon;
    FPolygonPoints texture;
    ASSERT_TRUE(clipQuad({5, 7}, stack, {10, 20, 30, 60}, {0, 0}, 0.0f, 2.0f, 0.5f, polygon, &texture));
    EXPECT_EQ(vertices(polygon.points()), (std::vector<FPointF>{{15, 27}, {15, 47}, {55, 47}, {55, 27}}));
    EXPECT_EQ(vertices(texture), (std::vector<FPointF>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));
}

TEST(F2DRenderer, QuadOutsideTheClipOrWithoutAreaIsNotDrawn) {
    F2DDrawStateStack stack;
    FConvexPolygon polygon;
    EXPECT_FALSE(clipQuad({0, 0}, stack, {10, 10, 10, 50}, {0, 0}, 0.0f, 1.0f, 1.0f, polygon, nullptr));
    stack.push({0, 0, 100, 100}, {}, 0.0f, {1, 1}, {}, false, false, k_screen);
    EXPECT_FALSE(clipQuad({0, 0}, stack, {100, 0, 200, 100}, {0, 0}, 0.0f, 1.0f, 1.0f, polygon, nullptr));
    EXPECT_FALSE(clipQuad({0, 0}, stack, {0, 0, 100, 100}, {0, 0}, 0.0f, 0.0f, 1.0f, polygon, nullptr));
}

TEST(F2DRenderer, RotatedQuadTurnsAboutItsPivot) {
    F2DDrawStateStack stack;
    FConvexPolygon polygon;
    FPolygonPoints texture;
    ASSERT_TRUE(clipQuad({0, 0}, stack, {0, 0, 20, 10}, {0, 0}, 90.0f, 1.0f, 1.0f, polygon, &texture));
    // Counter-clockwise on screen: the quad's right side goes up.
    const FPointF expected[] = {{0, 0}, {10, 0}, {10, -20}, {0, -20}};
    const FPointF expectedTexture[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    ASSERT_EQ(polygon.count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(polygon[i].x, expected[i].x, 1e-4f);
        EXPECT_NEAR(polygon[i].y, expected[i].y, 1e-4f);
        EXPECT_NEAR(texture[i].x, expectedTexture[i].x, 1e-5f);
        EXPECT_NEAR(texture[i].y, expectedTexture[i].y, 1e-5f);
    }
}

TEST(F2DRenderer, TextureRectangle) {
    const FImageRef whole = makeImage(100, 100);
    FImageRef halfScale = makeImage(100, 100);
    halfScale->setScale(0.5f);
    const FImageRef trimmed = makeTrimmedImage(100, 100, {50, 60}, {10, 20});
    struct Case {
        const char* name;
        FImageRef image;
        FRect source;
        int mirror;
        FTextureRect expected;
    } cases[] = {
        {"whole image", whole, {0, 0, 100, 100}, 0, {0, 1, 1, 0}},
        {"mirrored left to right", whole, {0, 0, 100, 100}, 1, {1, 1, 0, 0}},
        {"mirrored top to bottom", whole, {0, 0, 100, 100}, 2, {0, 0, 1, 1}},
        {"mirrored both ways", whole, {0, 0, 100, 100}, 3, {1, 0, 0, 1}},
        {"unknown mirror kind", whole, {0, 0, 100, 100}, 7, {0, 1, 1, 0}},
        {"part of the image", whole, {10, 20, 50, 60}, 0, {0.1f, 0.8f, 0.5f, 0.4f}},
        {"part mirrored left to right", whole, {10, 20, 50, 60}, 1, {0.5f, 0.8f, 0.1f, 0.4f}},
        {"part mirrored top to bottom", whole, {10, 20, 50, 60}, 2, {0.1f, 0.4f, 0.5f, 0.8f}},
        {"part mirrored both ways", whole, {10, 20, 50, 60}, 3, {0.5f, 0.4f, 0.1f, 0.8f}},
        {"source beyond the image", whole, {-50, 0, 50, 100}, 0, {0, 1, 0.5f, 0}},
        {"texture at half scale", halfScale, {0, 0, 100, 100}, 0, {0, 0.5f, 0.5f, 0}},
        {"trimmed image", trimmed, {0, 0, 100, 100}, 0, {0, 1, 1, 0}},
        {"trimmed image mirrored", trimmed, {0, 0, 100, 100}, 1, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const FTextureRect r = computeTextureRect(c.source, *c.image, c.mirror);
        EXPECT_NEAR(r.uL, c.expected.uL, 1e-6f) << c.name;
        EXPECT_NEAR(r.vT, c.expected.vT, 1e-6f) << c.name;
        EXPECT_NEAR(r.uR, c.expected.uR, 1e-6f) << c.name;
        EXPECT_NEAR(r.vB, c.expected.vB, 1e-6f) << c.name;
    }
}

TEST(F2DRenderer, TrimmedImageIsPlacedWhereItsPixelsLie) {
    F2DDrawStateStack stack;
    const FImageRef image = makeTrimmedImage(100, 100, {50, 60}, {10, 20});  // pixels (10, 20)-(60, 80) from the top
    GlyphQuad quad;
    ASSERT_TRUE(
        prepareImageQuad(stack, image, {0, 0, 100, 100}, {0, 0}, 1.0f, 1.0f, k_colorOpaqueWhite, 0.0f, 0, quad));
    EXPECT_EQ(vertices(quad.polygon.points()), (std::vector<FPointF>{{10, 20}, {10, 80}, {60, 80}, {60, 20}}));

    // Scaled offsets are taken to the nearest integer, halves away from zero: 10 * 1.25 = 12.5
    // and 20 * 1.25 = 25.
    ASSERT_TRUE(
        prepareImageQuad(stack, image, {0, 0, 100, 100}, {0, 0}, 1.25f, 1.25f, k_colorOpaqueWhite, 0.0f, 0, quad));
    EXPECT_EQ(quad.polygon[0], (FPointF{13, 25}));
    EXPECT_EQ(quad.polygon[2], (FPointF{13 + 62.5f, 25 + 75}));
}

TEST(F2DRenderer, DrawImageUsesThePixelOwningImage) {
    const FImageRef owner = makeImage(8, 4);
    FImageRef shared = makeSharedPtr<FImage>();
    shared->shareFrom(owner);
    EXPECT_EQ(resolveImage(shared), owner);
    EXPECT_FALSE(resolveImage(FImageRef()));

    F2DDrawStateStack stack;
    GlyphQuad quad;
    ASSERT_TRUE(prepareImageQuad(stack, shared, {0, 0, 8, 4}, {1, 2}, 1.0f, 1.0f, 0x80FF0000u, 0.0f, 0, quad));
    EXPECT_EQ(quad.image, owner);
    EXPECT_EQ(quad.colour, 0x80FF0000u);
    EXPECT_FALSE(prepareImageQuad(stack, FImageRef(), {0, 0, 8, 4}, {1, 2}, 1.0f, 1.0f, 0, 0.0f, 0, quad));
}

// A 100 x 100 image drawn inside a group turned by `angle` about the point at (200, 200), clipped
// by an outer group. Every clipped vertex must carry the texture coordinate of the image
// point that lands there, which the test finds by undoing the group's turn on its own.
struct ClippedImageCase {
    const char* name;
    float angle;
    int mirror;
    FRect outerClip;
};

class ClippedImage : public ::testing::TestWithParam<ClippedImageCase> {};

TEST_P(ClippedImage, KeepsTheTextureCoordinatesOfEveryVertex) {
    const ClippedImageCase& c = GetParam();
    RecordingRenderer renderer;
    pushDrawState({0, 0}, renderer, c.outerClip, 0.0f, {1, 1}, {0, 0}, false, false, k_screen);
    // The inner group covers the screen; its offset puts its pivot (100, 100) at (200, 200).
    const FRect screenInOuter{-c.outerClip.left, -c.outerClip.top, 800 - c.outerClip.left, 600 - c.outerClip.top};
    pushDrawState({-100, -100}, renderer, screenInOuter, c.angle, {1, 1}, {100, 100}, false, c.angle != 0.0f, k_screen);
    const FImageRef image = makeImage(100, 100);
    renderer.drawImage(image, FImageRef(), {0, 0, 100, 100}, {50, 50}, 1.0f, 1.0f, k_colorOpaqueWhite, 0.0f, c.mirror);
    ASSERT_EQ(renderer.images.size(), 1u);
    const RecordingRenderer::Image& drawn = renderer.images[0];
    ASSERT_TRUE(drawn.visible);
    const GlyphQuad& quad = drawn.quad;
    ASSERT_GE(quad.polygon.count(), 3);
    ASSERT_EQ(quad.texturePoints.count(), quad.polygon.count());

    const double a = c.angle * 3.14159265358979 / 180.0;
    for (int i = 0; i < quad.polygon.count(); ++i) {
        const FPointF p = quad.polygon[i];
        SCOPED_TRACE(::testing::Message() << "vertex " << p.x << "," << p.y);
        // Screen = pivot (200, 200) + the group point minus its pivot (100, 100), turned
        // counter-clockwise on screen; the image starts at group point (50, 50).
        const double dx = p.x - 200.0;
        const double dy = p.y - 200.0;
        const double gx = 100.0 + dx * std::cos(a) - dy * std::sin(a);
        const double gy = 100.0 + dy * std::cos(a) + dx * std::sin(a);
        const double fx = (gx - 50.0) / 100.0;  // across the image, left to right
        const double fy = (gy - 50.0) / 100.0;  // down the image
        EXPECT_GE(fx, -1e-3);
        EXPECT_LE(fx, 1 + 1e-3);
        EXPECT_GE(fy, -1e-3);
        EXPECT_LE(fy, 1 + 1e-3);
        EXPECT_TRUE(p.x >= c.outerClip.left - 1e-2 && p.x <= c.outerClip.right + 1e-2 &&
                    p.y >= c.outerClip.top - 1e-2 && p.y <= c.outerClip.bottom + 1e-2);
        const double u = (c.mirror & 1) ? 1.0 - fx : fx;
        const double v = (c.mirror & 2) ? fy : 1.0 - fy;  // v grows upward
        const FPointF uv = quad.textureCoordinate(i);
        EXPECT_NEAR(uv.x, u, 1e-4);
        EXPECT_NEAR(uv.y, v, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(
    F2DRenderer, ClippedImage,
    ::testing::Values(ClippedImageCase{"upright_cut_left", 0.0f, 0, {230, 0, 800, 600}},
                      ClippedImageCase{"upright_mirrored_cut_left", 0.0f, 1, {230, 0, 800, 600}},
                      ClippedImageCase{"turned_right_angle_cut_top", 90.0f, 2, {0, 180, 800, 600}},
                      ClippedImageCase{"turned_cut_corner", 30.0f, 0, {0, 0, 230, 240}},
                      ClippedImageCase{"turned_mirrored_both_cut_corner", -45.0f, 3, {175, 0, 800, 215}}),
    [](const ::testing::TestParamInfo<ClippedImageCase>& info) { return std::string(info.param.name); });

TEST(F2DRenderer, FillRectIsClippedByTheGroups) {
    RecordingRenderer renderer;
    pushDrawState({0, 0}, renderer, {0, 0, 100, 100}, 0.0f, {1, 1}, {0, 0}, false, false, k_screen);
    renderer.fillRect(k_colorOpaqueBlack, {50, 50, 150, 150});
    renderer.fillRect(k_colorOpaqueBlack, {100, 0, 150, 50});  // beside the group: nothing
    ASSERT_EQ(renderer.fills.size(), 1u);
    ASSERT_TRUE(renderer.fills[0].isRect());
    EXPECT_EQ(renderer.fills[0].bounds(), (FRectF{50, 50, 100, 100}));
}

TEST(F2DRenderer, DrawImageAtAndStretched) {
    RecordingRenderer renderer;
    const FImageRef image = makeImage(40, 20);
    drawImageAt(renderer, image, {3, 4});
    drawImageStretched({10, 10, 90, 30}, renderer, image, 0x11223344u);
    drawImageAt(renderer, FImageRef(), {3, 4});
    drawImageStretched({10, 10, 90, 30}, renderer, makeSharedPtr<FImage>(), 0);  // no size: nothing
    ASSERT_EQ(renderer.images.size(), 2u);

    const RecordingRenderer::Image& at = renderer.images[0];
    EXPECT_EQ(at.source, (FRect{0, 0, 40, 20}));
    EXPECT_EQ(at.position, (FPoint{3, 4}));
    EXPECT_EQ(at.scaleX, 1.0f);
    EXPECT_EQ(at.colour, k_colorOpaqueWhite);
    EXPECT_TRUE(at.second.isNull());

    const RecordingRenderer::Image& stretched = renderer.images[1];
    EXPECT_EQ(stretched.position, (FPoint{10, 10}));
    EXPECT_EQ(stretched.scaleX, 2.0f);
    EXPECT_EQ(stretched.scaleY, 1.0f);
    EXPECT_EQ(stretched.colour, 0x11223344u);
    EXPECT_EQ(stretched.quad.polygon.bounds(), (FRectF{10, 10, 90, 30}));
}

TEST(F2DRenderer, InvisibleGlyphLeavesASpareEntry) {
    F2DDrawStateStack stack;
    stack.push({0, 0, 100, 100}, {}, 0.0f, {1, 1}, {}, false, false, k_screen);
    const FImageRef atlas = makeImage(64, 64);
    GlyphQuadList list;

    clipGlyphQuad(stack, atlas, {8, 0, 16, 10}, {20, 30}, 1.0f, 0xFF00FF00u, list);
    ASSERT_EQ(list.quads.size(), 1u);
    EXPECT_FALSE(list.spare);
    EXPECT_EQ(list.quads[0].polygon.bounds(), (FRectF{20, 30, 28, 40}));  // the glyph box starts at the corner
    EXPECT_EQ(list.quads[0].colour, 0xFF00FF00u);
    EXPECT_EQ(list.quads[0].image, atlas);
    EXPECT_EQ(list.quads[0].textureRect, (FTextureRect{0.125f, 1.0f, 0.25f, 54.0f / 64.0f}));

    clipGlyphQuad(stack, atlas, {8, 0, 16, 10}, {200, 30}, 1.0f, 0xFF00FF00u, list);  // outside the group
    EXPECT_EQ(list.quads.size(), 2u);
    EXPECT_TRUE(list.spare);
    clipGlyphQuad(stack, atlas, {16, 0, 24, 10}, {28, 30}, 2.0f, 0xFF0000FFu, list);  // reuses the spare entry
    ASSERT_EQ(list.quads.size(), 2u);
    EXPECT_FALSE(list.spare);
    EXPECT_EQ(list.quads[1].polygon.bounds(), (FRectF{28, 30, 44, 50}));  // scaled glyphs start at the corner too

    clipGlyphQuad(stack, atlas, {8, 0, 16, 10}, {500, 30}, 1.0f, 0, list);
    finishGlyphQuads(list);
    EXPECT_EQ(list.quads.size(), 2u);
    EXPECT_FALSE(list.spare);
}

TEST(F2DRenderer, RendererOwnsItsDrawStates) {
    RecordingRenderer renderer;
    EXPECT_FALSE(renderer.hasDevice());
    const F2DDrawState& state =
        pushDrawState({5, 6}, renderer, {10, 20, 30, 40}, 15.0f, {2, 2}, {1, 1}, true, true, k_screen);
    EXPECT_EQ(renderer.drawStates().top(), &state);
    EXPECT_EQ(state.m_offset, (FPoint{5, 6}));
    EXPECT_EQ(state.m_angle, 15.0f);
    EXPECT_EQ(state.m_scale, (FPointF{2, 2}));
    pushDrawState({}, renderer, {0, 0, 5, 5}, 15.0f, {2, 2}, {}, false, false, k_screen);
    EXPECT_EQ(renderer.drawStates().top()->m_angle, 0.0f);  // flags clear: no turn, no scale
    EXPECT_EQ(renderer.drawStates().top()->m_scale, (FPointF{1, 1}));
    // The destructor frees the states still pushed.
}

TEST(F2DPreparationRenderer, DrawsNothingAndAnswersDepthZero) {
    F2DPreparationRenderer renderer;
    EXPECT_FALSE(renderer.hasDevice());
    EXPECT_EQ(renderer.graphics(), nullptr);
    EXPECT_EQ(renderer.getDepth(), 0.0f);
    const float depth = F2DRenderer::vertexDepth();
    renderer.resetDepth();
    renderer.clear();
    EXPECT_EQ(F2DRenderer::vertexDepth(), depth);  // the shared depth is the device renderer's
    drawImageAt(renderer, makeImage(4, 4), {0, 0});
}

}  // namespace
