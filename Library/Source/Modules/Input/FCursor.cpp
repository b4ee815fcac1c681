/*
 * Builds Windows cursor handles from system shapes or from pictures, puts them on a window's
 * class, and works out the screen rectangle that confines the pointer. An image is first reduced
 * to a Picture, which is copied pixel by pixel into a 32-bit bitmap and turned into a cursor. A
 * handle that could not be made still gives an FCursor object, with a null handle that apply and
 * the destructor both pass over. The system flag given at construction decides how the handle is
 * released.
 */
#include "Modules/Input/FCursor.h"

#include "Utilities/FLog.h"

#include <cstring>
#include <vector>

namespace {

// Moves a logical coordinate into the span [low, high) that shows `extent` logical units.
LONG scaleInto(LONG value, int extent, LONG low, LONG high) {
    // The product is taken in 64 bits because LONG has only 32 on Windows. Value 400 of extent 800
    // in the span 100 to 740 gives 100 + 400 * 640 / 800 = 420. The extent must not be zero;
    // clipRectangle checks that before it calls.
    return low + static_cast<LONG>(static_cast<long long>(value) * (high - low) / extent);
}

}  // namespace

FCursor::~FCursor() {
    if (!m_handle) return;
    if (m_system) {
        DestroyCursor(m_handle);
    } else {
        DestroyIcon(m_handle);
    }
}

FSharedPtr<FCursor> FCursor::create(int, int kind) {
    const int shape = kind == k_kindWait ? OCR_WAIT : OCR_NORMAL;
    HANDLE handle = LoadImageA(nullptr, MAKEINTRESOURCEA(shape), IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE);
    if (!handle) F_LOG(Warn) << "system cursor " << shape << " is not available (error " << GetLastError() << ")";
    return makeSharedPtr<FCursor>(static_cast<HCURSOR>(handle), true);
}

// The larger side decides: 8x8 gives 8, 9x4 gives 16, 17x4 gives 32. A picture beyond 32 pixels
// still gets 32, and fromPicture then drops its right columns and lowest rows.
int FCursor::sizeFor(int width, int height) {
    if (width > 16 || height > 16) return 32;
    if (width > 8 || height > 8) return 16;
    return 8;
}

FSharedPtr<FCursor> FCursor::fromPicture(const Picture& picture) {
    const int size = sizeFor(picture.width, picture.height);

    // A bottom-up 32-bit DIB with an alpha channel; its first row in memory is the cursor's lowest.
    // Systems before XP took a colour bitmap and a grey mask instead; every system this runs on
    // takes the alpha form.
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = size;
    header.bV5Height = size;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    // The four masks below count only with this compression; they put blue in the lowest byte and
    // alpha in the highest, the order in which the loop writes.
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000u;
    header.bV5GreenMask = 0x0000FF00u;
    header.bV5BlueMask = 0x000000FFu;
    header.bV5AlphaMask = 0xFF000000u;

    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP colour =
        CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);  // all zero: the alpha decides

    HCURSOR handle = nullptr;
    if (colour && mask && bits) {
        auto* out = static_cast<std::uint8_t*>(bits);
        for (int memoryRow = 0; memoryRow < size; ++memoryRow) {
            // Cursor row r (from the top) shows picture row height - 1 - r (rows counted from the bottom).
            const int cursorRow = size - 1 - memoryRow;
            // For a picture 20 high in a 32 pixel cursor, memory row 31 is cursor row 0 and shows
            // picture row 19, its top. Memory row 11 is cursor row 20 and gives -1, below the
            // picture.
            const int pictureRow = picture.height - 1 - cursorRow;
            for (int x = 0; x < size; ++x) {
                // Zero is fully transparent and fills what the picture does not cover.
                std::uint32_t v = 0;
                if (x < picture.width && pictureRow >= 0 && pictureRow < picture.height)
                    v = picture.pixel(x, pictureRow);
                // 0xAARRGGBB in memory order: blue, green, red, alpha.
                const std::uint8_t pixel[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
                std::memcpy(out + (static_cast<std::size_t>(memoryRow) * size + x) * 4, pixel, 4);
            }
        }
        // FALSE asks for a cursor instead of an icon, so the hot spot is used. The system copies
        // both bitmaps, which is why they are deleted below even on success.
        ICONINFO info{FALSE, static_cast<DWORD>(picture.hotX), static_cast<DWORD>(picture.hotY), mask, colour};
        handle = CreateIconIndirect(&info);
    }
    if (!handle) F_LOG(Warn) << "cannot make a cursor of " << size << " pixels (error " << GetLastError() << ")";
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
    return makeSharedPtr<FCursor>(handle, false);
}

FSharedPtr<FCursor> FCursor::fromImage(const FImageRef& image) {
    FImageRef base = image;
    while (base && base->getSource()) base = base->getSource();
    Picture picture;
    if (base) {
        const FImage::Size size = base->getSize();
        picture.width = size.w;
        picture.height = size.h;
        picture.hotX = static_cast<int>(base->getPivot().x);
        picture.hotY = static_cast<int>(base->getPivot().y);
        // The raw pointer is enough: base holds the image until fromPicture has returned, and the
        // pixels are read only during that call. A null image leaves a 0 by 0 picture, which
        // becomes a transparent 8 pixel cursor.
        const FImage* pixels = base.get();
        picture.pixel = [pixels](int x, int y) { return pixels->readPixel(x, y); };
    }
    FSharedPtr<FCursor> cursor = fromPicture(picture);
    if (cursor) cursor->m_image = image;
    return cursor;
}

void FCursor::apply(const FSharedPtr<FCursor>& cursor, HWND window, bool changed) {
    if (!changed || !cursor || !cursor->m_handle || !window) return;
    // The cursor belongs to the window class, so other windows of the same class get it too.
    SetClassLongPtrA(window, GCL_HCURSOR, reinterpret_cast<LONG_PTR>(cursor->m_handle));
    // Moving the pointer where it is makes the window show its new cursor at once.
    POINT where;
    if (GetCursorPos(&where)) SetCursorPos(where.x, where.y);
}

void FCursor::hide(HWND window) {
    if (!window) return;
    SetClassLongPtrA(window, GCL_HCURSOR, 0);
    SetCursor(nullptr);
}

RECT FCursor::clipRectangle(const FRect& logical, const FPoint& logicalSize, const FRect& fitted, POINT clientOrigin) {
    RECT clip{fitted.left, fitted.top, fitted.right, fitted.bottom};
    // Without a logical size there is nothing to scale by, and the whole fitted rectangle is the
    // clip.
    if (logicalSize.x > 0 && logicalSize.y > 0) {
        clip.left = scaleInto(logical.left, logicalSize.x, fitted.left, fitted.right);
        clip.right = scaleInto(logical.right, logicalSize.x, fitted.left, fitted.right);
        clip.top = scaleInto(logical.top, logicalSize.y, fitted.top, fitted.bottom);
        clip.bottom = scaleInto(logical.bottom, logicalSize.y, fitted.top, fitted.bottom);
    }
    // The shift to screen coordinates comes after scaling. With 800 logical units over a fitted
    // span of 0 to 1600 and an origin at 50, logical 200 to 600 becomes 400 to 1200, then 450 to
    // 1250.
    clip.left += clientOrigin.x;
    clip.right += clientOrigin.x;
    clip.top += clientOrigin.y;
    clip.bottom += clientOrigin.y;
    return clip;
}
