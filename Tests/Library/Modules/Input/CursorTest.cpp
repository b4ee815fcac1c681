/*
 * Reads cursors back from Windows as size, hot spot and pixels, and compares them with the
 * picture, image or system cursor they were made from. shown() does the reading and
 * pictureFromTop() flips the rows, so sources and results can both be written top row first.
 * Further tests cover how long a handle stays valid, when a window takes up a new cursor and how a
 * logical clip rectangle maps to the screen. The window test moves the real pointer and changes
 * the window class, so it puts the arrow back at its end.
 */
#include "Modules/Input/FCursor.h"
#include "Support/WindowTesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Shown {
    int width = 0;
    int height = 0;
    POINT hotSpot{};
    std::vector<std::uint32_t> argb;  // rows from the top
    // Does no bounds check, so x and y must lie inside width and height.
    std::uint32_t at(int x, int y) const { return argb[static_cast<std::size_t>(y) * width + x]; }
};

Shown shown(const FSharedPtr<FCursor>& cursor) {
    Shown s;
    // A null cursor fails the expectation before its handle is read.
    EXPECT_TRUE(cursor && win32::window::cursorImage(cursor->handle(), &s.width, &s.height, &s.hotSpot, &s.argb));
    return s;
}

// A picture whose pixels are given top row first, as one reads them.
FCursor::Picture pictureFromTop(int width, int height, std::vector<std::uint32_t> rowsFromTop, int hotX = 0,
                                int hotY = 0) {
    FCursor::Picture p{width, height, hotX, hotY, nullptr};
    // The callback's y counts from the bottom: with height 2, y = 0 reads the second row given.
    // The rows are captured by copy, so the picture can outlive this call.
    p.pixel = [=](int x, int y) { return rowsFromTop[static_cast<std::size_t>(height - 1 - y) * width + x]; };
    return p;
}

