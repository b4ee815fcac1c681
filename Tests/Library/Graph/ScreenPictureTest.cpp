// A screen assembled in code and drawn the way a frame draws the current screen: the graphics
// module hands its renderer to the call-queue service as the frame context, and the scene draw
// draws the screen into it. Nested groups are scrolled, scaled, turned and clipped; inside them
// lie images (one trimmed, one mirrored, one half transparent), filled rectangles and outlines.
// The 800 by 600 back buffer is checked at telling pixels and against a small golden crop.
#include "Modules/Graphics/F2DRendererDX9.h"
#include "Graph/FImageWidget.h"
#include "Graph/FScreen.h"
#include "Support/Engine/PictureImages.h"
#include "Support/Engine/GraphModuleTesting.h"
#include "Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace graphtest;

namespace {

// The image widget as a screen would have it: the whole image at the object's position, scaled,
// mirrored, and tinted white with the object's alpha.
class ImageObject final : public FSceneObject2D {
public:
    ImageObject(FImageRef image, float scale, int mirror = 0)
        : m_image(std::move(image)), m_scale(scale), m_mirror(mirror) {}
    void draw(F2DRenderer& renderer) override {
        const FImage::Size size = m_image->getSize();
        const std::uint32_t tint = static_cast<std::uint32_t>(getAlpha()) << 24 | k_rgb;
        renderer.drawImage(m_image, {}, {0, 0, size.w, size.h}, getPosition(), m_scale, m_scale, tint, 0.0f, m_mirror);
    }

private:
    FImageRef m_image;
    float m_scale;
    int m_mirror;
};

// A rectangle filled in one colour through the groups' transforms and clips.
class FillObject final : public FSceneObject2D {
public:
    explicit FillObject(std::uint32_t colour) : m_colour(colour) {}
    void draw(F2DRenderer& renderer) override { renderer.fillRect(m_colour, getRect()); }

private:
    std::uint32_t m_colour;
};

// An outline of the object's rectangle at its place on the screen (outlines are neither
// transformed nor clipped).
class OutlineObject final : public FSceneObject2D {
public:
    explicit OutlineObject(std::uint32_t colour) : m_colour(colour) {}
    void draw(F2DRenderer& renderer) override {
        const FPoint at = getAbsolutePosition();
        renderer.drawFrame(m_colour, {at.x, at.y, at.x + getWidth(), at.y + getHeight()});
    }

private:
    std::uint32_t m_colour;
};

class PictureScreen final : public FScreen {
public:
    void reloadScreenFiles(std::int32_t) override {}
};

template <class T, class... Args>
T* place(FSceneGroup2D& group, const FRect& rect, Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    object->setRect(rect);
    group.addChild(FSceneObject2DRef::wrap(object));
    return object;
}

class ScreenPictureTest : public GraphModuleTest {
protected:
    void SetUp() override {
        GraphModuleTest::SetUp();
        startDrawing();
    }

    // One frame in which the scene draw draws the screen into the frame's renderer; answers the
    // presented back buffer.
    d3d9testing::Picture frame(FScreen& screen) {
        m_scene.onDraw = [&] {
            ASSERT_TRUE(m_scene.context);
            screen.draw(*m_scene.context);
            EXPECT_TRUE(m_scene.context->drawStates().empty());
        };
        paint();
        m_scene.onDraw = nullptr;
        return picture();
    }
};

d3d9testing::Picture crop(const d3d9testing::Picture& picture, const FRect& part) {
    d3d9testing::Picture out{part.width(), part.height(), {}};
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) out.pixels.push_back(picture.at(x, y));
    return out;
}

