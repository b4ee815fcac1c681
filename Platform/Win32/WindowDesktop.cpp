// The desktop beyond what SDL tells: on an X display the layer keeps a connection of its own
// (used on the display thread only) to learn whether a window manager carries out the full-screen
// state, the frame the manager draws around framed windows, and the display's size and usable
// area as they are now (SDL keeps the size the display had when it started), with the reports of
// their changes; and it asks the window manager itself for its windows' places, sizes, frames and
// full-screen state, reading back what the display shows of them (XDisplayWindows). Without an X
// display (another video driver, the tests' offscreen one) it knows nothing of its own and SDL's
// calls and answers stand; tests may stand in a window manager, a display of windows and a change
// of the display instead.
#include "Win32/WindowInternal.h"
#include "Win32/WindowSurface.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

// Last: the X headers define macros (None, Status, Bool...) nothing above may see.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace win32::window {

namespace {

// How long the display's window manager may take to answer a request for the frame it would
// draw; one that answers at all does so at once.
constexpr Uint64 k_frameRequestMs = 100;

struct XDesktop {
    ::Display* x = nullptr;  // display thread only
    ::Window root = 0;
    Atom supported = 0, supportingCheck = 0, wmState = 0, fullScreenState = 0, maximizedVert = 0, maximizedHorz = 0,
         hiddenState = 0, frameExtents = 0, workArea = 0, currentDesktop = 0, requestFrameExtents = 0, motifHints = 0;
    int randrEvents = -1;  // the RandR extension's first event number; -1 without it
    bool dirty = false;  // a report came that the display or its usable area may have changed
    bool windowsReported = false;  // a report came of one of the program's windows
};

XDesktop& xDesktop() {
    static XDesktop* instance = new XDesktop;
    return *instance;
}

// What other threads read: the display's bounds and usable area as last read.
struct DesktopState {
    std::mutex lock;
    bool known = false;
    RECT bounds{};
    RECT usable{};
    RECT seenBounds{};  // the bounds and usable area of the last change report
    RECT seenUsable{};
};

DesktopState& desktopState() {
    static DesktopState* instance = new DesktopState;
    return *instance;
}

// The frame the window manager draws around framed windows (left, top, right, bottom), once
// learnt. Taken after windowLock() where both are held.
std::mutex g_frameLock;
std::optional<RECT> g_learntFrame;

// A stand-in window manager (tests).
std::mutex g_testLock;
std::optional<TestWindowManager> g_testManager;
std::optional<POINT> g_testPointer;
std::atomic<bool> g_testDisplayChange{false};
std::atomic<bool> g_testWindowsReported{false};
std::atomic<int> g_testDisplayWidth{0};
std::atomic<int> g_testDisplayHeight{0};

std::optional<TestWindowManager> testManager() {
    std::lock_guard guard(g_testLock);
    return g_testManager;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool emptyFrame(const RECT& f) { return f.left == 0 && f.top == 0 && f.right == 0 && f.bottom == 0; }

// A frame as _NET_FRAME_EXTENTS gives it (left, right, top, bottom).
RECT frameOfExtents(const std::vector<long>& extents) {
    return RECT{static_cast<LONG>(extents[0]), static_cast<LONG>(extents[2]), static_cast<LONG>(extents[1]),
                static_cast<LONG>(extents[3])};
}

// X errors. Those of the layer's own connection (a window gone between two of its requests, say)
// are noted for the request that looks for them. Those of any other connection (SDL's) come of
// requests the program made of a display that changed meanwhile (a window manager that destroyed
// a frame window SDL asked about, a window not viewable any more): logged, and the program goes
// on, where Xlib's own handler would end it with its threads still running.
std::atomic<bool> g_xError{false};

void writeLine(const char* text) {
    std::size_t length = 0;
    while (text[length]) ++length;
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, text, length);
}

int onXError(::Display* display, XErrorEvent* error) {
    if (display == xDesktop().x) {
        g_xError = true;
        return 0;
    }
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    char line[320];
    std::snprintf(line, sizeof line,
                  "win32 window: X error %s (request %u.%u, resource 0x%lx) on the display; the program goes on\n",
                  text, static_cast<unsigned>(error->request_code), static_cast<unsigned>(error->minor_code),
                  static_cast<unsigned long>(error->resourceid));
    writeLine(line);
    return 0;
}

// The connection to the display is lost (the X server ended, say): nothing of the program's can be
// shown any more. The program ends at once with a line saying so, as Xlib would after this
// handler, but without running the destructors of objects its other threads still use.
int onXIOError(::Display*) {
    writeLine("win32 window: the connection to the X display is lost; the program ends\n");
    ::_exit(1);
}

// Reads a property of 32-bit items; false when the window has none of that type.
bool readLongs(::Window window, Atom property, Atom type, std::vector<long>* values) {
    XDesktop& d = xDesktop();
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    values->clear();
    const int result =
        XGetWindowProperty(d.x, window, property, 0, 4096, False, type, &actualType, &format, &count, &after, &data);
    if (result == Success && data && actualType == type && format == 32) {
        const long* items = reinterpret_cast<const long*>(data);
        values->assign(items, items + count);
    }
    if (data) XFree(data);
    return !values->empty();
}

// The bounds of the display SDL numbers first: the primary output's, else the first output
// shown; the whole screen without RandR.
RECT readBounds() {
    XDesktop& d = xDesktop();
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XGetGeometry(d.x, d.root, &root, &x, &y, &width, &height, &border, &depth);
    RECT bounds{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    if (d.randrEvents < 0) return bounds;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d.x, d.root);
    if (!resources) return bounds;
    const RROutput primary = XRRGetOutputPrimary(d.x, d.root);
    std::optional<RECT> found;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        for (int i = 0; i < resources->noutput && !found; ++i) {
            if (pass == 0 && resources->outputs[i] != primary) continue;
            XRROutputInfo* output = XRRGetOutputInfo(d.x, resources, resources->outputs[i]);
            if (!output) continue;
            if (output->connection == RR_Connected && output->crtc) {
                if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(d.x, resources, output->crtc)) {
                    if (crtc->width > 0 && crtc->height > 0)
                        found = RECT{crtc->x, crtc->y, crtc->x + static_cast<LONG>(crtc->width),
                                     crtc->y + static_cast<LONG>(crtc->height)};
                    XRRFreeCrtcInfo(crtc);
                }
            }
            XRRFreeOutputInfo(output);
        }
    }
    XRRFreeScreenResources(resources);
    return found.value_or(bounds);
}

