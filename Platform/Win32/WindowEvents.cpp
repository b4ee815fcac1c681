// The display: SDL video on the display thread, the SDL windows behind window records, and the
// translation of SDL events into window messages.
#include "Win32/KernelInternal.h"
#include "Win32/WindowInternal.h"
#include "Win32/WindowSurface.h"

#include <algorithm>
#include <atomic>

namespace win32::window {

namespace {

struct DisplayState {
    std::mutex lock;
    std::atomic<bool> started{false};
    std::atomic<bool> available{false};
    std::atomic<DWORD> thread{0};
    bool closePending = false;  // a close request (signal) came before any window existed
};

DisplayState& display() {
    static DisplayState* instance = new DisplayState;
    return *instance;
}

// The window record behind an SDL window id, or null.
std::shared_ptr<Window> windowOfSdl(Uint32 id) {
    SDL_Window* sdl = id ? SDL_GetWindowFromID(id) : nullptr;
    if (!sdl) return nullptr;
    std::lock_guard guard(windowLock());
    for (const auto& w : localWindowsLocked()) {
        if (w->sdl == sdl) return w;
    }
    return nullptr;
}

std::shared_ptr<Window> localWindowOf(HWND handle) {
    if (!handle) return nullptr;
    std::lock_guard guard(windowLock());
    for (const auto& w : localWindowsLocked()) {
        if (w->handle == handle) return w;
    }
    return nullptr;
}

POINT clientOrigin(const Window& w) {
    std::lock_guard guard(windowLock());
    const RECT c = clientRectOnScreen(w);
    return POINT{c.left, c.top};
}

WPARAM mouseKeyFlags() {
    WPARAM flags = 0;
    if (asyncKeyDown(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (asyncKeyDown(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (asyncKeyDown(VK_MBUTTON)) flags |= MK_MBUTTON;
    if (asyncKeyDown(VK_SHIFT)) flags |= MK_SHIFT;
    if (asyncKeyDown(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

// The modal boxes up now; input for any other window is dropped meanwhile.
struct ModalBoxes {
    std::mutex lock;
    std::vector<HWND> up;
    std::vector<HWND> ofOtherThreads;  // boxes of threads other than the display thread
};

ModalBoxes& modalBoxes() {
    static ModalBoxes* instance = new ModalBoxes;
    return *instance;
}

void postInput(const std::shared_ptr<Window>& w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (inputBlocked(w->handle)) return;
    postToThread(w->threadId, w->handle, message, wParam, lParam, true);
}

void deliverClose() {
    auto windows = localWindows();
    DisplayState& d = display();
    if (windows.empty()) {
        d.closePending = true;
        return;
    }
    d.closePending = false;
    postToThread(windows.front()->threadId, windows.front()->handle, WM_CLOSE, 0, 0);
}

void translateKey(const SDL_KeyboardEvent& e) {
    const bool down = e.type == SDL_KEYDOWN;
    setAsyncToggle(VK_CAPITAL, e.keysym.mod & KMOD_CAPS);
    setAsyncToggle(VK_NUMLOCK, e.keysym.mod & KMOD_NUM);
    const KeyMapping key = mapScancode(e.keysym.scancode, e.keysym.mod & KMOD_NUM);
    if (!key.virtualKey) return;
    const BYTE sided = sidedKeyOf(key);
    const bool wasDown = asyncKeyDown(sided);
    const bool altBefore = asyncKeyDown(VK_MENU);
    setAsyncKey(sided, down);
    // Alt held (without Control) makes a system key; the Alt key counts as held while it goes up.
    const bool alt = (down ? asyncKeyDown(VK_MENU) : altBefore) && !asyncKeyDown(VK_CONTROL);
    const bool system = alt || key.virtualKey == VK_F10;
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    DWORD lParam =
        1u | (static_cast<DWORD>(key.scanCode) << 16) | (key.extended ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u);
    if (!down || e.repeat || wasDown) lParam |= 1u << 30;
    if (!down) lParam |= 1u << 31;
    auto w = windowOfSdl(e.windowID);
    if (!w) w = localWindowOf(GetForegroundWindow());
    if (w) postInput(w, message, key.virtualKey, static_cast<LPARAM>(lParam));
}

// The window that gets a mouse message at a screen point, and the point in its client area.
std::shared_ptr<Window> mouseTarget(const std::shared_ptr<Window>& under, POINT screen, POINT* client) {
    auto target = localWindowOf(GetCapture());
    if (!target) target = under;
    const POINT origin = clientOrigin(*target);
    *client = POINT{screen.x - origin.x, screen.y - origin.y};
    return target;
}

void translateMotion(const SDL_MouseMotionEvent& e) {
    auto w = windowOfSdl(e.windowID);
    if (!w) return;
    const POINT origin = clientOrigin(*w);
    const POINT screen{origin.x + e.x, origin.y + e.y};
    setPointerPosition(screen);
    pointerEntered(w->handle);
    POINT client;
    auto target = mouseTarget(w, screen, &client);
    postInput(target, WM_MOUSEMOVE, mouseKeyFlags(), MAKELPARAM(client.x, client.y));
}

void translateButton(const SDL_MouseButtonEvent& e) {
    BYTE key;
    UINT message;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    switch (e.button) {
        case SDL_BUTTON_LEFT:
            key = VK_LBUTTON;
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT:
            key = VK_RBUTTON;
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case SDL_BUTTON_MIDDLE:
            key = VK_MBUTTON;
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        default:
            return;
    }
    setAsyncKey(key, down);
    auto w = windowOfSdl(e.windowID);
    if (!w) return;
    const POINT origin = clientOrigin(*w);
    const POINT screen{origin.x + e.x, origin.y + e.y};
    setPointerPosition(screen);
    POINT client;
    auto target = mouseTarget(w, screen, &client);
    postInput(target, message, mouseKeyFlags(), MAKELPARAM(client.x, client.y));
}

void translateWheel(const SDL_MouseWheelEvent& e) {
    auto w = localWindowOf(GetForegroundWindow());
    if (!w) w = windowOfSdl(e.windowID);
    if (!w) return;
    int steps = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
    if (steps == 0) return;
    const POINT p = pointerPosition();  // wheel messages carry screen coordinates
    const WPARAM wParam = MAKEWPARAM(mouseKeyFlags(), static_cast<WORD>(static_cast<short>(steps * WHEEL_DELTA)));
    postInput(w, WM_MOUSEWHEEL, wParam, MAKELPARAM(p.x, p.y));
}

// How long a minimise withdrawn before the display reported it is undone when the report comes:
// a window manager carries out a request within moments, and a report after that is the player's.
constexpr Uint64 k_withdrawnMinimizeMs = 2000;

// How long after the layer placed a window the display's report of it a frame off is taken for
// the frame put where the client area should be: a window manager carries a placement out within
// moments, and a move after that is the player's.
constexpr Uint64 k_placementSettleMs = 2000;

std::atomic<int> g_testFrameLeft{0};
std::atomic<int> g_testFrameTop{0};

// The window manager's frame left of and above a display window's client area, as the display
// knows it now (0, 0 without a frame or a window manager).
POINT windowManagerFrame(SDL_Window* s) {
    const POINT test{g_testFrameLeft.load(), g_testFrameTop.load()};
    if (test.x != 0 || test.y != 0) return test;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(s, &top, &left, &bottom, &right) != 0) return POINT{0, 0};
    return POINT{left, top};
}

// Display thread: the window is reported at (x, y) exactly the window manager's frame below and
// right of where the layer just placed it. The display moved the frame's corner to the place
// meant for the client area, not knowing the frame yet (it has none in full screen): the place is
// asked again, once, now that the frame is known, and the report is not the window's new place.
bool placedOneFrameOff(Window& w, int x, int y) {
    if (!w.sdl || w.placedUntil == 0) return false;
    if (SDL_GetTicks64() >= w.placedUntil) {
        w.placedUntil = 0;
        return false;
    }
    const POINT frame = windowManagerFrame(w.sdl);
    if ((frame.x == 0 && frame.y == 0) || x != w.placedAt.x + frame.x || y != w.placedAt.y + frame.y) return false;
    w.placedUntil = 0;
    SDL_SetWindowPosition(w.sdl, w.placedAt.x, w.placedAt.y);
    return true;
}

void translateWindowEvent(const SDL_WindowEvent& e) {
    auto w = windowOfSdl(e.windowID);
    if (!w) return;
    if (e.event == SDL_WINDOWEVENT_MOVED && placedOneFrameOff(*w, e.data1, e.data2)) return;
    if (e.event == SDL_WINDOWEVENT_MINIMIZED || e.event == SDL_WINDOWEVENT_RESTORED) {
        // The minimise the layer asked for and then withdrew (shown again at once, say) came only
        // now: the window is restored instead of staying minimised for good.
        const bool withdrawn = e.event == SDL_WINDOWEVENT_MINIMIZED && w->minimizeWithdrawnAt != 0 &&
                               SDL_GetTicks64() + 1 - w->minimizeWithdrawnAt < k_withdrawnMinimizeMs;
        w->minimizeUnseen = false;
        w->minimizeWithdrawnAt = 0;
        if (withdrawn && !IsIconic(w->handle)) {
            if (w->sdl) SDL_RestoreWindow(w->sdl);
            return;
        }
    }
    enum { none, size, sizeAndPaint, paint } effect = none;
    {
        std::lock_guard guard(windowLock());
        switch (e.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
                if (!w->minimized) {
                    w->minimized = true;
                    effect = size;
                }
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                if (!w->maximized || w->minimized) {
                    if (!w->maximized) w->normalRect = w->rect;
                    w->maximized = true;
                    w->minimized = false;
                    effect = sizeAndPaint;
                }
                break;
            case SDL_WINDOWEVENT_RESTORED:
                if (w->minimized || w->maximized) {
                    if (w->maximized && !w->minimized) w->rect = w->normalRect;
                    w->minimized = w->maximized = false;
                    effect = sizeAndPaint;
                }
                break;
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                const RECT c = clientRectOnScreen(*w);
                if (c.right - c.left != e.data1 || c.bottom - c.top != e.data2) {
                    w->rect.right += e.data1 - (c.right - c.left);
                    w->rect.bottom += e.data2 - (c.bottom - c.top);
                    if (!w->maximized) w->normalRect = w->rect;
                    effect = w->minimized ? none : sizeAndPaint;
                }
                break;
            }
            case SDL_WINDOWEVENT_MOVED: {
                const RECT c = clientRectOnScreen(*w);
                const LONG dx = e.data1 - c.left, dy = e.data2 - c.top;
                w->rect = RECT{w->rect.left + dx, w->rect.top + dy, w->rect.right + dx, w->rect.bottom + dy};
                if (!w->maximized && !w->minimized) w->normalRect = w->rect;
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED:
                effect = paint;
                break;
        }
    }
    switch (e.event) {
        case SDL_WINDOWEVENT_CLOSE:
            postToThread(w->threadId, w->handle, WM_CLOSE, 0, 0);
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (IsWindowVisible(w->handle)) activateWindow(w->handle);
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (GetForegroundWindow() == w->handle) activateWindow(nullptr);
            return;
        case SDL_WINDOWEVENT_ENTER:
            pointerEntered(w->handle);
            return;
        case SDL_WINDOWEVENT_LEAVE:
            pointerLeft(w->handle);
            return;
    }
    if (e.event == SDL_WINDOWEVENT_EXPOSED) showPictureAgain(*w);
    if (effect == size || effect == sizeAndPaint) sendSize(w);
    if (effect == paint || effect == sizeAndPaint) InvalidateRect(w->handle, nullptr, TRUE);
}

void translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            deliverClose();
            break;
        case SDL_WINDOWEVENT:
            translateWindowEvent(e.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            translateKey(e.key);
            break;
        case SDL_MOUSEMOTION:
            translateMotion(e.motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            translateButton(e.button);
            break;
        case SDL_MOUSEWHEEL:
            translateWheel(e.wheel);
            break;
    }
}

}  // namespace

void modalBoxShown(HWND box) {
    const bool otherThread = !onDisplayThread();
    {
        std::lock_guard guard(modalBoxes().lock);
        modalBoxes().up.push_back(box);
        if (otherThread) modalBoxes().ofOtherThreads.push_back(box);
    }
    if (otherThread) setWaitServicePolling(true);
}

void modalBoxGone(HWND box) {
    bool otherThread;
    {
        std::lock_guard guard(modalBoxes().lock);
        auto& up = modalBoxes().up;
        up.erase(std::remove(up.begin(), up.end(), box), up.end());
        auto& others = modalBoxes().ofOtherThreads;
        otherThread = std::find(others.begin(), others.end(), box) != others.end();
        others.erase(std::remove(others.begin(), others.end(), box), others.end());
    }
    if (otherThread) setWaitServicePolling(false);
}

bool inputBlocked(HWND window) {
    std::lock_guard guard(modalBoxes().lock);
    const auto& up = modalBoxes().up;
    return !up.empty() && std::find(up.begin(), up.end(), window) == up.end();
}

namespace {

bool isModalBox(HWND window) {
    std::lock_guard guard(modalBoxes().lock);
    const auto& up = modalBoxes().up;
    return std::find(up.begin(), up.end(), window) != up.end();
}

// Translates an event meant for a modal box; false (untouched) for any other. Only what calls
// no window procedure on this thread: keys, the pointer, closing and exposure.
bool translateBoxEvent(const SDL_Event& e) {
    Uint32 id = 0;
    const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
    if (key) {
        id = e.key.windowID;
    } else if (e.type == SDL_MOUSEMOTION) {
        id = e.motion.windowID;
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
        id = e.button.windowID;
    } else if (e.type == SDL_WINDOWEVENT) {
        id = e.window.windowID;
    } else {
        return false;
    }
    auto w = windowOfSdl(id);
    if (!w && key) w = localWindowOf(GetForegroundWindow());
    if (!w || !isModalBox(w->handle)) return false;
    if (e.type != SDL_WINDOWEVENT) {
        translate(e);
    } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        postToThread(w->threadId, w->handle, WM_CLOSE, 0, 0);
    } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        InvalidateRect(w->handle, nullptr, TRUE);
    }
    return true;
}

thread_local bool t_pumping = false;  // inside pumpDisplay: its translation may be what waits

// The display thread's service in its waits: the display work other threads handed it, and the
// input of their boxes. Every other event stays queued for the next PeekMessage.
void serveWhileWaiting() {
    runDisplayWorkSentHere();
    {
        std::lock_guard guard(modalBoxes().lock);
        if (modalBoxes().ofOtherThreads.empty()) return;
    }
    if (t_pumping) return;
    SDL_PumpEvents();
    std::vector<SDL_Event> others;
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (!translateBoxEvent(e)) others.push_back(e);
    }
    if (!others.empty())
        SDL_PeepEvents(others.data(), static_cast<int>(others.size()), SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

}  // namespace

bool ensureDisplay() {
    DisplayState& d = display();
    std::lock_guard guard(d.lock);
    if (d.started) return d.available;
    // One close request per window close. Signals become close requests through the layer's own
    // signal handling, which knows the actions the console control handlers keep aside: SDL's
    // would skip a signal whose action a handler holds at this moment and never come back.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    signalsBecomeCloseRequests();
    // Pictures are drawn in memory and copied to the window surface as they are. Left to itself
    // SDL would put that surface behind a GL texture, which on a machine without a graphics card
    // means a software GL with threads of its own, costing more than the picture did to draw.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) logLine(std::string("no event subsystem: ") + SDL_GetError());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        d.available = true;
        SDL_StopTextInput();  // characters come from the key messages
    } else {
        logLine(std::string("no display, windows will show nothing: ") + SDL_GetError());
    }
    d.thread = currentThreadId();
    d.started = true;
    setWaitService(&serveWhileWaiting);
    ensureQueue();
    if (d.available) applyScreenSaverSetting();
    return d.available;
}

bool displayAvailable() { return display().available; }
DWORD displayThreadId() { return display().thread; }
bool onDisplayThread() { return display().started && display().thread == currentThreadId(); }

bool runOnDisplayThread(const std::function<void()>& work) {
    if (!display().started || onDisplayThread()) {
        work();
        return true;
    }
    return runDisplayWork(display().thread, work);
}

void pumpDisplay() {
    if (!onDisplayThread()) return;
    struct Pumping {
        bool before = t_pumping;
        Pumping() { t_pumping = true; }
        ~Pumping() { t_pumping = before; }
    } pumping;
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) translate(e);
    if (takeSignalledClose() || display().closePending) deliverClose();
    releaseRetiredCursors();
}

void createSdlWindow(Window& w) {
    if (!displayAvailable()) return;
    std::string title;
    RECT c;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    {
        std::lock_guard guard(windowLock());
        title = w.title;
        c = clientRectOnScreen(w);
        if (w.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        if ((w.style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
        if (w.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    }
    w.sdl = SDL_CreateWindow(title.c_str(), c.left, c.top, std::max<int>(c.right - c.left, 1),
                             std::max<int>(c.bottom - c.top, 1), flags);
    if (!w.sdl) logLine(std::string("cannot create a display window: ") + SDL_GetError());
}

void destroySdlWindow(Window& w) {
    if (w.sdl) SDL_DestroyWindow(w.sdl);
    w.sdl = nullptr;
}

void syncSdlWindow(const std::shared_ptr<Window>& w) {
    if (!displayAvailable()) return;
    if (!onDisplayThread()) {
        postDisplayWork(display().thread, [w] { syncSdlWindow(w); });
        return;
    }
    if (!w->sdl) return;
    std::string title;
    RECT c;
    DWORD style, exStyle;
    bool visible, minimized, maximized, covers;
    {
        std::lock_guard guard(windowLock());
        title = w->title;
        c = clientRectOnScreen(*w);
        style = w->style;
        exStyle = w->exStyle;
        visible = w->visible;
        minimized = w->minimized;
        maximized = w->maximized;
        covers = w->coversDisplay;
    }
    SDL_Window* s = w->sdl;
    if (title != SDL_GetWindowTitle(s)) SDL_SetWindowTitle(s, title.c_str());
    Uint32 flags = SDL_GetWindowFlags(s);
    const bool framed = (style & WS_CAPTION) == WS_CAPTION;
    // Leaving full screen, taking a frame or being shown, a window is put in its place again:
    // the display may still think it where it was, or not know the frame it gets.
    bool placeAgain = !(flags & SDL_WINDOW_SHOWN) || framed != !(flags & SDL_WINDOW_BORDERLESS);
    if (covers != ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP)) {
        placeAgain = true;
        if (covers) {
            // Placed over the display first: without a window manager to carry out the
            // full-screen state, the window covers the display by its own size and position.
            SDL_SetWindowPosition(s, c.left, c.top);
            SDL_SetWindowSize(s, std::max<int>(c.right - c.left, 1), std::max<int>(c.bottom - c.top, 1));
        }
        if (SDL_SetWindowFullscreen(s, covers ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            logLine(std::string("cannot change the full-screen state of a display window: ") + SDL_GetError());
        flags = SDL_GetWindowFlags(s);
    }
    // The frame follows the style once the window no longer covers the display.
    SDL_SetWindowBordered(s, framed ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(s, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(s, (exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
    if (!visible) {
        if (flags & SDL_WINDOW_SHOWN) SDL_HideWindow(s);
        return;
    }
    if (!minimized && !maximized && !covers) {
        int x, y, cw, ch;
        SDL_GetWindowPosition(s, &x, &y);
        SDL_GetWindowSize(s, &cw, &ch);
        const int wantW = std::max<int>(c.right - c.left, 1), wantH = std::max<int>(c.bottom - c.top, 1);
        if (cw != wantW || ch != wantH) SDL_SetWindowSize(s, wantW, wantH);
        if (placeAgain || x != c.left || y != c.top) {
            SDL_SetWindowPosition(s, c.left, c.top);
            w->placedAt = POINT{c.left, c.top};
            w->placedUntil = SDL_GetTicks64() + k_placementSettleMs;
        }
    }
    if (!(flags & SDL_WINDOW_SHOWN)) SDL_ShowWindow(s);
    if (minimized) {
        if (!(flags & SDL_WINDOW_MINIMIZED)) {
            SDL_MinimizeWindow(s);
            w->minimizeUnseen = true;
            w->minimizeWithdrawnAt = 0;
        }
        return;
    }
    if (w->minimizeUnseen && !w->minimizeWithdrawnAt) w->minimizeWithdrawnAt = SDL_GetTicks64() + 1;
    if (maximized) {
        if (!(flags & SDL_WINDOW_MAXIMIZED)) SDL_MaximizeWindow(s);
    } else if (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) {
        SDL_RestoreWindow(s);
    }
}

namespace {

std::atomic<int> g_testDisplayWidth{0};
std::atomic<int> g_testDisplayHeight{0};

}  // namespace

void screenSize(int* width, int* height) {
    if (const int testWidth = g_testDisplayWidth.load(); testWidth > 0) {
        *width = testWidth;
        *height = g_testDisplayHeight.load();
        return;
    }
    SDL_DisplayMode mode;
    if (displayAvailable() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        *width = mode.w;
        *height = mode.h;
    } else {
        *width = 1024;
        *height = 768;
    }
}

RECT workArea() {
    int width, height;
    screenSize(&width, &height);
    RECT area{0, 0, width, height};
    if (g_testDisplayWidth.load() > 0 || !displayAvailable()) return area;
    runOnDisplayThread([&] {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
            area = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    });
    return area;
}

bool injectEvent(SDL_Event event) {
    if (!display().started) return false;
    return SDL_PushEvent(&event) == 1;
}

void setWindowManagerFrameForTest(int left, int top) {
    g_testFrameLeft = left;
    g_testFrameTop = top;
}

Uint32 sdlWindowId(HWND handle) {
    Uint32 id = 0;
    auto w = localWindowOf(handle);
    if (w) runOnDisplayThread([&] { id = w->sdl ? SDL_GetWindowID(w->sdl) : 0; });
    return id;
}

}  // namespace win32::window

void win32::setDisplaySizeForTest(int width, int height) {
    window::g_testDisplayWidth = width;
    window::g_testDisplayHeight = height;
}