TEST_F(ScreenPictureTest, AScreenOfNestedGroupsDrawsItsImagesFillsAndOutlines) {
    const FImageRef image = quadrants();
    // A 16 x 16 image of which only an 8 x 8 yellow block, 4 in and 2 down, has pixels.
    const FImageRef trimmed = pictureImage({16, 16}, {8, 8}, {4, 2}, [](int, int) { return k_yellow; });

    PictureScreen screen;
    screen.setRect({0, 0, 800, 600});
    place<FillObject>(screen, {0, 0, 320, 240}, 0xFF203040u);

    // A panel at (10, 10) scrolled by (4, 4): its (4, 4) is (10, 10) on the screen.
    auto* panel = place<FSceneGroup2D>(screen, {10, 10, 170, 130});
    panel->setOffset({4, 4});
    place<FillObject>(*panel, {4, 4, 164, 124}, 0xFF506070u);
    place<ImageObject>(*panel, {14, 14, 46, 46}, image, 2.0f);  // (20..52, 20..52)
    place<ImageObject>(*panel, {54, 14, 86, 46}, image, 2.0f, 1);  // (60..92, 20..52), left-right
    place<ImageObject>(*panel, {94, 14, 126, 46}, trimmed, 2.0f);  // yellow (108..124, 24..40)
    place<OutlineObject>(*panel, {4, 4, 164, 124}, k_white);  // (10..170, 10..130)
    // Inside it, a strip doubled about its corner, clipped to itself and to the panel: a
    // 30 x 15 fill and an image that runs out of both.
    auto* zoom = place<FSceneGroup2D>(*panel, {14, 64, 154, 114});  // (20..160, 70..120)
    zoom->setScale(2.0f, 2.0f);
    place<FillObject>(*zoom, {0, 0, 30, 15}, 0xFF20A0FFu);  // (20..80, 70..100)
    place<ImageObject>(*zoom, {60, 12, 76, 28}, image, 1.0f);  // (140..172, 94..126), cut

    // A card turned 30 degrees counter-clockwise about its centre, clipped (as every group) to
    // its rectangle on the screen, which cuts its corners; a child group pokes out of the turned
    // card up to that rectangle; a half-transparent image lies on top.
    auto* card = place<FSceneGroup2D>(screen, {200, 30, 300, 110});
    card->setPivot({50, 40});
    card->setRotation(30.0f);
    place<FillObject>(*card, {0, 0, 100, 80}, 0xFFC0A000u);
    auto* poking = place<FSceneGroup2D>(*card, {-30, 30, 40, 50});
    place<FillObject>(*poking, {0, 0, 300, 300}, 0xFFFF00FFu);  // clipped to the child and the card's rectangle
    auto* faded = place<ImageObject>(*card, {34, 24, 66, 56}, image, 2.0f);
    faded->setAlpha(128);

    // A hidden object and a wholly transparent one draw nothing.
    place<FillObject>(screen, {200, 150, 260, 210}, k_red)->setVisible(0);
    place<FillObject>(screen, {200, 150, 260, 210}, k_red)->setAlpha(0);
    place<OutlineObject>(screen, {200, 150, 300, 220}, k_green);

    const d3d9testing::Picture back = frame(screen);

    struct Expected {
        int x, y;
        std::uint32_t rgb;
        const char* what;
    };
    const Expected expected[] = {
        {5, 5, 0x203040u, "background"},
        {12, 60, 0x506070u, "panel fill"},
        {10, 60, 0xFFFFFFu, "panel outline, left"},
        {170, 60, 0xFFFFFFu, "panel outline, right"},
        {24, 24, 0xFF0000u, "image, red upper left"},
        {48, 48, 0xFFFFFFu, "image, white lower right"},
        {64, 24, 0x00FF00u, "mirrored image, green upper left"},
        {88, 48, 0x0000FFu, "mirrored image, blue lower right"},
        {108, 24, 0xFFFF00u, "trimmed block's corner"},
        {123, 39, 0xFFFF00u, "trimmed block's far corner"},
        {107, 24, 0x506070u, "left of the trimmed block"},
        {108, 23, 0x506070u, "above the trimmed block"},
        {20, 70, 0x20A0FFu, "doubled fill's corner"},
        {79, 99, 0x20A0FFu, "doubled fill's far corner"},
        {80, 99, 0x506070u, "right of the doubled fill"},
        {145, 100, 0xFF0000u, "doubled image"},
        {159, 119, 0xFFFFFFu, "doubled image at the strip's corner"},
        {162, 110, 0x506070u, "doubled image cut by the strip"},
        {250, 95, 0xC0A000u, "card below its centre"},
        {240, 62, 0xE05000u, "half-transparent red over the card"},
        {256, 56, 0x60D000u, "half-transparent green over the card"},
        {205, 100, 0xFF00FFu, "child poking out of the card"},
        {201, 31, 0x203040u, "card's unturned corner"},
        {200, 150, 0x00FF00u, "outline on the screen"},
        {230, 180, 0x203040u, "hidden and transparent fills"},
    };
    for (const Expected& e : expected)
        EXPECT_EQ(back.at(e.x, e.y) & k_rgb, e.rgb) << e.what << " at " << e.x << "," << e.y;

    EXPECT_TRUE(d3d9test::matchesGolden(crop(back, {0, 0, 320, 240}), "Graph/screen_picture.png"));
}

