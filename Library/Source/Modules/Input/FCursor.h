// Mouse cursors: the system arrow and wait cursors, and cursors made from a picture with an alpha
// channel and a hot spot. Records are held through shared handles; releasing the last handle
// destroys the cursor. The input module holds the current one and applies it when the frame
// draws the cursor.
//
// Threads: cursors may be made and released on any thread; apply runs on the thread that draws
// the frame (the main thread).
#pragma once

#include "Graph/FRect.h"
#include "Images/FImage.h"
#include "Utilities/FSharedPtr.h"
#include "Win32/Windows.h"

#include <cstdint>
#include <functional>

class FCursor {
public:
    // Kind of system cursor asked of create; every other kind gives the arrow.
    static constexpr int k_kindWait = 2;

    // What a cursor is made from: the size of the picture, its hot spot in pixels from the top
    // left corner, and its pixels as 0xAARRGGBB with rows counted from the bottom (the engine's
    // image order). Pixels outside the size are never asked for.
    struct Picture {
        int width = 0;
        int height = 0;
        int hotX = 0;
        int hotY = 0;
        std::function<std::uint32_t(int x, int y)> pixel;
    };

    // Takes the handle: a system cursor is released with DestroyCursor, another with DestroyIcon.
    FCursor(HCURSOR handle, bool system) : m_handle(handle), m_system(system) {}
    ~FCursor();
    FCursor(const FCursor&) = delete;
    FCursor& operator=(const FCursor&) = delete;

    // A shared system cursor: the wait cursor for k_kindWait, the arrow otherwise. The index is
    // not used by system cursors.
    static FSharedPtr<FCursor> create(int index, int kind);
    // A cursor of 8, 16 or 32 pixels square holding the picture at its top left corner; the
    // handle is null when the system cannot make it.
    static FSharedPtr<FCursor> fromPicture(const Picture& picture);
    // A cursor made from an image: the pixels and the hot spot (its pivot, truncated) of the
    // image at the end of its chain of sources. The cursor keeps the image.
    static FSharedPtr<FCursor> fromImage(const FImageRef& image);
    // Side of the square cursor a picture of this size gets.
    static int sizeFor(int width, int height);

    // When `changed` is set, makes the cursor the window class's cursor and shows it at once.
    static void apply(const FSharedPtr<FCursor>& cursor, HWND window, bool changed);
    // Hides the system pointer over the window: its class has no cursor (so moves over it show
    // none), and the one shown goes now. apply with `changed` shows a cursor again.
    static void hide(HWND window);

    HCURSOR handle() const { return m_handle; }
    bool isSystem() const { return m_system; }

    // The clip rectangle on the screen for a rectangle of the logical screen: the logical screen
    // fills `fitted` (client coordinates) of a client area whose top left corner is at
    // `clientOrigin` on the screen, so the rectangle is scaled into the fitted rectangle. Any thread.
    static RECT clipRectangle(const FRect& logical, const FPoint& logicalSize, const FRect& fitted, POINT clientOrigin);

private:
    HCURSOR m_handle;
    bool m_system;
    FImageRef m_image;
};
