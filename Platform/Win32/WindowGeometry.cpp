// Showing, sizing and placing windows: show states, positions, the frame around the client
// area and the metrics of the screen.
#include "Win32/WindowInternal.h"

#include <algorithm>

namespace win32::window {

namespace {

// Frame sizes in pixels, used by frameOf() when no window manager frame applies and reported by
// GetSystemMetrics(). Sharing them keeps a program that adds up its own frame from the metrics in
// step with the rectangles computed here.
constexpr int k_captionHeight = 23;
constexpr int k_sizingFrame = 8;
constexpr int k_fixedFrame = 3;
constexpr int k_menuHeight = 20;

LONG width(const RECT& r) { return r.right - r.left; }

LONG height(const RECT& r) { return r.bottom - r.top; }

// Client size as the window procedure sees it (empty while minimized).
void clientSizeOf(const Window& w, LONG* cx, LONG* cy) {
    // The caller holds windowLock(), since this reads the window's state without locking.
    if (w.minimized) {
        *cx = *cy = 0;
        return;
    }
    const RECT c = clientRectOnScreen(w);
    *cx = width(c);
    *cy = height(c);
}

void invalidateAll(const std::shared_ptr<Window>& w) { InvalidateRect(w->handle, nullptr, TRUE); }

// Runs on the window's owner thread by way of SetWindowPos(). The new state is written under the
// lock; syncing, WM_SIZE and showing follow once it is released, because sendSize() and
// showOnOwner() take the lock themselves.
BOOL setPosOnOwner(const std::shared_ptr<Window>& w, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    bool resized = false;
    {
        std::lock_guard guard(windowLock());
        // A window covering the display stays over it; the placement is where it goes after.
        RECT& target = w->coversDisplay ? w->uncoveredRect : w->minimized ? w->normalRect : w->rect;
        RECT r = target;
        // Right and bottom shift by the distance moved before left and top are overwritten, so the
        // size survives. {100,100,300,200} moved to (150,120) becomes {150,120,350,220}, still 200
        // by 100.
        if (!(flags & SWP_NOMOVE)) {
            r.right += x - r.left;
            r.bottom += y - r.top;
            r.left = x;
            r.top = y;
        }
        // Works from the left and top already moved above, and a negative size counts as zero so
        // the rectangle never inverts.
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        target = r;
        // A maximized window keeps its old normalRect, so that showOnOwner() can put it back there
        // when it stops being maximized.
        if (!w->coversDisplay && !w->minimized && !w->maximized) w->normalRect = r;
        // The client area may also have changed with the style since the last WM_SIZE.
        LONG cx, cy;
        // These locals hide the parameters of the same name: from here on cx and cy are the client
        // size, not the requested window size.
        clientSizeOf(*w, &cx, &cy);
        // SWP_FRAMECHANGED forces a WM_SIZE even when the client size is the same as last
        // reported. A minimized window gets none, as its client area is empty.
        resized = !w->minimized && (cx != w->reportedWidth || cy != w->reportedHeight || (flags & SWP_FRAMECHANGED));
        if (!(flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
        }
    }
    syncSdlWindow(w);
    if (resized) {
        sendSize(w);
        if (!(flags & SWP_NOREDRAW)) invalidateAll(w);
    }
    // Showing comes after the resize, so the window procedure learns the new size first. If both
    // flags are given, the hide runs last and wins.
    if (flags & SWP_SHOWWINDOW) showOnOwner(w, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) showOnOwner(w, SW_HIDE);
    return TRUE;
}

}  // namespace

// Works in three steps: copy the current state under the lock, derive the new state from the
// command, then store it and send the messages that the difference calls for. The result is
// whether the window was visible before, not whether the call succeeded.
BOOL showOnOwner(const std::shared_ptr<Window>& w, int command) {
    bool wasVisible, wasMinimized, wasMaximized, active;
    {
        std::lock_guard guard(windowLock());
        wasVisible = w->visible;
        wasMinimized = w->minimized;
        wasMaximized = w->maximized;
        active = windowTable().active == w->handle;
    }
    // Starting from the current state means a command changes only what it names: SW_SHOW leaves a
    // minimized window minimized, and SW_HIDE keeps both flags for the next show.
    bool visible = true, minimized = wasMinimized, maximized = wasMaximized;
    enum { keep, activate, deactivate } activation = keep;
    switch (command) {
        case SW_HIDE:
            visible = false;
            activation = deactivate;
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWDEFAULT:
            minimized = maximized = false;
            activation = activate;
            break;
        case SW_SHOWNOACTIVATE:
            minimized = maximized = false;
            break;
        case SW_SHOWMAXIMIZED:
            minimized = false;
            maximized = true;
            activation = activate;
            break;
        case SW_SHOW:
            activation = activate;
            break;
        case SW_SHOWNA:
            break;
        case SW_MINIMIZE:
        case SW_FORCEMINIMIZE:
            minimized = true;
            activation = deactivate;
            break;
        case SW_SHOWMINIMIZED:
            minimized = true;
            activation = activate;
            break;
        case SW_SHOWMINNOACTIVE:
            // Not activated, and no longer active: a window minimised this way gives up activation
            // as one minimised by SW_MINIMIZE does, so showing it normally activates it again.
            minimized = true;
            activation = deactivate;
            break;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return wasVisible;
    }
    // Activation is given up before the window is hidden or minimized, and only if this window
    // held it, so hiding a background window leaves the active one alone.
    if (activation == deactivate && active) activateWindow(nullptr);
    {
        std::lock_guard guard(windowLock());
        w->visible = visible;
        w->minimized = minimized;
        if (w->coversDisplay) {
            // The display stays covered; the state applies once it no longer is.
        } else if (maximized && !wasMaximized) {
            // normalRect is left alone here and remains the place to return to.
            w->rect = displayBounds();
        } else if (!maximized && wasMaximized) {
            w->rect = w->normalRect;
        }
        w->maximized = maximized;
    }
    syncSdlWindow(w);
    // The new state is stored by now, which sendSize() needs because it reads the flags from the
    // window itself.
    if (minimized != wasMinimized || maximized != wasMaximized) sendSize(w);
    // Repaints only when content comes into view or its extent changes; showing a window that is
    // already visible in the same state costs no repaint.
    if (visible && !minimized && (!wasVisible || wasMinimized || maximized != wasMaximized)) invalidateAll(w);
    if (activation == activate && visible) activateWindow(w->handle);
    return wasVisible ? TRUE : FALSE;
}

// Sends WM_SIZE and records the client size it reports. setPosOnOwner() and coverDisplayOnOwner()
// compare against that record to decide whether another message is due.
void sendSize(const std::shared_ptr<Window>& w) {
    WPARAM kind;
    LONG cx, cy;
    {
        std::lock_guard guard(windowLock());
        // Minimized is tested first because a window can carry both flags at once.
        kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        clientSizeOf(*w, &cx, &cy);
        // A minimized window would report 0 by 0; leaving the record alone keeps the last real
        // size for later comparisons.
        if (!w->minimized) {
            w->reportedWidth = cx;
            w->reportedHeight = cy;
        }
    }
    // Sent after the lock is released. The width goes in the low word and the height in the high
    // word: 640 by 480 gives 0x01E00280.
    notify(w->handle, WM_SIZE, kind, MAKELPARAM(cx, cy));
}

// The returned RECT holds the thickness of each side, not a position. With the built-in sizes,
// WS_CAPTION with WS_THICKFRAME gives {8,31,8,8}, and WS_EX_CLIENTEDGE widens that to
// {10,33,10,10}.
RECT frameOf(DWORD style, DWORD exStyle) {
    const int edge = (exStyle & WS_EX_CLIENTEDGE) ? 2 : 0;
    // A window manager draws its own frame around a framed window: that frame, once known.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        if (const std::optional<RECT> manager = managerFrame())
            return RECT{manager->left + edge, manager->top + edge, manager->right + edge, manager->bottom + edge};
    }
    int border = 0;
    // The order matters: WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so the widest frame has
    // to be tested first. The same overlap is why the caption test compares against the whole
    // mask.
    if (style & WS_THICKFRAME) {
        border = k_sizingFrame;
    } else if (style & WS_DLGFRAME) {
        border = k_fixedFrame;
    } else if (style & WS_BORDER) {
        border = 1;
    }
    if (exStyle & WS_EX_CLIENTEDGE) border += 2;
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? k_captionHeight : 0;
    return RECT{border, border + caption, border, border};
}

void coverDisplayOnOwner(const std::shared_ptr<Window>& w, bool cover) {
    bool resized;
    {
        std::lock_guard guard(windowLock());
        if (cover) {
            // The window comes back to the place it was put, wherever a window manager shifted it.
            if (!w->coversDisplay) w->uncoveredRect = w->normalRect;
            // Covering again while already covered must not save normalRect, which by then holds
            // the display's bounds and no longer the window's own place.
            w->rect = w->normalRect = displayBounds();
        } else {
            // Without an earlier cover there is no saved place to return to.
            if (!w->coversDisplay) return;
            w->rect = w->normalRect = w->uncoveredRect;
            w->maximized = false;
        }
        // Set before the client size is measured, because clientRectOnScreen() drops the frame for
        // a covering window.
        w->coversDisplay = cover;
        LONG cx, cy;
        clientSizeOf(*w, &cx, &cy);
        resized = !w->minimized && (cx != w->reportedWidth || cy != w->reportedHeight);
    }
    syncSdlWindow(w);
    if (resized) {
        sendSize(w);
        invalidateAll(w);
    }
}

// The caller holds windowLock(). A covering window has no frame, so its client area is the whole
// rectangle.
RECT clientRectOnScreen(const Window& w) {
    if (w.coversDisplay) return w.rect;
    const RECT f = frameOf(w.style, w.exStyle);
    RECT c{w.rect.left + f.left, w.rect.top + f.top, w.rect.right - f.right, w.rect.bottom - f.bottom};
    // A window smaller than its frame gets an empty client area instead of an inverted one: 10
    // pixels wide with 8 on each side gives left 8 and right 2, so right is raised to 8.
    c.right = std::max(c.right, c.left);
    c.bottom = std::max(c.bottom, c.top);
    return c;
}

}  // namespace win32::window

