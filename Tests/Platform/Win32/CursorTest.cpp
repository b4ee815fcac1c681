/*
 * Drives the Win32 cursor, bitmap and system-parameter calls and checks the results through return
 * values, last-error codes and pixels. The image tests build bitmaps, hand them to
 * CreateIconIndirect and read the finished picture back through CursorPicture, which wraps
 * win32::window::cursorImage. Others check refusals of bad input, the shared system cursors, the
 * clip rectangle and settings that are written, read and put back. The current cursor, clip
 * rectangle and system settings outlive a single test, so a test that changes one restores or
 * releases it before it ends.
 */
#include "Win32/WindowInternal.h"
#include "Win32/HandleTable.h"
#include "Win32/Windows.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct CursorPicture {
    int width = 0, height = 0;
    POINT hot{};
    // One 0xAARRGGBB value per pixel, rows from the top down, so pixel (x, y) is argb[y * width +
    // x].
    std::vector<std::uint32_t> argb;
    // The fields describe a cursor only when this returns true, so check the result before looking
    // at them.
    bool read(HCURSOR c) { return win32::window::cursorImage(c, &width, &height, &hot, &argb); }
};

TEST(Cursor, AlphaCursorFromABottomUpBitfieldDibShowsUpright) {
    // Taken before anything is created, so the comparison at the end shows up any handle that was
    // not released.
    const std::size_t before = win32::openHandleCount();
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = 32;
    header.bV5Height = 32;  // bottom-up
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    HDC dc = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(bits, nullptr);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // Only the bottom row and one top-left pixel are written. The rest stays zero, because
    // CreateDIBSection hands out zeroed memory when it allocates the bits itself.
    for (int x = 0; x < 32; ++x) pixels[x] = 0x80FF0000u;  // first row in memory: the bottom one
    pixels[31 * 32] = 0xFF00FF00u;  // last row in memory: the top one
    HBITMAP mask = CreateBitmap(32, 32, 1, 1, nullptr);
    ICONINFO info{FALSE, 3, 4, mask, colour};
    HICON cursor = CreateIconIndirect(&info);
    ASSERT_NE(cursor, nullptr);
    // The cursor holds its own copy of both bitmaps, so they can go before the picture is read.
    // Reading it afterwards proves the copy.
    DeleteObject(colour);
    DeleteObject(mask);
    ReleaseDC(nullptr, dc);

    CursorPicture picture;
    ASSERT_TRUE(picture.read(cursor));
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.hot.x, 3);
    EXPECT_EQ(picture.hot.y, 4);
    // The rows come out flipped: memory index 31 * 32 = 992 lands at argb[0], and memory row 0
    // lands at argb[992] onwards. The half-transparent red keeps its colour value unscaled by its
    // alpha of 0x80.
    EXPECT_EQ(picture.argb[0], 0xFF00FF00u);
    EXPECT_EQ(picture.argb[31 * 32 + 5], 0x80FF0000u);
    EXPECT_EQ(picture.argb[5], 0u);  // transparent where the alpha is 0

    EXPECT_TRUE(DestroyIcon(cursor));
    // The first call gave the handle up, so a second one must fail rather than release something
    // twice.
    EXPECT_FALSE(DestroyIcon(cursor));
    EXPECT_EQ(win32::openHandleCount(), before);  // bitmaps, context and cursor all released
}

TEST(Cursor, MaskGivesTransparencyWhenTheColourHasNoAlpha) {
    const std::uint32_t colourBits[4] = {0x00FFFFFFu, 0x00FFFFFFu, 0x00000000u, 0x00112233u};
    // Each two-pixel row takes two bytes with the leftmost pixel in the top bit. 0x40 is binary
    // 01, so the right pixel of row 0 is transparent; 0x80 is binary 10, so the left pixel of row
    // 1 is.
    const BYTE maskBits[4] = {0x40, 0, 0x80, 0};  // rows padded to 16 bits; set bits are transparent
    HBITMAP colour = CreateBitmap(2, 2, 1, 32, colourBits);
    HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskBits);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    CursorPicture picture;
    ASSERT_TRUE(picture.read(icon));
    // No colour pixel carries alpha, so the mask decides it: opaque pixels get 0xFF and masked
    // ones 0, with the colour bits left as they were.
    EXPECT_EQ(picture.argb, (std::vector<std::uint32_t>{0xFFFFFFFFu, 0x00FFFFFFu, 0x00000000u, 0xFF112233u}));
    // The hot spot of 0, 0 given above is ignored because fIcon is TRUE; half of the width of 2
    // gives 1.
    EXPECT_EQ(picture.hot.x, 1);  // icons are held at their centre
    DestroyIcon(icon);
    DeleteObject(colour);
    DeleteObject(mask);
}