// The image widget itself draws a picture placed inside a larger one whose pixels carry alpha:
// the clear pixels leave what lies under them, the half-clear ones blend, the opaque ones cover,
// all at the placement's offset and stretched with the widget's rectangle; the widget's own alpha
// fades the whole, and the additive mode adds.
TEST_F(ScreenPictureTest, AnImageWidgetDrawsAPlacedPictureWithAlphaOverWhatLiesUnder) {
    // A 20 x 20 picture of which a 10 x 10 block sits 6 in and 4 down: its left half opaque red,
    // its right half red at alpha 128, its lowest two rows clear.
    const FImageRef placed = pictureImage({20, 20}, {10, 10}, {6, 4}, [](int x, int y) -> std::uint32_t {
        if (y >= 8) return 0x00FF0000u;
        return x < 5 ? 0xFFFF0000u : 0x80FF0000u;
    });
    PictureScreen screen;
    screen.setRect({0, 0, 800, 600});
    place<FillObject>(screen, {0, 0, 320, 240}, 0xFF0000FFu);
    auto widget = [&](const FRect& rect) {
        auto* image = place<FImageWidget>(screen, rect);
        image->setImage(placed, false);
        return image;
    };
    widget({10, 10, 30, 30});  // as large as the picture: the block at (16..26, 14..24)
    widget({40, 10, 80, 50});  // doubled: the block at (52..72, 18..38)
    widget({90, 10, 110, 30})->setAlpha(128);  // the block at (96..106, 14..24), faded
    widget({120, 10, 140, 30})->setBlendMode(1);  // added: red over blue gives magenta

    const d3d9testing::Picture back = frame(screen);
    struct Expected {
        int x, y;
        std::uint32_t rgb;
        int tolerance;
        const char* what;
    };
    const Expected expected[] = {
        {12, 12, 0x0000FFu, 0, "outside the placed block"},   {17, 15, 0xFF0000u, 0, "opaque red"},
        {24, 15, 0x80007Fu, 2, "half-clear red over blue"},   {17, 23, 0x0000FFu, 0, "clear rows"},
        {15, 15, 0x0000FFu, 0, "left of the block"},          {54, 20, 0xFF0000u, 0, "doubled, opaque red"},
        {70, 20, 0x80007Fu, 2, "doubled, half-clear red"},    {54, 37, 0x0000FFu, 0, "doubled, clear rows"},
        {50, 20, 0x0000FFu, 0, "doubled, left of the block"}, {97, 15, 0x80007Fu, 2, "faded widget, opaque red"},
        {127, 15, 0xFF00FFu, 0, "added red over blue"},
    };
    for (const Expected& e : expected) {
        const std::uint32_t got = back.at(e.x, e.y) & k_rgb;
        for (int shift : {16, 8, 0}) {
            const int a = static_cast<int>((got >> shift) & 0xff), b = static_cast<int>((e.rgb >> shift) & 0xff);
            EXPECT_LE(std::abs(a - b), e.tolerance)
                << e.what << " at " << e.x << "," << e.y << ": " << std::hex << got << " not " << e.rgb;
        }
    }
}

}  // namespace