using namespace win32::window;

BOOL IsWindowVisible(HWND handle) {
    auto w = localWindow(handle);
    if (!w) return FALSE;
    std::lock_guard guard(windowLock());
    return w->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND handle) {
    auto w = localWindow(handle);
    if (!w) return FALSE;
    std::lock_guard guard(windowLock());
    return w->minimized ? TRUE : FALSE;
}

BOOL ShowWindow(HWND handle, int command) {
    auto w = localWindow(handle);
    if (!w) return FALSE;
    BOOL result = FALSE;
    // The lambda writes to a local by reference, so this relies on onOwnerThread() returning only
    // after the work has run.
    onOwnerThread(w, [&] { result = showOnOwner(w, command); });
    return result;
}

// Reports whether the work was posted, not the earlier visibility. Handle and command are captured
// by value because the work may run after this call returns; ShowWindow() then looks the handle up
// again.
BOOL ShowWindowAsync(HWND handle, int command) {
    auto w = localWindow(handle);
    if (!w) return FALSE;
    return postWorkToThread(w->threadId, [handle, command] { ShowWindow(handle, command); }) ? TRUE : FALSE;
}

BOOL GetClientRect(HWND handle, LPRECT rect) {
    auto w = localWindow(handle);
    if (!w || !rect) return FALSE;
    std::lock_guard guard(windowLock());
    LONG cx, cy;
    clientSizeOf(*w, &cx, &cy);
    *rect = RECT{0, 0, cx, cy};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, LPRECT rect) {
    auto w = localWindow(handle);
    if (!w || !rect) return FALSE;
    std::lock_guard guard(windowLock());
    *rect = w->rect;
    return TRUE;
}

