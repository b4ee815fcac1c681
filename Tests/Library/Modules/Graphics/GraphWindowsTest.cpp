// The Direct3D-free part of the graphics module: video-memory tiers, layout, the logical screen's
// shape, cursor clipping and the device cursors.
#include "Graph/F2DPreparationRenderer.h"
#include "Support/Engine/GraphModuleTesting.h"

#include <gtest/gtest.h>

using namespace graphtest;

namespace {

// Signed 32-bit like the results it is compared with, so products stay in range only up to 2047
// MiB.
constexpr std::int32_t k_mebibyte = 1024 * 1024;

// Upper bounds are inclusive: exactly 12 MiB is still tier 0 and one byte more is tier 1, and 260
// MiB splits tiers 4 and 5 the same way. The other rows fix a value inside a tier, not its edge.
// Zero and negative sizes fall into tier 0.
TEST(GraphWindows, VideoMemoryTiers) {
    const struct {
        std::int32_t bytes;
        std::int32_t tier;
    } cases[] = {
        {-1, 0},
        {0, 0},
        {12 * k_mebibyte, 0},
        {12 * k_mebibyte + 1, 1},
        {32 * k_mebibyte, 1},
        {64 * k_mebibyte, 2},
        {68 * k_mebibyte, 2},
        {132 * k_mebibyte, 3},
        {260 * k_mebibyte, 4},
        {260 * k_mebibyte + 1, 5},
        {0x7FFFFFFF, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(FGraphWindows::videoMemoryTierOf(c.bytes), c.tier) << c.bytes;
}

// An empty list and a list of zeros both give the 64 MiB default. The maximum sits in the middle
// of the third list, so taking the first or last report would fail. The result is signed, so a
// report of 0xFFFFFFFF is capped at 0x7FFFFFFF instead of turning negative.
TEST(GraphWindows, VideoMemoryIsTheLargestReportedSizeOr64MiB) {
    EXPECT_EQ(FGraphWindows::videoMemoryFromReports({}), 64 * k_mebibyte);
    EXPECT_EQ(FGraphWindows::videoMemoryFromReports({0, 0}), 64 * k_mebibyte);
    EXPECT_EQ(FGraphWindows::videoMemoryFromReports({0, 256u * k_mebibyte, 128u * k_mebibyte}), 256 * k_mebibyte);
    EXPECT_EQ(FGraphWindows::videoMemoryFromReports({0xFFFFFFFFu}), 0x7FFFFFFF);
}

TEST(GraphWindows, CursorClipIsTheLogicalRectangleAtTheClientOrigin) {
    const struct {
        FRect logical;
        POINT origin;
        std::int32_t clientHeight;
        RECT clip;
    } cases[] = {
        {{0, 0, 800, 600}, {100, 50}, 600, {100, 50, 900, 650}},
        {{10, 20, 110, 220}, {0, 0}, 600, {10, 20, 110, 220}},
        // A taller client area moves the rectangle down by the difference; nothing is scaled.
        {{10, 20, 110, 220}, {5, 5}, 768, {15, 193, 115, 393}},
    };
    for (const auto& c : cases) {
        // The 600 is the logical height. In the last row the client is 768 high, so top = 20 + 5 +
        // (768 - 600) = 193 and bottom = 220 + 5 + 168 = 393, while left is just 10 + 5 = 15.
        const RECT clip = FGraphWindows::cursorClipRectangle(c.logical, 600, c.origin, c.clientHeight);
        EXPECT_EQ(clip.left, c.clip.left);
        EXPECT_EQ(clip.top, c.clip.top);
        EXPECT_EQ(clip.right, c.clip.right);
        EXPECT_EQ(clip.bottom, c.clip.bottom);
    }
}

// The picture keeps its proportions, centred; within 1 % of the client area a side takes it whole.
TEST(GraphWindows, TheLogicalScreenIsFittedWithItsProportionsCentred) {
    // The smaller of the two side ratios sets the scale. For 1366x768 that is 768 / 600 = 1.28,
    // giving a width of 1024 and a left edge of (1366 - 1024) / 2 = 171. For 810x610 the scale
    // 1.0125 gives a height of 607.5, close enough to 610 to take it whole. An empty client gives
    // an empty rectangle.
    const struct {
        std::int32_t width, height;
        FRect fitted;
    } cases[] = {
        {800, 600, {0, 0, 800, 600}},       {1024, 768, {0, 0, 1024, 768}},   {1280, 1024, {0, 32, 1280, 992}},
        {1920, 1080, {240, 0, 1680, 1080}}, {640, 480, {0, 0, 640, 480}},     {640, 800, {0, 160, 640, 640}},
        {810, 610, {0, 0, 810, 610}},       {1366, 768, {171, 0, 1195, 768}}, {0, 0, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FGraphWindows::fitLogicalScreen({800, 600}, c.width, c.height), c.fitted)
            << c.width << "x" << c.height;
}

using GraphWindowsModule = GraphModuleTest;

TEST_F(GraphWindowsModule, LayoutFitsTheLogicalScreenAndWideScreenFollowsTheLogicalSize) {
    FGraphDX9Module& module = start();
    EXPECT_EQ(module.videoMemory(), 64 * k_mebibyte);  // the platform layer reports no video memory
    // Follows from the 64 MiB default, which lies in tier 2.
    EXPECT_EQ(module.videoMemoryTier(), 2);
    graphics()->layout(1024, 768);
    EXPECT_EQ(graphics()->fittedRectangle(), (FRect{0, 0, 1024, 768}));
    EXPECT_EQ(module.clientSize(), (FPoint{1024, 768}));

    EXPECT_FALSE(graphics()->isWideScreen());
    // Only the logical size changes here; the client area keeps the 1024x768 of the last layout.
    // The wide-screen answer and the back buffer width must therefore both come from the logical
    // size.
    EXPECT_TRUE(graphics()->setLogicalSize(1280, 720));
    EXPECT_TRUE(graphics()->isWideScreen());
    EXPECT_EQ(d3d9testing::backBuffer(module.device()).width, 1280);
}

TEST_F(GraphWindowsModule, ClipsTheCursorToTheClientAreaAndReleasesIt) {
    FGraphDX9Module& module = start();
    WINDOWINFO info{};
    // GetWindowInfo needs the structure size filled in before the call.
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetWindowInfo(module.window(), &info));
    // The clip is expected at the client origin in screen coordinates, which is how rcClient is
    // given and GetClipCursor reports.
    graphics()->clipCursor({0, 0, 800, 600});
    RECT clip{};
    ASSERT_TRUE(GetClipCursor(&clip));
    EXPECT_EQ(clip.left, info.rcClient.left);
    EXPECT_EQ(clip.top, info.rcClient.top);
    EXPECT_EQ(clip.right, info.rcClient.left + 800);
    EXPECT_EQ(clip.bottom, info.rcClient.top + 600);

    // The clip belongs to the whole desktop, not to this window, so it has to be lifted
    // explicitly.
    graphics()->releaseCursorClip();
    ASSERT_TRUE(GetClipCursor(&clip));
    // Holds only on a desktop wider than 800 pixels.
    EXPECT_GT(clip.right - clip.left, 800);  // the whole screen again
}

// Keeps where each image quad is drawn.
class CursorRecorder final : public F2DPreparationRenderer {
public:
    void drawImage(const FImageRef& image, const FImageRef&, const FRect& source, const FPoint& position, float scaleX,
                   float, std::uint32_t colour, float, int) override {
        // Stores a plain pointer that is compared for identity and does not keep the image alive.
        // The second image, the vertical scale and the other unnamed arguments are dropped. The
        // values must stay in the order of Quad's fields.
        quads.push_back({image.get(), position, source, scaleX, colour});
    }
    struct Quad {
        const FImage* image;
        FPoint position;
        FRect source;
        float scale;
        std::uint32_t colour;
    };
    std::vector<Quad> quads;
};

// Devices 0 and 2 have an image and a position and must give one quad each, in device order.
// Device 3 has an image but is hidden, and device 7 must be ignored without disturbing the others.
TEST_F(GraphWindowsModule, DeviceCursorsDrawBuiltInHandsAtTheirHotSpots) {
    FGraphDX9Module& module = start();
    const FBuiltInImages* builtIns = graphics()->builtInImages();
    ASSERT_NE(builtIns, nullptr);
    const FImageRef& hand = builtIns->image(9);  // a coloured hand with the hot spot
    const FImageRef& silhouette = builtIns->image(2);
    ASSERT_TRUE(hand && silhouette);
    module.setDeviceCursorImage(0, silhouette);
    module.setDeviceCursorPosition(0, {100, 100});
    module.setDeviceCursorImage(2, hand);
    module.setDeviceCursorPosition(2, {300, 50});
    module.setDeviceCursorImage(3, hand);
    module.setDeviceCursorVisible(3, false);
    module.setDeviceCursorPosition(7, {1, 1});  // no such device

    auto recorder = FSharedPtr<F2DRenderer>::wrap(new CursorRecorder);
    // The cast holds because the wrapped object is a CursorRecorder. The reference is valid only
    // while recorder keeps that object alive.
    auto& quads = static_cast<CursorRecorder&>(*recorder).quads;
    module.drawDeviceCursors(recorder);
    // Stops the test here on a wrong count, since the lines below index both quads.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].image, silhouette.get());
    // The quad starts at the device position less the hot spot (21, 7): 100 - 21 = 79 and 100 - 7
    // = 93. The second hand has the same offset, so (300, 50) becomes (279, 43).
    EXPECT_EQ(quads[0].position, (FPoint{79, 93}));
    EXPECT_EQ(quads[1].image, hand.get());
    EXPECT_EQ(quads[1].position, (FPoint{279, 43}));
    EXPECT_EQ(quads[1].source, (FRect{0, 0, 64, 64}));
    EXPECT_EQ(quads[1].scale, 1.0f);
    EXPECT_EQ(quads[1].colour, k_colorOpaqueWhite);
}

}  // namespace
