// Mouse and cursors: pointer position, capture and leave tracking, cursor shapes made from
// bitmaps or taken from the system set, cursor clipping, the device contexts and bitmaps that
// cursors are made from, and the remembered system parameters.
#include "Win32/HandleTable.h"
#include "Win32/WindowInternal.h"

#include <cstring>
#include <map>

namespace win32::window {

namespace {

// The pixels behind an HBITMAP. Row `r` in memory starts at `r * stride`; `topDown` says whether
// memory row 0 is the top or the bottom one, and bitAt and pixelAt do that mapping. CreateBitmap
// keeps the default order and masks, while CreateDIBSection may change both. The masks matter to
// 32-bit bitmaps only.
struct Bitmap : KernelObject {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 1 or 32
    bool topDown = true;
    std::size_t stride = 0;
    std::vector<BYTE> bits;
    DWORD masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};  // red, green, blue, alpha
};

struct DeviceContext : KernelObject {
    HWND window = nullptr;
};

// Declared ahead because Cursor's destructor calls it, while its body needs InputState.
void retireSdlCursor(SDL_Cursor* cursor);

// Serves both HCURSOR and HICON. Either `systemId` is 0 or more and `argb` stays empty, or
// `systemId` is -1 and `argb` holds width * height pixels. The SDL cursor is made by applyCursor
// on first use, so a cursor that is never shown has none.
struct Cursor : KernelObject {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;  // rows top-down
    int hotX = 0;
    int hotY = 0;
    bool shared = false;  // a system cursor: never destroyed
    int systemId = -1;  // SDL_SystemCursor
    SDL_Cursor* sdl = nullptr;  // made and used on the display thread
    // Set after the first failed attempt, so that later calls of applyCursor neither try again nor
    // log again.
    bool unavailable = false;  // the display cannot make it
    ~Cursor() override { retireSdlCursor(sdl); }
};

// Pointer, cursor and parameter state for the whole process; `lock` guards every other field. The
// lock is not recursive and retireSdlCursor takes it, so the last reference to a Cursor that has
// an SDL cursor must not be dropped while it is held.
struct InputState {
    std::mutex lock;
    HWND capture = nullptr;
    HWND pointerWindow = nullptr;
    POINT pointer{};
    HCURSOR current = nullptr;
    bool clipped = false;
    RECT clip{};
    // Keyed by the numeric cursor id; each handle is opened on first load and handed out again
    // after that.
    std::map<int, HCURSOR> systemCursors;
    // SDL cursors whose owner is gone, waiting for releaseRetiredCursors.
    std::vector<SDL_Cursor*> retired;
    int minAnimate = 1;
    bool screenSaverActive = true;
};

// Allocated once and never deleted, so a Cursor destroyed during static destruction at exit can
// still reach the lock and the retired list.
InputState& input() {
    static InputState* instance = new InputState;
    return *instance;
}

// A Cursor may die on whichever thread drops its last reference, so its SDL cursor is only parked
// here and freed later. Null is the normal case for a cursor that was never shown.
void retireSdlCursor(SDL_Cursor* cursor) {
    if (!cursor) return;
    std::lock_guard guard(input().lock);
    input().retired.push_back(cursor);
}

// The dynamic cast turns a handle of another kind into null, so callers need just one check. The
// returned reference keeps the object alive even if another thread closes the handle meanwhile.
template <typename T>
std::shared_ptr<T> objectOf(const void* handle) {
    return std::dynamic_pointer_cast<T>(lookupHandle(const_cast<void*>(handle)));
}

// Runs display work now on the display thread, or queues it there.
void onDisplay(std::function<void()> work) {
    // With no display the work is dropped. Callers store their state first, so getters such as
    // GetCursor still answer correctly.
    if (!displayAvailable()) return;
    if (onDisplayThread()) {
        work();
    } else {
        // Posted work runs after the caller may have returned, so the callables must own what they
        // use: the lambdas below capture by value.
        postDisplayWork(displayThreadId(), std::move(work));
    }
}

// Takes the current handle when it runs, not when it was queued. If several SetCursor calls queue
// it, each run applies the latest choice, and an outdated shape cannot come back.
void applyCursor() {
    HCURSOR handle;
    {
        std::lock_guard guard(input().lock);
        handle = input().current;
    }
    // Looked up after the lock is released: if the handle is closed meanwhile, this becomes the
    // last reference, and the destructor takes the same lock when it goes.
    auto cursor = objectOf<Cursor>(handle);
    // A null handle, a closed one and one that is not a cursor all hide the pointer.
    if (!cursor) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    if (!cursor->sdl && !cursor->unavailable) {
        if (cursor->systemId >= 0) {
            cursor->sdl = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(cursor->systemId));
        } else {
            // The surface uses the memory of `argb` directly, with rows of width * 4 bytes, so
            // `argb` must stay unchanged while the surface exists.
            SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(cursor->argb.data(), cursor->width, cursor->height,
                                                                    32, cursor->width * 4, SDL_PIXELFORMAT_ARGB8888);
            if (image) {
                cursor->sdl = SDL_CreateColorCursor(image, cursor->hotX, cursor->hotY);
                SDL_FreeSurface(image);
            }
        }
        if (!cursor->sdl) {
            cursor->unavailable = true;
            logLine(std::string("cannot make a cursor: ") + SDL_GetError());
        }
    }
    // If no SDL cursor could be made, the pointer is still shown, with the shape it had before.
    if (cursor->sdl) SDL_SetCursor(cursor->sdl);
    SDL_ShowCursor(SDL_ENABLE);
}