// The part of the bounds the window manager leaves to windows (its panels aside).
RECT readUsable(const RECT& bounds) {
    XDesktop& d = xDesktop();
    std::vector<long> area, current;
    if (!readLongs(d.root, d.workArea, XA_CARDINAL, &area) || area.size() < 4) return bounds;
    std::size_t desktop = 0;
    if (readLongs(d.root, d.currentDesktop, XA_CARDINAL, &current) && current[0] >= 0)
        desktop = static_cast<std::size_t>(current[0]);
    if (desktop * 4 + 3 >= area.size()) desktop = 0;
    const long* a = &area[desktop * 4];
    RECT usable{std::max<LONG>(bounds.left, a[0]), std::max<LONG>(bounds.top, a[1]),
                std::min<LONG>(bounds.right, a[0] + a[2]), std::min<LONG>(bounds.bottom, a[1] + a[3])};
    if (usable.right <= usable.left || usable.bottom <= usable.top) return bounds;
    return usable;
}

void readDesktop() {
    const RECT bounds = readBounds();
    const RECT usable = readUsable(bounds);
    DesktopState& s = desktopState();
    std::lock_guard guard(s.lock);
    s.known = bounds.right > bounds.left && bounds.bottom > bounds.top;
    s.bounds = bounds;
    s.usable = usable;
}

::Window xWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
}