TEST(Cursor, PictureSizeChoosesTheCursorSize) {
    struct Case {
        // The longer side is rounded up to 8, 16 or 32: 9x1 gives 16 and 1x17 gives 32. Anything
        // larger, such as 33x40, stays at 32.
        int width, height, side;
    } cases[] = {{20, 12, 32}, {16, 16, 16}, {9, 1, 16}, {8, 8, 8}, {1, 17, 32}, {33, 40, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        FCursor::Picture p{c.width, c.height, 0, 0, [](int, int) { return 0xFF00FF00u; }};
        const Shown s = shown(FCursor::fromPicture(p));
        EXPECT_EQ(s.width, c.side);
        EXPECT_EQ(s.height, c.side);
        EXPECT_EQ(s.at(0, 0), 0xFF00FF00u);
        // The far corner is coloured only if the picture reaches it both ways; 20x12 in a 32
        // cursor leaves it transparent.
        EXPECT_EQ(s.at(c.side - 1, c.side - 1), c.width >= c.side && c.height >= c.side ? 0xFF00FF00u : 0u);
    }
}

TEST(Cursor, PictureShowsUprightInItsColoursAtTheTopLeft) {
    // Blue is half transparent to show that colours come back unchanged; multiplied by its alpha
    // it would read 0x80000080.
    const std::uint32_t red = 0xFFFF0000u, blue = 0x800000FFu, green = 0xFF00FF00u, clear = 0x00000000u;
    const Shown s = shown(FCursor::fromPicture(pictureFromTop(3, 2, {red, green, clear, blue, clear, green}, 2, 1)));
    // The checks below need this width, because at() uses it to find a row.
    ASSERT_EQ(s.width, 8);
    EXPECT_EQ(s.at(0, 0), red);
    EXPECT_EQ(s.at(1, 0), green);
    EXPECT_EQ(s.at(0, 1), blue);
    EXPECT_EQ(s.at(2, 1), green);
    EXPECT_EQ(s.at(3, 0), 0u);  // beyond the picture
    EXPECT_EQ(s.at(0, 2), 0u);
    EXPECT_EQ(s.hotSpot.x, 2);
    EXPECT_EQ(s.hotSpot.y, 1);
}

TEST(Cursor, ImageCursorTakesPixelsAndPivotOfTheBaseImage) {
    // Format 9 rows are stored bottom-up: the second row in memory is the picture's top.
    FPixelBuffer buffer = allocatePixels(2 * 2 * 4);
    const std::uint32_t bottom[2] = {0xFF0000FFu, 0xFF00FF00u}, top[2] = {0xFFFF0000u, 0xFFFFFFFFu};
    std::memcpy(buffer.get(), bottom, 8);
    // A row is two pixels of four bytes, so the second one starts at byte 8.
    std::memcpy(buffer.get() + 8, top, 8);
    FImageRef base = makeSharedPtr<FImage>();
    base->setPixels({2, 2}, 9, std::move(buffer), 8, 1.0f);
    base->setPivot({1, 0});
    FImageRef sharing = makeSharedPtr<FImage>();
    sharing->shareFrom(base);  // keeps a pivot of its own, (0, 0)

    // The hot spot (1, 0) checked below can only come from the base, as the sharing image's own
    // pivot is (0, 0).
    FSharedPtr<FCursor> cursor = FCursor::fromImage(sharing);
    EXPECT_FALSE(cursor->isSystem());
    const Shown s = shown(cursor);
    EXPECT_EQ(s.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(s.at(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(s.at(0, 1), 0xFF0000FFu);
    EXPECT_EQ(s.hotSpot.x, 1);
    EXPECT_EQ(s.hotSpot.y, 0);
}

TEST(Cursor, SystemCursorsAreSharedAndOutliveTheirRecords) {
    FSharedPtr<FCursor> wait = FCursor::create(0, FCursor::k_kindWait);
    FSharedPtr<FCursor> arrow = FCursor::create(0, 1);
    EXPECT_TRUE(wait->isSystem());
    EXPECT_EQ(wait->handle(), LoadCursorA(nullptr, IDC_WAIT));
    EXPECT_EQ(arrow->handle(), LoadCursorA(nullptr, IDC_ARROW));
    // A different pair of arguments also ends at the arrow, with the very same handle.
    EXPECT_EQ(FCursor::create(3, 7)->handle(), arrow->handle());
    // Copied first, because the record is gone after release().
    const HCURSOR handle = arrow->handle();
    arrow.release();
    int width = 0, height = 0;
    POINT hot;
    std::vector<std::uint32_t> pixels;
    EXPECT_TRUE(win32::window::cursorImage(handle, &width, &height, &hot, &pixels));

    FSharedPtr<FCursor> made = FCursor::fromPicture({1, 1, 0, 0, [](int, int) { return 0xFFFFFFFFu; }});
    const HCURSOR own = made->handle();
    made.release();
    EXPECT_FALSE(win32::window::cursorImage(own, &width, &height, &hot, &pixels));  // destroyed with its record
}

class CursorWindowTest : public windowtest::WindowTest {};

TEST_F(CursorWindowTest, ApplyShowsAChangedCursorAtOnce) {
    showAndSettle();
    POINT inside{5, 5};
    ClientToScreen(m_window, &inside);
    // Windows asks the window under the pointer for its cursor, so the pointer must be inside the
    // client area.
    SetCursorPos(inside.x, inside.y);
    windowtest::pump();
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_EQ(GetCursor(), arrow);

    FSharedPtr<FCursor> cursor = FCursor::fromPicture({4, 4, 1, 1, [](int, int) { return 0xFF123456u; }});
    // With false the cursor on screen stays the arrow, even after messages are pumped; with true
    // it changes.
    FCursor::apply(cursor, m_window, false);
    windowtest::pump();
    EXPECT_EQ(GetCursor(), arrow);
    FCursor::apply(cursor, m_window, true);
    windowtest::pump();
    EXPECT_EQ(GetCursor(), cursor->handle());
    EXPECT_EQ(GetClassLongPtrA(m_window, GCL_HCURSOR), reinterpret_cast<ULONG_PTR>(cursor->handle()));
    // The class would otherwise keep a handle that is destroyed with the record when cursor goes
    // out of scope.
    SetClassLongPtrA(m_window, GCL_HCURSOR, reinterpret_cast<LONG_PTR>(arrow));
    SetCursor(arrow);
}

TEST(Cursor, ClipRectangleFollowsTheScaledPicture) {
    struct Case {
        FRect logical;
        FRect fitted;
        POINT origin;
        RECT expected;
    } cases[] = {
        {{0, 0, 800, 600}, {0, 0, 800, 600}, {100, 50}, {100, 50, 900, 650}},
        {{0, 0, 400, 300}, {0, 0, 1600, 1200}, {10, 20}, {10, 20, 810, 620}},
        {{100, 150, 700, 450}, {100, 0, 500, 300}, {0, 0}, {150, 75, 450, 225}},
    };
    for (const Case& c : cases) {
        // Unlike a plain shift, this scales by fitted size over logical size. In the last row the
        // scale is 400 / 800 = 0.5, so left = 100 + 100 * 0.5 = 150 and bottom = 450 * 0.5 = 225.
        const RECT r = FCursor::clipRectangle(c.logical, {800, 600}, c.fitted, c.origin);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

}  // namespace