HCURSOR systemCursor(int id) {
    static const std::map<int, SDL_SystemCursor> k_shapes = {
        {32512, SDL_SYSTEM_CURSOR_ARROW},     {32513, SDL_SYSTEM_CURSOR_IBEAM},    {32514, SDL_SYSTEM_CURSOR_WAIT},
        {32515, SDL_SYSTEM_CURSOR_CROSSHAIR}, {32642, SDL_SYSTEM_CURSOR_SIZENWSE}, {32643, SDL_SYSTEM_CURSOR_SIZENESW},
        {32644, SDL_SYSTEM_CURSOR_SIZEWE},    {32645, SDL_SYSTEM_CURSOR_SIZENS},   {32646, SDL_SYSTEM_CURSOR_SIZEALL},
        {32648, SDL_SYSTEM_CURSOR_NO},        {32649, SDL_SYSTEM_CURSOR_HAND},     {32650, SDL_SYSTEM_CURSOR_WAITARROW},
    };
    auto shape = k_shapes.find(id);
    if (shape == k_shapes.end()) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    // Held across both the search and the creation, so two threads that load the same id at once
    // get the same handle.
    std::lock_guard guard(input().lock);
    HCURSOR& slot = input().systemCursors[id];
    if (!slot) {
        auto c = std::make_shared<Cursor>();
        c->shared = true;
        c->systemId = shape->second;
        // A nominal size: there are no pixels here, so cursorImage reports 32 by 32 with an empty
        // image for a system cursor.
        c->width = c->height = 32;
        slot = reinterpret_cast<HCURSOR>(openHandle(c));
    }
    return slot;
}