// The frame a window manager would draw around a framed window, asked of it before any is shown
// (a manager that answers such requests does so at once).
void requestFrame() {
    XDesktop& d = xDesktop();
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    const ::Window probe =
        XCreateWindow(d.x, d.root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, nullptr, CWEventMask, &attributes);
    // Of a fixed size, as the program's framed windows are (a manager may draw a resizable one a
    // grip more).
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = hints->min_height = hints->max_height = 1;
        XSetWMNormalHints(d.x, probe, hints);
        XFree(hints);
    }
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = probe;
    request.xclient.message_type = d.requestFrameExtents;
    request.xclient.format = 32;
    XSendEvent(d.x, d.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(d.x);
    const Uint64 until = SDL_GetTicks64() + k_frameRequestMs;
    std::vector<long> extents;
    while (SDL_GetTicks64() < until) {
        bool answered = false;
        while (XPending(d.x)) {
            XEvent e;
            XNextEvent(d.x, &e);
            if (e.type == PropertyNotify && e.xproperty.window == probe && e.xproperty.atom == d.frameExtents)
                answered = true;
            else d.dirty = true;  // a report of the desktop's, read with the others
        }
        if (answered) break;
        SDL_Delay(2);
    }
    if (readLongs(probe, d.frameExtents, XA_CARDINAL, &extents) && extents.size() == 4) {
        const RECT frame = frameOfExtents(extents);
        if (!emptyFrame(frame)) {
            std::lock_guard guard(g_frameLock);
            g_learntFrame = frame;
        }
    }
    XDestroyWindow(d.x, probe);
    XFlush(d.x);
}

}  // namespace

