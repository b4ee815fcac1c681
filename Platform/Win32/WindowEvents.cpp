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
    w->pointerStale = false;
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
    // SDL gives a press the pointer's place at its last motion in the window. A window moved or
    // resized under a still pointer since (a manager's drag, a change of mode) leaves that place
    // behind, and SDL may name no window at all: the press would land where the pointer was in
    // the window before. Then, and only then, the display is asked where the pointer is now; a
    // press SDL places in a window that has not moved since keeps its own place, wherever the
    // pointer went after it.
    auto w = windowOfSdl(e.windowID);
    const bool named = w != nullptr;
    if (!w) w = localWindowOf(GetForegroundWindow());
    if (!w) return;
    const POINT origin = clientOrigin(*w);
    POINT at{e.x, e.y};
    const bool asked = (!named || w->pointerStale) && pointerInWindow(w->sdl, origin, &at);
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

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Display thread: the display shows the window elsewhere, at another size or in another state
// than at the last look. Where it shows a window that does not cover the display is the window's
// place, whoever moved it there (the player, the window manager, a placement of the layer's that
// it carried out): the layer never moves a window by a reckoning of its own, and a return from full
// screen asks for the place the record holds. What the display shows of a window on its way (still
// full screen, or not yet covering the display) changes nothing.
void report(const std::shared_ptr<Window>& w, const DisplayShown& now) {
    if (now.hidden) return;
    bool resized = false;
    {
        std::lock_guard guard(windowLock());
        if (w->destroyed || w->minimized) return;
        RECT rect;
        if (w->coversDisplay) {
            // Covering once the display shows it over all of the display (in the manager's state
            // where asked: a state the window named itself before it showed says nothing yet).
            const bool covering =
                (w->asked.cover == Cover::byPlace || now.fullScreen) && sameRect(now.client, displayBounds());
            if (!covering && !w->coverSeen) return;
            w->coverSeen = true;
            if (w->asked.cover == Cover::byState && !now.fullScreen) return;
            // The display (or its window manager) gave the covering window this size.
            rect = now.client;
        } else {
            if (now.fullScreen) return;
            const RECT f = frameOf(w->style, w->exStyle);
            rect = RECT{now.client.left - f.left, now.client.top - f.top, now.client.right + f.right,
                        now.client.bottom + f.bottom};
        }
        const RECT before = clientRectOnScreen(*w);
        w->rect = rect;
        if (!w->coversDisplay && !w->maximized && !now.maximized) w->normalRect = rect;
        const RECT after = clientRectOnScreen(*w);
        resized = after.right - after.left != before.right - before.left ||
                  after.bottom - after.top != before.bottom - before.top;
    }
    if (resized) {
        sendSize(w);
        InvalidateRect(w->handle, nullptr, TRUE);
    }
}

// Display thread: looks at what the display shows of a window now (never at what an event said
// it showed when it was sent: such a report may come after the window moved on).
void lookAt(const std::shared_ptr<Window>& w) {
    w->lookDue = false;
    DisplayShown now;
    if (!w->sdl || !displayWindows().look(w->sdl, &now)) return;
    const DisplayShown before = w->seen;
    w->seen = now;
    if (sameRect(now.client, before.client) && now.fullScreen == before.fullScreen &&
        now.maximized == before.maximized && now.hidden == before.hidden)
        return;
    if (!sameRect(now.client, before.client)) w->pointerStale = true;
    report(w, now);
}

void translateWindowEvent(const SDL_WindowEvent& e) {
    auto w = windowOfSdl(e.windowID);
    if (!w) return;
    if (e.event == SDL_WINDOWEVENT_MOVED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
        e.event == SDL_WINDOWEVENT_SHOWN || e.event == SDL_WINDOWEVENT_EXPOSED)
        learnFrameOf(w);
    // Where the window is and how large is looked at once the events in hand are taken (see lookAt).
    // SDL's window has a new surface, blank: the picture shown before is gone with the old one.
    if (e.event == SDL_WINDOWEVENT_SIZE_CHANGED) w->pictureHeld = false;
    if (e.event == SDL_WINDOWEVENT_MOVED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
        e.event == SDL_WINDOWEVENT_RESIZED || e.event == SDL_WINDOWEVENT_SHOWN ||
        e.event == SDL_WINDOWEVENT_MAXIMIZED || e.event == SDL_WINDOWEVENT_RESTORED)
        w->lookDue = true;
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
        DisplayShown now;
        if (displayWindows().look(w->sdl, &now) && sameRect(now.client, display)) continue;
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
    // A click that gives the window the focus is a click too, as a window of the program's takes
    // it elsewhere: SDL would drop a press that comes within moments of the focus, which a window
    // manager that focuses on a click gives just before it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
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
    // What the record asks of the display first, then what the display shows: a report taken
    // before a placement the engine made in the same turn would undo it in the record.
    syncDueWindows();
    const bool reported = windowsReported();
    for (const auto& w : localWindows()) {
        // A manager may frame a window anew where it stands (with a handle for a window it takes
        // for a resizable one, and without it again a moment later): SDL reports no such change.
        if (reported) learnFrameOf(w);
        if (reported || w->lookDue) lookAt(w);
    }
    checkCovering();
    if (takeSignalledClose() || display().closePending) deliverClose();
    releaseRetiredCursors();
}