BOOL GetWindowInfo(HWND handle, WINDOWINFO* info) {
    auto w = localWindow(handle);
    if (!w || !info) return FALSE;
    std::lock_guard guard(windowLock());
    const RECT f = frameOf(w->style, w->exStyle);
    info->rcWindow = w->rect;
    info->rcClient = clientRectOnScreen(*w);
    // The show state lives in separate flags, so its style bits are merged in here.
    info->dwStyle =
        w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0) | (w->maximized ? WS_MAXIMIZE : 0);
    info->dwExStyle = w->exStyle;
    info->dwWindowStatus = windowTable().active == handle ? 1 : 0;
    info->cxWindowBorders = static_cast<UINT>(f.left);
    // Taken from the bottom side, since the top thickness also includes the caption.
    info->cyWindowBorders = static_cast<UINT>(f.bottom);
    info->atomWindowType = w->windowClass->atom;
    info->wCreatorVersion = 0x0500;
    return TRUE;
}

BOOL GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement) {
    auto w = localWindow(handle);
    if (!w || !placement) return FALSE;
    std::lock_guard guard(windowLock());
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->flags = 0;
    // Hidden outranks minimized, which outranks maximized, as several of the flags can be set
    // together.
    placement->showCmd = !w->visible    ? SW_HIDE
                         : w->minimized ? SW_SHOWMINIMIZED
                         : w->maximized ? SW_SHOWMAXIMIZED
                                        : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = w->normalRect;  // where it was put, wherever a window manager shifted it
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Grows a client rectangle to the window rectangle around it. {0,0,640,480} with a caption, a
    // sizing frame and a menu becomes {-8,-51,648,488} with the built-in sizes, the top being 8 +
    // 23 + 20.
    const RECT f = frameOf(style, exStyle);
    rect->left -= f.left;
    rect->top -= f.top + (menu ? k_menuHeight : 0);
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

BOOL SetWindowPos(HWND handle, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    auto w = localWindow(handle);
    if (!w) return FALSE;
    BOOL result = FALSE;
    onOwnerThread(w, [&] { result = setPosOnOwner(w, insertAfter, x, y, cx, cy, flags); });
    return result;
}

// Adds the client area's screen origin, frame included; ScreenToClient() subtracts the same
// origin, so the two undo each other while the window stays put.
BOOL ClientToScreen(HWND handle, LPPOINT point) {
    auto w = localWindow(handle);
    if (!w || !point) return FALSE;
    std::lock_guard guard(windowLock());
    const RECT c = clientRectOnScreen(*w);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND handle, LPPOINT point) {
    auto w = localWindow(handle);
    if (!w || !point) return FALSE;
    std::lock_guard guard(windowLock());
    const RECT c = clientRectOnScreen(*w);
    point->x -= c.left;
    point->y -= c.top;
    return TRUE;
}

int GetSystemMetrics(int index) {
    int w, h;
    switch (index) {
        case SM_CXSCREEN:
            screenSize(&w, &h);
            return w;
        case SM_CYSCREEN:
            screenSize(&w, &h);
            return h;
        case SM_CYCAPTION:
            return k_captionHeight;
        case SM_CXBORDER:
        case SM_CYBORDER:
            return 1;
        case SM_CXFIXEDFRAME:
        case SM_CYFIXEDFRAME:
            return k_fixedFrame;
        case SM_CXSIZEFRAME:
        case SM_CYSIZEFRAME:
            return k_sizingFrame;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR:
            return 32;
        case SM_CYMENU:
            return k_menuHeight;
        case SM_CMONITORS:
            return 1;
    }
    // An index not handled above yields 0 and sets no error.
    return 0;
}