// Standard cursors only: the program has no cursor or icon resources of its own.
HCURSOR loadCursor(HINSTANCE instance, const void* name) {
    // IS_INTRESOURCE accepts a small number carried in the pointer, such as 32512 for the arrow.
    // Anything else would be a real string and is refused before it is read as a number.
    if (instance || !IS_INTRESOURCE(name)) {
        logLine("cursor and icon resources are not available");
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    return systemCursor(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
}

// The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 and shifts by 7 - 2 = 5.
// Nothing is range-checked here; CreateIconIndirect compares the sizes before it calls.
int bitAt(const Bitmap& b, int x, int y) {
    const int row = b.topDown ? y : b.height - 1 - y;
    return (b.bits[static_cast<std::size_t>(row) * b.stride + static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
}

BYTE channel(DWORD value, DWORD mask) {
    // Without this check a zero mask would keep the loop below from finding a set bit. It also
    // gives bitmaps without an alpha mask an alpha of 0.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // Example: value 0x80402010 with mask 0x00FF0000 gives shift 16 and the result 0x40.
    return static_cast<BYTE>((value & mask) >> shift);
}

// A pixel of a 32-bit bitmap as A8R8G8B8 (rows counted from the top).
std::uint32_t pixelAt(const Bitmap& b, int x, int y) {
    const int row = b.topDown ? y : b.height - 1 - y;
    DWORD v;
    // Copied bytewise because the storage is a byte array, not an array of DWORDs.
    std::memcpy(&v, &b.bits[static_cast<std::size_t>(row) * b.stride + static_cast<std::size_t>(x) * 4], 4);
    return (static_cast<std::uint32_t>(channel(v, b.masks[3])) << 24) | (channel(v, b.masks[0]) << 16) |
           (channel(v, b.masks[1]) << 8) | channel(v, b.masks[2]);
}

// Bounds the allocation: the largest 32-bit bitmap takes 16384 * 16384 * 4 bytes, which is 1 GiB.
constexpr int k_maxBitmapSide = 16384;

// Checks the sides before it uses `stride`, so a stride that a caller derived from a negative
// width never reaches the allocation. On failure the last error is set and callers just return
// null.
std::shared_ptr<Bitmap> newBitmap(int width, int height, int bitsPerPixel, std::size_t stride) {
    if (width <= 0 || height <= 0 || width > k_maxBitmapSide || height > k_maxBitmapSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b = std::make_shared<Bitmap>();
    b->width = width;
    b->height = height;
    b->bitsPerPixel = bitsPerPixel;
    b->stride = stride;
    b->bits.assign(stride * static_cast<std::size_t>(height), 0);
    return b;
}

}  // namespace

POINT pointerPosition() {
    std::lock_guard guard(input().lock);
    return input().pointer;
}

// Only records the position; moving the real pointer is left to SetCursorPos.
void setPointerPosition(POINT screen) {
    std::lock_guard guard(input().lock);
    input().pointer = screen;
}

void pointerEntered(HWND window) {
    HWND previous;
    {
        std::lock_guard guard(input().lock);
        previous = input().pointerWindow;
    }
    // Entering the same window again changes nothing, so its leave tracking stays armed.
    if (previous == window) return;
    // Called with the lock free, because pointerLeft takes it itself.
    if (previous) pointerLeft(previous);
    std::lock_guard guard(input().lock);
    input().pointerWindow = window;
}

void pointerLeft(HWND window) {
    {
        std::lock_guard guard(input().lock);
        // Cleared only if this window still holds the pointer: a late leave for an old window must
        // not erase the newer one.
        if (input().pointerWindow == window) input().pointerWindow = nullptr;
    }
    auto w = lookupWindow(window);
    if (!w || w->remote) return;
    bool tracked;
    {
        std::lock_guard guard(windowLock());
        // Tracking is good for one message: the request is read and cleared in one step under the
        // window lock, and TrackMouseEvent must be called again for the next leave.
        tracked = w->trackLeave;
        w->trackLeave = false;
    }
    if (tracked) postToThread(w->threadId, window, WM_MOUSELEAVE, 0, 0);
}

// Belongs on the display thread, where SDL cursors are made and used. The list is swapped out
// first, so SDL runs without the input lock and other threads can go on retiring cursors.
void releaseRetiredCursors() {
    std::vector<SDL_Cursor*> retired;
    {
        std::lock_guard guard(input().lock);
        retired.swap(input().retired);
    }
    for (SDL_Cursor* c : retired) SDL_FreeCursor(c);
}

// On false the outputs are left untouched. On true all four are written without a null check, so
// each must point to something.
bool cursorImage(HCURSOR handle, int* width, int* height, POINT* hotSpot, std::vector<std::uint32_t>* argb) {
    auto c = objectOf<Cursor>(handle);
    if (!c) return false;
    *width = c->width;
    *height = c->height;
    *hotSpot = POINT{c->hotX, c->hotY};
    *argb = c->argb;
    return true;
}

// Like applyCursor, it reads the setting when it runs, so queued calls end on the latest value.
void applyScreenSaverSetting() {
    bool active;
    {
        std::lock_guard guard(input().lock);
        active = input().screenSaverActive;
    }
    if (active) {
        SDL_EnableScreenSaver();
    } else {
        SDL_DisableScreenSaver();
    }
}

}  // namespace win32::window

using namespace win32::window;

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Hover is only logged; a leave request in the same call is still honoured.
    if (track->dwFlags & TME_HOVER) logLine("hover tracking is not supported");
    if (!(track->dwFlags & TME_LEAVE)) return TRUE;
    auto w = lookupWindow(track->hwndTrack);
    if (!w || w->remote) return FALSE;
    bool inside;
    {
        std::lock_guard guard(input().lock);
        inside = input().pointerWindow == track->hwndTrack;
    }
    {
        std::lock_guard guard(windowLock());
        // Armed only while the pointer is inside. A cancel disarms it, and so does asking from
        // outside, where the message is posted below instead.
        w->trackLeave = !(track->dwFlags & TME_CANCEL) && inside;
    }
    // Asking while the pointer is already outside gives the leave message at once.
    if (!(track->dwFlags & TME_CANCEL) && !inside) postToThread(w->threadId, w->handle, WM_MOUSELEAVE, 0, 0);
    return TRUE;
}

HWND SetCapture(HWND window) {
    HWND previous;
    {
        std::lock_guard guard(input().lock);
        previous = input().capture;
        input().capture = window;
    }
    onDisplay([] { SDL_CaptureMouse(SDL_TRUE); });
    // Sent after the new owner is stored and the lock released, so code that answers the message
    // can call GetCapture and see the new window. Capturing the same window again sends nothing.
    if (previous && previous != window) notify(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

BOOL ReleaseCapture() {
    HWND previous;
    {
        std::lock_guard guard(input().lock);
        previous = input().capture;
        input().capture = nullptr;
    }
    onDisplay([] { SDL_CaptureMouse(SDL_FALSE); });
    // The zero parameter says that no window takes over. Releasing when nothing is captured still
    // succeeds, without a message.
    if (previous) notify(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() {
    std::lock_guard guard(input().lock);
    return input().capture;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) { return loadCursor(instance, name); }
HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
    // Icons and cursors are the same kind of object here, so the application icon is served by the
    // arrow cursor.
    if (!instance && name == IDI_APPLICATION) return systemCursor(OCR_NORMAL);
    return loadCursor(instance, name);
}

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int, int, UINT) {
    switch (type) {
        case IMAGE_CURSOR:
            return loadCursor(instance, name);
        case IMAGE_ICON:
            return LoadIconA(instance, name);
    }
    logLine("only cursors and icons can be loaded");
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// Builds a cursor from a 1-bit mask and an optional 32-bit colour bitmap. The pixels are copied,
// so the caller may delete both bitmaps afterwards.
HICON CreateIconIndirect(ICONINFO* info) {
    auto mask = info ? objectOf<Bitmap>(info->hbmMask) : nullptr;
    auto colour = info && info->hbmColor ? objectOf<Bitmap>(info->hbmColor) : nullptr;
    // `!mask` comes first on purpose: it is also true when `info` is null, which keeps the next
    // test from dereferencing it.
    if (!mask || (info->hbmColor && !colour) || mask->bitsPerPixel != 1 || (colour && colour->bitsPerPixel != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int width = colour ? colour->width : mask->width;
    // Without colour, the mask holds two images stacked: a 32 by 64 mask makes a 32 by 32 cursor.
    const int height = colour ? colour->height : mask->height / 2;
    // Keeps the bitAt calls below inside the mask. The mask may be larger than the colour bitmap
    // but not smaller, and a one-row mask, whose half is 0, is refused.
    if (width > mask->width || (colour ? height > mask->height : height < 1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto c = std::make_shared<Cursor>();
    c->width = width;
    c->height = height;
    c->argb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    bool hasAlpha = false;
    if (colour) {
        // One pixel with non-zero alpha is enough to use the bitmap's own alpha and ignore the
        // mask. If all alphas are 0, the mask decides instead; otherwise the whole image would be
        // invisible.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) hasAlpha = hasAlpha || (pixelAt(*colour, x, y) >> 24) != 0;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t& out = c->argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
            const int transparent = bitAt(*mask, x, y);
            if (colour) {
                const std::uint32_t v = pixelAt(*colour, x, y);
                out = hasAlpha ? v : ((v & 0x00FFFFFFu) | (transparent ? 0u : 0xFF000000u));
            } else {
                // Monochrome: the AND mask above the XOR mask; an inverting pixel shows black.
                const int inverted = bitAt(*mask, x, y + height);
                // AND 1 with XOR 0 is transparent, AND 0 with XOR 1 is white, and the other two
                // pairs are opaque black.
                out = transparent && !inverted ? 0u : (!transparent && inverted ? 0xFFFFFFFFu : 0xFF000000u);
            }
        }
    }
    // An icon gets its centre as hot spot. A cursor's is limited to the image, because SDL refuses
    // one outside it: 40 in a 32-pixel width becomes 31.
    c->hotX = info->fIcon ? width / 2 : std::min<int>(static_cast<int>(info->xHotspot), width - 1);
    c->hotY = info->fIcon ? height / 2 : std::min<int>(static_cast<int>(info->yHotspot), height - 1);
    return reinterpret_cast<HICON>(openHandle(c));
}

BOOL DestroyIcon(HICON icon) {
    auto c = objectOf<Cursor>(icon);
    if (!c) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // A system cursor reports success but stays open, since systemCursor hands the same handle to
    // later callers.
    return c->shared ? TRUE : CloseHandle(icon);
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous;
    {
        std::lock_guard guard(input().lock);
        previous = input().current;
        if (previous == cursor) return previous;
        input().current = cursor;
    }
    // Outside the lock, because on the display thread applyCursor runs right here and takes the
    // lock itself.
    onDisplay(applyCursor);
    return previous;
}

HCURSOR GetCursor() {
    std::lock_guard guard(input().lock);
    return input().current;
}

BOOL SetCursorPos(int x, int y) {
    const POINT p{x, y};
    setPointerPosition(p);
    std::shared_ptr<Window> under;
    POINT client{};
    {
        std::lock_guard guard(windowLock());
        for (const auto& w : localWindowsLocked()) {
            const RECT c = clientRectOnScreen(*w);
            // Right and bottom edges are exclusive: a client area from 100 to 740 contains x = 739
            // but not 740. The loop runs on after a hit, so the last match in the list wins.
            if (w->visible && !w->minimized && x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
                under = w;
                client = POINT{x - c.left, y - c.top};
            }
        }
    }
    // The captured reference keeps the window object alive until the work runs; `sdl` is tested
    // only then, on the display thread.
    onDisplay([under, client, p] {
        if (under && under->sdl) {
            // Takes client coordinates, while the fallback takes screen coordinates, hence both
            // points are captured.
            SDL_WarpMouseInWindow(under->sdl, client.x, client.y);
        } else {
            SDL_WarpMouseGlobal(p.x, p.y);
        }
    });
    // The window under the pointer shows its cursor at once.
    if (under)
        notify(under->handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(under->handle),
               MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return TRUE;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *point = pointerPosition();
    return TRUE;
}

BOOL ClipCursor(const RECT* rect) {
    {
        std::lock_guard guard(input().lock);
        input().clipped = rect != nullptr;
        if (rect) input().clip = *rect;
    }
    // The display confines the pointer per window: each window gets its share of the rectangle.
    std::vector<std::pair<std::shared_ptr<Window>, SDL_Rect>> confines;
    {
        std::lock_guard guard(windowLock());
        for (const auto& w : localWindowsLocked()) {
            const RECT c = clientRectOnScreen(*w);
            SDL_Rect r{0, 0, 0, 0};
            if (rect) {
                const LONG left = std::max(rect->left, c.left), top = std::max(rect->top, c.top);
                const LONG right = std::min(rect->right, c.right), bottom = std::min(rect->bottom, c.bottom);
                // Relative to the client area: clip (0, 0, 200, 200) over a client area from (100,
                // 50) to (740, 530) gives x 0, y 0, width 100, height 150. Without overlap `r`
                // stays empty.
                if (right > left && bottom > top) r = SDL_Rect{left - c.left, top - c.top, right - left, bottom - top};
            }
            confines.emplace_back(w, r);
        }
    }
    onDisplay([confines] {
        for (const auto& [w, r] : confines) {
            // An empty share passes null, which lifts the confinement. That covers both a null
            // `rect` and a window the rectangle does not touch.
            if (w->sdl) SDL_SetWindowMouseRect(w->sdl, r.w > 0 ? &r : nullptr);
        }
    });
    return TRUE;
}

// Answers the rectangle as it was given to ClipCursor, or the whole screen when none is set.
BOOL GetClipCursor(LPRECT rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard guard(input().lock);
        if (input().clipped) {
            *rect = input().clip;
            return TRUE;
        }
    }
    int w, h;
    screenSize(&w, &h);
    *rect = RECT{0, 0, w, h};
    return TRUE;
}

// The context only remembers its window, and a null window is accepted. Each call opens a new
// handle, so each needs its own ReleaseDC.
HDC GetDC(HWND window) {
    if (window && !IsWindow(window)) return nullptr;
    auto dc = std::make_shared<DeviceContext>();
    dc->window = window;
    return reinterpret_cast<HDC>(openHandle(dc));
}

// The type check comes first, so a handle of another kind is not closed by mistake.
int ReleaseDC(HWND, HDC dc) { return objectOf<DeviceContext>(dc) && CloseHandle(dc) ? 1 : 0; }

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) {
        logLine("only 1-bit and 32-bit bitmaps are supported");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Rows of device-dependent bitmaps are padded to 16 bits.
    const std::size_t stride =
        bitsPerPixel == 1 ? static_cast<std::size_t>((width + 15) / 16) * 2 : static_cast<std::size_t>(width) * 4;
    // For 1-bit bitmaps, a width of 17 needs two 16-bit words, so the stride is 4 bytes.
    auto b = newBitmap(width, height, static_cast<int>(bitsPerPixel), stride);
    if (!b) return nullptr;
    // Reads stride * height bytes, so the caller's rows must carry the same padding.
    if (bits) std::memcpy(b->bits.data(), bits, b->bits.size());
    return reinterpret_cast<HBITMAP>(openHandle(b));
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
    // Cleared before any check, so every failure leaves the caller with a null pointer.
    if (bits) *bits = nullptr;
    if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (section || h.biBitCount != 32 || h.biPlanes != 1 ||
        (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS)) {
        logLine("only 32-bit device-independent bitmaps in memory are supported");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto b =
        newBitmap(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, 32, static_cast<std::size_t>(h.biWidth) * 4);
    if (!b) return nullptr;
    // A negative height means top row first: -32 makes 32 rows stored from the top, and 32 the
    // same number stored from the bottom.
    b->topDown = h.biHeight < 0;
    if (h.biCompression == BI_BITFIELDS) {
        // Version 4 and 5 headers hold all four masks; the basic header is followed by three.
        const BYTE* raw = reinterpret_cast<const BYTE*>(info) + sizeof(BITMAPINFOHEADER);
        const bool extended = h.biSize >= 108;
        std::memcpy(b->masks, raw, (extended ? 4 : 3) * sizeof(DWORD));
        // With no alpha mask every pixel reads as alpha 0, which makes CreateIconIndirect take
        // transparency from its mask bitmap.
        if (!extended) b->masks[3] = 0;
    }
    // The caller draws straight into this storage, so `bits` must never be resized; the pointer
    // lasts as long as the bitmap object.
    if (bits) *bits = b->bits.data();
    return reinterpret_cast<HBITMAP>(openHandle(b));
}

BOOL DeleteObject(HGDIOBJ object) { return objectOf<Bitmap>(object) ? CloseHandle(object) : FALSE; }

BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT) {
    auto* animation = static_cast<ANIMATIONINFO*>(pvParam);
    switch (action) {
        case SPI_GETANIMATION:
        case SPI_SETANIMATION: {
            // A `break` in this switch leads to the common failure exit at the end; each success
            // returns directly.
            if (!animation || animation->cbSize != sizeof(ANIMATIONINFO)) break;
            std::lock_guard guard(input().lock);
            if (action == SPI_GETANIMATION) {
                animation->iMinAnimate = input().minAnimate;
            } else {
                // Only remembered, so that a later SPI_GETANIMATION gives it back.
                input().minAnimate = animation->iMinAnimate;
            }
            return TRUE;
        }
        case SPI_GETSCREENSAVEACTIVE: {
            if (!pvParam) break;
            std::lock_guard guard(input().lock);
            *static_cast<BOOL*>(pvParam) = input().screenSaverActive ? TRUE : FALSE;
            return TRUE;
        }
        case SPI_GETWORKAREA: {
            if (!pvParam) break;
            *static_cast<RECT*>(pvParam) = workArea();
            return TRUE;
        }
        case SPI_SETSCREENSAVEACTIVE: {
            {
                std::lock_guard guard(input().lock);
                input().screenSaverActive = uiParam != 0;
            }
            // The inner block has released the lock by now: applyScreenSaverSetting takes it again
            // and may run at once on this thread.
            onDisplay(applyScreenSaverSetting);
            return TRUE;
        }
        default:
            logLine("system parameter " + std::to_string(action) + " is not supported");
            break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
