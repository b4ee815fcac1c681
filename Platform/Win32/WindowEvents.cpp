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
    // SDL places the pointer in a window by its last motion, which a window moved or resized under
    // a still pointer leaves behind (a manager's drag, a change of mode): the click would land
    // where the pointer was in the window before, or be taken for one outside it and name no
    // window (the active one, then). Where the display can say where the pointer is in the
    // window, that is where the click lands.
    auto w = windowOfSdl(e.windowID);
    if (!w) w = localWindowOf(GetForegroundWindow());
    if (!w) return;
    const POINT origin = clientOrigin(*w);
    POINT at{e.x, e.y};
    const bool asked = pointerInWindow(w->sdl, origin, &at);
    const POINT screen{origin.x + at.x, origin.y + at.y};
    POINT client;
    auto target = mouseTarget(w, screen, &client);
    const POINT last = pointerPosition();
    setPointerPosition(screen);
    // A pointer the display finds elsewhere than it was last seen moved there, as far as the
    // window can tell.
    if (asked && (last.x != screen.x || last.y != screen.y)) {
        pointerEntered(w->handle);
        postInput(target, WM_MOUSEMOVE, mouseKeyFlags(), MAKELPARAM(client.x, client.y));
    }
    postInput(target, message, mouseKeyFlags(), MAKELPARAM(client.x, client.y));
}

void translateWheel(const SDL_MouseWheelEvent& e) {
    auto w = localWindowOf(GetForegroundWindow());
    if (!w) w = windowOfSdl(e.windowID);
    if (!w) return;
    int steps = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
    if (steps == 0) return;
    POINT p = pointerPosition();  // wheel messages carry screen coordinates
    const POINT origin = clientOrigin(*w);
    if (POINT at; pointerInWindow(w->sdl, origin, &at)) {
        p = POINT{origin.x + at.x, origin.y + at.y};
        setPointerPosition(p);
    }
    const WPARAM wParam = MAKEWPARAM(mouseKeyFlags(), static_cast<WORD>(static_cast<short>(steps * WHEEL_DELTA)));
    postInput(w, WM_MOUSEWHEEL, wParam, MAKELPARAM(p.x, p.y));
}

// How long a minimise withdrawn before the display reported it is undone when the report comes:
// a window manager carries out a request within moments, and a report after that is the player's.
constexpr Uint64 k_withdrawnMinimizeMs = 2000;

// How long after the layer placed a window the display's reports of it are taken for the window
// manager carrying the placement out: a manager does so within moments, and a move after that
// is the player's.
constexpr Uint64 k_placementSettleMs = 2000;

// Display thread: the frame the window manager will draw around a window once it has taken the
// window's style. A framed window gets the manager's frame for framed windows (as far as it is
// known: else the one SDL knows, so that nothing is made up for). An unframed one gets none
// where a manager of the full-screen kind honours the style; one of the older kind frames every
// window as it does now.
RECT frameToCome(Window& w, bool framed) {
    if (framed) {
        if (const std::optional<RECT> manager = managerFrame()) return *manager;
        return frameKnownToDisplay(w.sdl);
    }
    return managerCoversDisplay() ? RECT{} : frameAroundNow(w.sdl);
}

// Display thread: asks SDL to put the client area where `askedOfDisplay` says. SDL reports no
// move to a place it already takes the window to be at: the one it saw the window land on while
// it waited a moment for the window manager, or the place it was asked for, where the window
// manager put the client area right there. Such a place is reported here as the display would.
void askDisplay(Window& w) {
    const POINT asked = w.askedOfDisplay;
    SDL_SetWindowPosition(w.sdl, asked.x, asked.y);
    POINT landed;
    SDL_GetWindowPosition(w.sdl, &landed.x, &landed.y);
    if (landed.x == asked.x && landed.y == asked.y) {
        if (!clientOriginOnDisplay(w.sdl, &landed) || landed.x != asked.x || landed.y != asked.y) return;
    }
    if (landed.x == w.shownAt.x && landed.y == w.shownAt.y) return;
    SDL_Event report{};
    report.type = SDL_WINDOWEVENT;
    report.window.windowID = SDL_GetWindowID(w.sdl);
    report.window.event = SDL_WINDOWEVENT_MOVED;
    report.window.data1 = landed.x;
    report.window.data2 = landed.y;
    SDL_PushEvent(&report);
}