TEST(Cursor, MalformedBitmapsAreRefused) {
    ICONINFO noMask{FALSE, 0, 0, nullptr, nullptr};
    EXPECT_EQ(CreateIconIndirect(&noMask), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = 16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    // A non-null start value, so the null check below proves that the failed call cleared the
    // pointer.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
    // Back to an accepted depth, leaving the negative width as the only reason to refuse.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biWidth = -4;
    EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // At four bytes a pixel this would need 40,000,000,000 bytes, more than a 32-bit size can
    // hold.
    EXPECT_EQ(CreateBitmap(100000, 100000, 1, 32, nullptr), nullptr);

    HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);
    HBITMAP bigColour = CreateBitmap(16, 16, 1, 32, nullptr);
    ICONINFO mismatched{FALSE, 0, 0, mask, bigColour};  // mask smaller than the colour
    EXPECT_EQ(CreateIconIndirect(&mismatched), nullptr);
    DeleteObject(mask);
    DeleteObject(bigColour);
}

TEST(Cursor, StandardCursorsAreSharedAndSurviveDestroy) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    HANDLE wait = LoadImageA(nullptr, MAKEINTRESOURCEA(OCR_WAIT), IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
    ASSERT_NE(wait, nullptr);
    EXPECT_NE(wait, arrow);
    // Destroying a shared cursor reports success but leaves it usable, which the read below
    // confirms.
    EXPECT_TRUE(DestroyCursor(static_cast<HCURSOR>(wait)));
    CursorPicture picture;
    EXPECT_TRUE(picture.read(static_cast<HCURSOR>(wait)));
    EXPECT_EQ(LoadCursorA(reinterpret_cast<HINSTANCE>(0x400000), MAKEINTRESOURCEA(1)), nullptr);

    HCURSOR previous = SetCursor(arrow);
    EXPECT_EQ(GetCursor(), arrow);
    SetCursor(previous);
}

TEST(Cursor, ClipRectangleIsRememberedAndReleased) {
    const RECT clip{100, 50, 900, 650};
    ASSERT_TRUE(ClipCursor(&clip));
    RECT read{};
    GetClipCursor(&read);
    EXPECT_EQ(read.left, 100);
    EXPECT_EQ(read.bottom, 650);
    // A null rectangle lifts the clip, after which the whole screen is reported, starting at 0.
    ASSERT_TRUE(ClipCursor(nullptr));
    GetClipCursor(&read);
    EXPECT_EQ(read.left, 0);
    EXPECT_EQ(read.right, GetSystemMetrics(SM_CXSCREEN));
}

TEST(SystemParameters, AnimationAndScreenSaverSettingsRoundTrip) {
    // The structure's own size must be filled in before the call; the -1 is only there to be
    // overwritten.
    ANIMATIONINFO animation{sizeof(ANIMATIONINFO), -1};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETANIMATION, sizeof animation, &animation, 0));
    const int was = animation.iMinAnimate;
    animation.iMinAnimate = 0;
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETANIMATION, sizeof animation, &animation, SPIF_SENDCHANGE));
    // A value that was never stored, so the 0 expected below can only have come from the call.
    animation.iMinAnimate = 7;
    SystemParametersInfoA(SPI_GETANIMATION, sizeof animation, &animation, 0);
    EXPECT_EQ(animation.iMinAnimate, 0);
    animation.iMinAnimate = was;
    SystemParametersInfoA(SPI_SETANIMATION, sizeof animation, &animation, SPIF_SENDCHANGE);
    ANIMATIONINFO wrongSize{4, 0};
    EXPECT_FALSE(SystemParametersInfoA(SPI_GETANIMATION, 4, &wrongSize, 0));

    BOOL active = FALSE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0));
    ASSERT_TRUE(SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0));
    // Starts as the opposite of the stored value, so a call that wrote nothing would be noticed.
    BOOL now = TRUE;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &now, 0);
    EXPECT_FALSE(now);
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, active, nullptr, 0);
    EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, nullptr, 0));
}

}  // namespace