void openDesktop() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    XDesktop& d = xDesktop();
    if (d.x) return;
    d.x = XOpenDisplay(nullptr);
    if (!d.x) {
        logLine("cannot open a connection of the layer's own to the X display");
        return;
    }
    installXErrorHandlers();
    d.root = DefaultRootWindow(d.x);
    d.supported = XInternAtom(d.x, "_NET_SUPPORTED", False);
    d.supportingCheck = XInternAtom(d.x, "_NET_SUPPORTING_WM_CHECK", False);
    d.wmState = XInternAtom(d.x, "_NET_WM_STATE", False);
    d.fullScreenState = XInternAtom(d.x, "_NET_WM_STATE_FULLSCREEN", False);
    d.maximizedVert = XInternAtom(d.x, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    d.maximizedHorz = XInternAtom(d.x, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    d.hiddenState = XInternAtom(d.x, "_NET_WM_STATE_HIDDEN", False);
    d.motifHints = XInternAtom(d.x, "_MOTIF_WM_HINTS", False);
    d.frameExtents = XInternAtom(d.x, "_NET_FRAME_EXTENTS", False);
    d.workArea = XInternAtom(d.x, "_NET_WORKAREA", False);
    d.currentDesktop = XInternAtom(d.x, "_NET_CURRENT_DESKTOP", False);
    d.requestFrameExtents = XInternAtom(d.x, "_NET_REQUEST_FRAME_EXTENTS", False);
    // The display's size changes (the root window's size, RandR's reports) and the usable area's
    // come as events of this connection, read as the display thread takes its messages.
    XSelectInput(d.x, d.root, StructureNotifyMask | PropertyChangeMask);
    int randrError = 0;
    if (XRRQueryExtension(d.x, &d.randrEvents, &randrError))
        XRRSelectInput(d.x, d.root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    else d.randrEvents = -1;
    readDesktop();
    {
        DesktopState& s = desktopState();
        std::lock_guard guard(s.lock);
        s.seenBounds = s.bounds;
        s.seenUsable = s.usable;
    }
    std::vector<long> supported;
    if (readLongs(d.root, d.supported, XA_ATOM, &supported) &&
        std::find(supported.begin(), supported.end(), static_cast<long>(d.requestFrameExtents)) != supported.end())
        requestFrame();
}

bool managerCoversDisplay() {
    if (const auto test = testManager()) return test->coversDisplay;
    XDesktop& d = xDesktop();
    if (!d.x) return false;
    // As SDL decides whether to ask for the state: a manager that names itself on the root window
    // and lists the state among those it supports.
    std::vector<long> check, supported;
    if (!readLongs(d.root, d.supportingCheck, XA_WINDOW, &check)) return false;
    if (!readLongs(d.root, d.supported, XA_ATOM, &supported)) return false;
    return std::find(supported.begin(), supported.end(), static_cast<long>(d.fullScreenState)) != supported.end();
}

RECT frameAroundNow(SDL_Window* window) {
    if (const auto test = testManager()) {
        const Uint32 flags = window ? SDL_GetWindowFlags(window) : 0;
        return flags & SDL_WINDOW_FULLSCREEN ? RECT{} : test->frame;
    }
    XDesktop& d = xDesktop();
    const ::Window client = d.x ? xWindowOf(window) : 0;
    if (!client) return RECT{};
    // The frame the manager says it drew. One of the older kind, which says nothing of its frames
    // (nor names itself on the root window), still puts the window in a frame window of its own:
    // the window tree shows that frame.
    std::vector<long> extents, check;
    if (readLongs(client, d.frameExtents, XA_CARDINAL, &extents) && extents.size() == 4) return frameOfExtents(extents);
    if (readLongs(d.root, d.supportingCheck, XA_WINDOW, &check)) return RECT{};
    g_xError = false;
    ::Window top = client, root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    for (int depth = 0; depth < 16; ++depth) {
        if (!XQueryTree(d.x, top, &root, &parent, &children, &count)) return RECT{};
        if (children) XFree(children);
        if (parent == root || parent == 0) break;
        top = parent;
    }
    if (top == client) return RECT{};
    int fx = 0, fy = 0, cx = 0, cy = 0;
    unsigned fw = 0, fh = 0, fb = 0, cw = 0, ch = 0, cb = 0, depth = 0;
    ::Window child = 0;
    XGetGeometry(d.x, top, &root, &fx, &fy, &fw, &fh, &fb, &depth);
    XGetGeometry(d.x, client, &root, &cx, &cy, &cw, &ch, &cb, &depth);
    XTranslateCoordinates(d.x, client, d.root, 0, 0, &cx, &cy, &child);
    XSync(d.x, False);
    if (g_xError) return RECT{};
    // The frame window's place is its outer corner, outside its own border.
    const RECT frame{cx - fx, cy - fy, fx + static_cast<LONG>(fw + 2 * fb) - (cx + static_cast<LONG>(cw)),
                     fy + static_cast<LONG>(fh + 2 * fb) - (cy + static_cast<LONG>(ch))};
    if (frame.left < 0 || frame.top < 0 || frame.right < 0 || frame.bottom < 0) return RECT{};
    return frame;
}

bool pointerInWindow(SDL_Window* window, POINT clientOrigin, POINT* at) {
    {
        std::lock_guard guard(g_testLock);
        if (g_testPointer) {
            *at = POINT{g_testPointer->x - clientOrigin.x, g_testPointer->y - clientOrigin.y};
            return true;
        }
    }
    XDesktop& d = xDesktop();
    const ::Window client = d.x ? xWindowOf(window) : 0;
    if (!client) return false;
    ::Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(d.x, client, &root, &child, &x, &y, &wx, &wy, &mask)) return false;
    *at = POINT{wx, wy};
    return true;
}

namespace {

// On an X display: the layer asks the window manager itself, over its own connection, and reads
// back from the display. Every place asked is the client area's: the window's gravity is static,
// which every conforming manager takes as the client area's own place whatever its frame, at the
// first showing and at every later request. SDL's own calls for places and sizes are not used:
// they place the frame's corner by the frame SDL last heard of (none in full screen), and wait for
// the manager in loops that ask about its frame window, which it may be destroying meanwhile.
class XDisplayWindows final : public DisplayWindows {
public:
    void prepare(SDL_Window* window) override {
        XDesktop& d = xDesktop();
        const ::Window w = xWindowOf(window);
        if (!w) return;
        // Its moves and state changes reach the layer's connection too.
        XSelectInput(d.x, w, StructureNotifyMask | PropertyChangeMask);
        updateHints(w, [](XSizeHints* hints) { (void)hints; });
        XSync(d.x, False);
    }

    void place(SDL_Window* window, const RECT& client, bool fixedSize) override {
        XDesktop& d = xDesktop();
        const ::Window w = xWindowOf(window);
        if (!w) return;
        const int width = std::max<int>(client.right - client.left, 1),
                  height = std::max<int>(client.bottom - client.top, 1);
        updateHints(w, [&](XSizeHints* hints) {
            if (fixedSize) {
                hints->flags |= PMinSize | PMaxSize;
                hints->min_width = hints->max_width = width;
                hints->min_height = hints->max_height = height;
            } else {
                hints->flags &= ~(PMinSize | PMaxSize);
            }
            hints->flags |= USPosition | USSize;
            hints->x = client.left;
            hints->y = client.top;
            hints->width = width;
            hints->height = height;
        });
        XMoveResizeWindow(d.x, w, client.left, client.top, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(d.x, False);
    }

    void askFullScreen(SDL_Window* window, bool on) override {
        XDesktop& d = xDesktop();
        const ::Window w = xWindowOf(window);
        if (!w) return;
        // A manager refuses the state to a window of a fixed size.
        if (on) updateHints(w, [](XSizeHints* hints) { hints->flags &= ~(PMinSize | PMaxSize); });
        XWindowAttributes attributes{};
        g_xError = false;
        const bool mapped = XGetWindowAttributes(d.x, w, &attributes) && attributes.map_state != IsUnmapped;
        if (mapped) {
            XEvent request{};
            request.xclient.type = ClientMessage;
            request.xclient.window = w;
            request.xclient.message_type = d.wmState;
            request.xclient.format = 32;
            request.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
            request.xclient.data.l[1] = static_cast<long>(d.fullScreenState);
            request.xclient.data.l[3] = 1;  // from an application
            XSendEvent(d.x, d.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
        } else {
            // Before it shows, the window names the state itself: the manager shows it so at once.
            std::vector<long> states;
            readLongs(w, d.wmState, XA_ATOM, &states);
            states.erase(std::remove(states.begin(), states.end(), static_cast<long>(d.fullScreenState)), states.end());
            if (on) states.push_back(static_cast<long>(d.fullScreenState));
            if (states.empty()) {
                XDeleteProperty(d.x, w, d.wmState);
            } else {
                XChangeProperty(d.x, w, d.wmState, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
            }
        }
        XSync(d.x, False);
    }

    void setFramed(SDL_Window* window, bool framed) override {
        XDesktop& d = xDesktop();
        const ::Window w = xWindowOf(window);
        if (!w) return;
        // The frame as the managers of the desktops take it: decorations or none.
        const long hints[5] = {1L << 1, 0, framed ? 1L : 0L, 0, 0};
        XChangeProperty(d.x, w, d.motifHints, d.motifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(hints), 5);
        XSync(d.x, False);
    }

    bool look(SDL_Window* window, DisplayShown* shown) override {
        XDesktop& d = xDesktop();
        const ::Window w = xWindowOf(window);
        if (!w) return false;
        g_xError = false;
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        ::Window child = 0;
        if (!XGetWindowAttributes(d.x, w, &attributes) || !XTranslateCoordinates(d.x, w, d.root, 0, 0, &x, &y, &child))
            return false;
        std::vector<long> states;
        readLongs(w, d.wmState, XA_ATOM, &states);
        XSync(d.x, False);
        if (g_xError) return false;
        const auto has = [&](Atom state) {
            return std::find(states.begin(), states.end(), static_cast<long>(state)) != states.end();
        };
        shown->client = RECT{x, y, x + attributes.width, y + attributes.height};
        shown->fullScreen = has(d.fullScreenState);
        shown->maximized = has(d.maximizedVert) && has(d.maximizedHorz);
        shown->hidden = attributes.map_state != IsViewable || has(d.hiddenState);
        return true;
    }

private:
    // WM_NORMAL_HINTS as SDL wrote them, with static gravity and the change asked for.
    template <typename Change>
    void updateHints(::Window w, Change change) {
        XDesktop& d = xDesktop();
        XSizeHints* hints = XAllocSizeHints();
        if (!hints) return;
        long supplied = 0;
        if (!XGetWMNormalHints(d.x, w, hints, &supplied)) hints->flags = 0;
        hints->flags |= PWinGravity;
        hints->win_gravity = StaticGravity;
        change(hints);
        XSetWMNormalHints(d.x, w, hints);
        XFree(hints);
    }
};

// Elsewhere: SDL's calls, and SDL's word on what the display shows.
class SdlDisplayWindows final : public DisplayWindows {
public:
    void prepare(SDL_Window*) override {}

    void place(SDL_Window* window, const RECT& client, bool fixedSize) override {
        SDL_SetWindowResizable(window, fixedSize ? SDL_FALSE : SDL_TRUE);
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        const int wantW = std::max<int>(client.right - client.left, 1),
                  wantH = std::max<int>(client.bottom - client.top, 1);
        if (width != wantW || height != wantH) SDL_SetWindowSize(window, wantW, wantH);
        SDL_GetWindowPosition(window, &x, &y);
        if (x != client.left || y != client.top) SDL_SetWindowPosition(window, client.left, client.top);
    }

    void askFullScreen(SDL_Window* window, bool on) override {
        if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
            logLine(std::string("cannot change the full-screen state of a display window: ") + SDL_GetError());
    }

    void setFramed(SDL_Window* window, bool framed) override {
        SDL_SetWindowBordered(window, framed ? SDL_TRUE : SDL_FALSE);
    }

    bool look(SDL_Window* window, DisplayShown* shown) override {
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &width, &height);
        const Uint32 flags = SDL_GetWindowFlags(window);
        shown->client = RECT{x, y, x + width, y + height};
        shown->fullScreen = flags & SDL_WINDOW_FULLSCREEN;
        shown->maximized = flags & SDL_WINDOW_MAXIMIZED;
        shown->hidden = !(flags & SDL_WINDOW_SHOWN) || (flags & SDL_WINDOW_MINIMIZED);
        return true;
    }
};

std::atomic<DisplayWindows*> g_testDisplayWindows{nullptr};

}  // namespace

DisplayWindows& displayWindows() {
    if (DisplayWindows* test = g_testDisplayWindows.load()) return *test;
    static XDisplayWindows* x = new XDisplayWindows;
    static SdlDisplayWindows* sdl = new SdlDisplayWindows;
    if (xDesktop().x) return *x;
    return *sdl;
}

void setDisplayWindowsForTest(DisplayWindows* display) { g_testDisplayWindows = display; }

void installXErrorHandlers() {
    XSetErrorHandler(&onXError);
    XSetIOErrorHandler(&onXIOError);
}

std::optional<RECT> managerFrame() {
    std::lock_guard guard(g_frameLock);
    return g_learntFrame;
}

bool learnManagerFrame(const RECT& frame) {
    if (emptyFrame(frame)) return false;
    if (const auto learnt = managerFrame(); learnt && sameRect(*learnt, frame)) return false;
    // Framed windows keep their client areas where they are; their outer rectangles take the frame.
    struct Framed {
        std::shared_ptr<Window> window;
        RECT client;
        RECT normalClient;
    };
    std::vector<Framed> framed;
    for (const auto& w : localWindowsLocked()) {
        if ((w->style & WS_CAPTION) != WS_CAPTION || w->coversDisplay) continue;
        const RECT f = frameOf(w->style, w->exStyle);
        framed.push_back({w, clientRectOnScreen(*w),
                          RECT{w->normalRect.left + f.left, w->normalRect.top + f.top, w->normalRect.right - f.right,
                               w->normalRect.bottom - f.bottom}});
    }
    {
        std::lock_guard guard(g_frameLock);
        g_learntFrame = frame;
    }
    for (const Framed& each : framed) {
        Window& w = *each.window;
        const RECT f = frameOf(w.style, w.exStyle);
        w.rect = RECT{each.client.left - f.left, each.client.top - f.top, each.client.right + f.right,
                      each.client.bottom + f.bottom};
        w.normalRect = RECT{each.normalClient.left - f.left, each.normalClient.top - f.top,
                            each.normalClient.right + f.right, each.normalClient.bottom + f.bottom};
    }
    return true;
}

namespace {

// Takes the reports of the layer's own connection: of the display and its usable area, and of the
// program's windows.
void takeDesktopEvents() {
    XDesktop& d = xDesktop();
    if (!d.x) return;
    while (XPending(d.x)) {
        XEvent e;
        XNextEvent(d.x, &e);
        if (d.randrEvents >= 0 &&
            (e.type == d.randrEvents + RRScreenChangeNotify || e.type == d.randrEvents + RRNotify)) {
            XRRUpdateConfiguration(&e);
            d.dirty = true;
        } else if (e.xany.window == d.root) {
            if (e.type == ConfigureNotify ||
                (e.type == PropertyNotify && (e.xproperty.atom == d.workArea || e.xproperty.atom == d.currentDesktop)))
                d.dirty = true;
        } else if (e.type == ConfigureNotify || e.type == MapNotify || e.type == UnmapNotify ||
                   e.type == ReparentNotify ||
                   (e.type == PropertyNotify &&
                    (e.xproperty.atom == d.wmState || e.xproperty.atom == d.frameExtents))) {
            d.windowsReported = true;
        }
    }
}

}  // namespace

bool windowsReported() {
    XDesktop& d = xDesktop();
    const bool reported = d.windowsReported || g_testWindowsReported.exchange(false);
    d.windowsReported = false;
    return reported;
}

bool desktopChanged(bool* resized) {
    XDesktop& d = xDesktop();
    takeDesktopEvents();
    // Nothing changes but what the display reports (SDL reports no change of size).
    const bool testChange = g_testDisplayChange.exchange(false);
    if (!d.dirty && !testChange) return false;
    if (d.dirty) {
        d.dirty = false;
        readDesktop();
    }
    const RECT bounds = displayBounds(), usable = workArea();
    DesktopState& s = desktopState();
    std::lock_guard guard(s.lock);
    *resized = testChange || !sameRect(bounds, s.seenBounds);
    const bool changed = *resized || !sameRect(usable, s.seenUsable);
    s.seenBounds = bounds;
    s.seenUsable = usable;
    return changed;
}

RECT displayBounds() {
    if (const int testWidth = g_testDisplayWidth.load(); testWidth > 0)
        return RECT{0, 0, testWidth, g_testDisplayHeight.load()};
    {
        DesktopState& s = desktopState();
        std::lock_guard guard(s.lock);
        if (s.known) return s.bounds;
    }
    SDL_Rect bounds;
    if (displayAvailable() && SDL_GetDisplayBounds(0, &bounds) == 0 && bounds.w > 0 && bounds.h > 0)
        return RECT{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    return RECT{0, 0, 1024, 768};
}

void screenSize(int* width, int* height) {
    const RECT bounds = displayBounds();
    *width = bounds.right - bounds.left;
    *height = bounds.bottom - bounds.top;
}

RECT workArea() {
    const RECT bounds = displayBounds();
    if (g_testDisplayWidth.load() > 0 || !displayAvailable()) return bounds;
    {
        DesktopState& s = desktopState();
        std::lock_guard guard(s.lock);
        if (s.known) return s.usable;
    }
    RECT area = bounds;
    runOnDisplayThread([&] {
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
            area = RECT{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    });
    return area;
}

void setWindowManagerForTest(const TestWindowManager* manager) {
    {
        std::lock_guard guard(g_testLock);
        if (manager) g_testManager = *manager;
        else g_testManager.reset();
    }
    // Its frame is known from the start, as a manager's answer to the layer's question gives it.
    setManagerFrameForTest(manager ? &manager->frame : nullptr);
}

void setManagerFrameForTest(const RECT* frame) {
    std::lock_guard guard(g_frameLock);
    if (frame && !emptyFrame(*frame)) g_learntFrame = *frame;
    else g_learntFrame.reset();
}

void reportDisplayChangeForTest() { g_testDisplayChange = true; }

void reportWindowsForTest() { g_testWindowsReported = true; }

void setPointerOnDisplayForTest(const POINT* screen) {
    std::lock_guard guard(g_testLock);
    if (screen) g_testPointer = *screen;
    else g_testPointer.reset();
}

}  // namespace win32::window

void win32::setDisplaySizeForTest(int width, int height) {
    window::g_testDisplayWidth = width;
    window::g_testDisplayHeight = height;
}

void win32::displaySize(int* width, int* height) { window::screenSize(width, height); }