// Display thread: places a window's client area at `at` and notes the placement, so that the
// display's reports of it within moments are the manager carrying it out (Window::placedAt).
// SDL puts the frame's corner by the frame it takes the manager to draw, which may not be the
// one the window will get (it knows none in full screen, and never one where the manager says
// nothing of its frames): the difference is made up for.
void placeClientArea(Window& w, POINT at, bool framed) {
    const RECT frame = frameToCome(w, framed), known = frameKnownToDisplay(w.sdl);
    w.askedOfDisplay = POINT{at.x - (frame.left - known.left), at.y - (frame.top - known.top)};
    w.knownAtAsk = known;
    w.shownAt = at;
    w.placedAt = at;
    w.placedUntil = SDL_GetTicks64() + k_placementSettleMs;
    w.placementChecked = false;
    askDisplay(w);
}

// Display thread: the frame the window manager drew around a window of the program's that shows,
// learnt as its frame for framed windows (the layer's own boxes may be framed otherwise). A
// manager that says what it drew says so for the frames it draws, none around a full-screen or
// unframed window; one that says nothing frames every window alike; a maximised window may lose
// part of its frame. A frame other than the one known (asked of the manager before any window
// showed, for a window like no other) is announced to every window, as a change of the frame
// metrics (WM_SETTINGCHANGE with SPI_SETNONCLIENTMETRICS): a window the new frame takes off the
// display may be placed again.
void learnFrameOf(const std::shared_ptr<Window>& w) {
    if (!w->sdl || w->windowClass->atom == 0) return;
    const Uint32 flags = SDL_GetWindowFlags(w->sdl);
    if (!(flags & SDL_WINDOW_SHOWN) || (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))) return;
    const RECT frame = frameAroundNow(w->sdl);
    {
        std::lock_guard guard(windowLock());
        if (!learnManagerFrame(frame)) return;
    }
    for (const auto& each : localWindows())
        postToThread(each->threadId, each->handle, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
}

// Display thread: the display reports the window at (x, y). True when that is the window manager
// carrying out the layer's last placement of it: the window is there, but the place it was put
// stays its place. The first such report off that place asks for it once more, moved back by as
// much as the window landed off it (from a manager that takes a position otherwise than SDL
// thinks: inside its frame's border, say), and by what SDL has learnt of the frame meanwhile
// (which it takes off what it is asked); a manager that moves the window again by a rule of its
// own (to keep it above its panel, say) leaves it there, as it does at every return.
bool carriesOutPlacement(Window& w, int x, int y) {
    if (!w.sdl || w.placedUntil == 0) return false;
    if (SDL_GetTicks64() >= w.placedUntil) {
        w.placedUntil = 0;
        return false;
    }
    if ((x != w.placedAt.x || y != w.placedAt.y) && !w.placementChecked) {
        w.placementChecked = true;
        const RECT known = frameKnownToDisplay(w.sdl);
        w.askedOfDisplay.x += w.placedAt.x - x + known.left - w.knownAtAsk.left;
        w.askedOfDisplay.y += w.placedAt.y - y + known.top - w.knownAtAsk.top;
        w.knownAtAsk = known;
        w.shownAt = POINT{x, y};
        askDisplay(w);
    }
    return true;
}