void createSdlWindow(Window& w) {
    if (!displayAvailable()) return;
    std::string title;
    RECT c;
    // Framed or not as its first showing decides (see syncWindow): a window a manager first showed
    // without a frame may never get one from it (one that covers the display needs none until it
    // leaves it, and then gets one).
    Uint32 flags = SDL_WINDOW_HIDDEN;
    {
        std::lock_guard guard(windowLock());
        title = w.title;
        c = clientRectOnScreen(w);
        if (w.style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
        if (w.exStyle & WS_EX_TOPMOST) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    }
    w.sdl = SDL_CreateWindow(title.c_str(), c.left, c.top, std::max<int>(c.right - c.left, 1),
                             std::max<int>(c.bottom - c.top, 1), flags);
    if (!w.sdl) {
        logLine(std::string("cannot create a display window: ") + SDL_GetError());
        return;
    }
    displayWindows().prepare(w.sdl);
    w.asked = DisplayAsked{};
    w.seen = DisplayShown{c, false, false, true};
}

void destroySdlWindow(Window& w) {
    if (w.sdl) SDL_DestroyWindow(w.sdl);
    w.sdl = nullptr;
}

namespace {

// Display thread: asks the display for what the record holds of a window now, as far as it
// differs from what was asked before.
void syncWindow(const std::shared_ptr<Window>& w) {
    if (!w->sdl) return;
    std::string title;
    RECT c;
    DWORD style, exStyle;
    bool visible, minimized, maximized, covers, coverAgain;
    {
        std::lock_guard guard(windowLock());
        if (w->destroyed) return;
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
    DisplayWindows& display = displayWindows();
    if (title != SDL_GetWindowTitle(s)) SDL_SetWindowTitle(s, title.c_str());
    // Before the states the window names itself (SDL writes its own over them while it is hidden).
    SDL_SetWindowAlwaysOnTop(s, (exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
    const Uint32 flags = SDL_GetWindowFlags(s);
    if (!visible) {
        if (flags & SDL_WINDOW_SHOWN) SDL_HideWindow(s);
        // A window manager forgets what it knew of a window it no longer shows: it is all asked again.
        w->asked = DisplayAsked{};
        return;
    }
    const bool framed = (style & WS_CAPTION) == WS_CAPTION;
    const Cover cover = !covers ? Cover::none : managerCoversDisplay() ? Cover::byState : Cover::byPlace;
    bool placeAgain = !w->asked.shown;
    // Full screen by the manager's state where it carries that out (the window given no place or
    // size of its own meanwhile: one manager kept its title bar over the picture then); without
    // one, the window covers the display by its own place and size, any frame a manager draws
    // around it off the display. A window that leaves full screen is placed where the record has
    // it, in the same turn.
    // Out of the state first where it was asked (the window leaves full screen), where a manager
    // might have kept it for a window shown anew, and for a display that changed size under a
    // window covering it (asked again at once).
    if (cover != w->asked.cover || !w->asked.shown || (cover != Cover::none && coverAgain)) {
        const bool leave = cover == Cover::byState ? coverAgain : w->asked.cover == Cover::byState || !w->asked.shown;
        if (leave) display.askFullScreen(s, false);
        if (cover == Cover::byState) display.askFullScreen(s, true);
        if (cover != w->asked.cover || coverAgain) w->coverSeen = false;
        w->asked.cover = cover;
        placeAgain = true;
    }
    // The frame follows the style while the window does not cover the display.
    if (cover == Cover::none && (framed != w->asked.framed || !w->asked.shown)) {
        display.setFramed(s, framed);
        w->asked.framed = framed;
        placeAgain = true;
    }
    if (!minimized && cover != Cover::byState && !(cover == Cover::none && maximized)) {
        const RECT target = cover == Cover::byPlace ? displayBounds() : c;
        if (placeAgain || !w->asked.placed || !sameRect(target, w->asked.client) || !sameRect(target, w->seen.client)) {
            display.place(s, target, cover == Cover::byPlace || !(style & WS_THICKFRAME));
            w->asked.placed = true;
            w->asked.client = target;
        }
    }
    if (!(flags & SDL_WINDOW_SHOWN)) {
        SDL_ShowWindow(s);
        w->pointerStale = true;
    }
    w->asked.shown = true;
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

}  // namespace

void syncSdlWindow(const std::shared_ptr<Window>& w) {
    if (!displayAvailable()) return;
    w->syncDue = true;
    if (!onDisplayThread()) postDisplayWork(display().thread, [] { syncDueWindows(); });
}

void syncDueWindows() {
    for (const auto& w : localWindows()) {
        if (w->syncDue.exchange(false)) syncWindow(w);
    }
}

bool injectEvent(SDL_Event event) {
    if (!display().started) return false;
    return SDL_PushEvent(&event) == 1;
}

Uint32 sdlWindowId(HWND handle) {
    Uint32 id = 0;
    auto w = localWindowOf(handle);
    if (w) runOnDisplayThread([&] { id = w->sdl ? SDL_GetWindowID(w->sdl) : 0; });
    return id;
}

}  // namespace win32::window