void translateWindowEvent(const SDL_WindowEvent& e) {
    auto w = windowOfSdl(e.windowID);
    if (!w) return;
    if (e.event == SDL_WINDOWEVENT_MOVED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
        e.event == SDL_WINDOWEVENT_SHOWN || e.event == SDL_WINDOWEVENT_EXPOSED)
        learnFrameOf(w);
    const bool carryingOut = e.event == SDL_WINDOWEVENT_MOVED && carriesOutPlacement(*w, e.data1, e.data2);
    if (e.event == SDL_WINDOWEVENT_MOVED) w->shownAt = POINT{e.data1, e.data2};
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
                    if (!w->maximized) {
                        w->normalRect.right = w->normalRect.left + (w->rect.right - w->rect.left);
                        w->normalRect.bottom = w->normalRect.top + (w->rect.bottom - w->rect.top);
                    }
                    effect = w->minimized ? none : sizeAndPaint;
                }
                break;
            }
            case SDL_WINDOWEVENT_MOVED: {
                const RECT c = clientRectOnScreen(*w);
                const LONG dx = e.data1 - c.left, dy = e.data2 - c.top;
                w->rect = RECT{w->rect.left + dx, w->rect.top + dy, w->rect.right + dx, w->rect.bottom + dy};
                // A move of the player's (or one the layer did not ask for) is the window's new place.
                if (!w->maximized && !w->minimized && !carryingOut) w->normalRect = w->rect;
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

// How long a window manager may take to fit a full-screen window to a display that changed size
// before the layer asks it again.
constexpr Uint64 k_coverCheckMs = 500;

bool g_coverChecksDue = false;  // display thread: a window's coverCheckAt is set

// Display thread: the display's size or usable area changed. Windows covering it cover it as it
// is now; every top-level window hears of the change (WM_DISPLAYCHANGE with the bits per pixel
// and the new size, or WM_SETTINGCHANGE with SPI_SETWORKAREA where only the usable area changed).
void displayChanged(bool resized) {
    const RECT bounds = displayBounds();
    const LPARAM size = MAKELPARAM(bounds.right - bounds.left, bounds.bottom - bounds.top);
    for (const auto& w : localWindows()) {
        bool covers;
        {
            std::lock_guard guard(windowLock());
            covers = w->coversDisplay && !w->destroyed;
        }
        if (covers) {
            w->coverCheckAt = SDL_GetTicks64() + k_coverCheckMs;
            g_coverChecksDue = true;
            postWorkToThread(w->threadId, [w] { coverDisplayOnOwner(w, true); });
        }
        if (resized) postToThread(w->threadId, w->handle, WM_DISPLAYCHANGE, 32, size);
        else postToThread(w->threadId, w->handle, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    }
}

// Display thread: a window covering the display that its window manager did not fit to the
// display as it is now, some moments after the display changed, has its full-screen state asked
// again.
void checkCovering() {
    if (!g_coverChecksDue) return;
    g_coverChecksDue = false;
    const Uint64 now = SDL_GetTicks64();
    for (const auto& w : localWindows()) {
        if (w->coverCheckAt == 0) continue;
        if (now < w->coverCheckAt) {
            g_coverChecksDue = true;
            continue;
        }
        w->coverCheckAt = 0;
        RECT display;
        {
            std::lock_guard guard(windowLock());
            if (!w->coversDisplay || !w->sdl) continue;
            display = w->rect;
        }
        int width = 0, height = 0;
        SDL_GetWindowSize(w->sdl, &width, &height);
        if (width == display.right - display.left && height == display.bottom - display.top) continue;
        {
            std::lock_guard guard(windowLock());
            w->coverAgain = true;
        }
        syncSdlWindow(w);
    }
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
        openDesktop();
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
    if (bool resized = false; desktopChanged(&resized)) displayChanged(resized);
    checkCovering();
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
    w.shownAt = w.askedOfDisplay = POINT{c.left, c.top};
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
    bool visible, minimized, maximized, covers, coverAgain;
    {
        std::lock_guard guard(windowLock());
        coverAgain = w->coverAgain;
        w->coverAgain = false;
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
    if (covers != w->coverShown || (covers && coverAgain)) {
        placeAgain = true;
        w->placedUntil = 0;
        // Leaving full screen, or asking for it again where the display changed size under a
        // window its manager left as it was.
        if ((flags & SDL_WINDOW_FULLSCREEN) && SDL_SetWindowFullscreen(s, 0) != 0)
            logLine(std::string("cannot leave the full-screen state of a display window: ") + SDL_GetError());
        // Where the window manager carries out the full-screen state, it covers the display with
        // the window (given no place or size first: one manager kept its title bar over the
        // picture then). Without one the window covers the display by its own place and size,
        // below: any frame a manager draws around it lies off the display.
        w->coverShown = covers;
        w->coverByState = covers && managerCoversDisplay();
        if (w->coverByState && SDL_SetWindowFullscreen(s, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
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
    if (!minimized && (covers ? !w->coverByState : !maximized)) {
        int cw, ch;
        SDL_GetWindowSize(s, &cw, &ch);
        const int wantW = std::max<int>(c.right - c.left, 1), wantH = std::max<int>(c.bottom - c.top, 1);
        // A resize is placed again too: a window manager may take the window's place otherwise
        // with its new size.
        if (cw != wantW || ch != wantH) {
            SDL_SetWindowSize(s, wantW, wantH);
            placeAgain = true;
        }
        if (placeAgain || w->shownAt.x != c.left || w->shownAt.y != c.top)
            placeClientArea(*w, POINT{c.left, c.top}, framed && !covers);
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

bool injectEvent(SDL_Event event) {
    if (!display().started) return false;
    return SDL_PushEvent(&event) == 1;
}

POINT askedOfDisplayForTest(HWND handle) {
    auto w = localWindowOf(handle);
    POINT asked{};
    if (w) runOnDisplayThread([&] { asked = w->askedOfDisplay; });
    return asked;
}

void endPlacementsForTest() {
    for (const auto& w : localWindows()) w->placedUntil = 0;
}

Uint32 sdlWindowId(HWND handle) {
    Uint32 id = 0;
    auto w = localWindowOf(handle);
    if (w) runOnDisplayThread([&] { id = w->sdl ? SDL_GetWindowID(w->sdl) : 0; });
    return id;
}

}  // namespace win32::window
