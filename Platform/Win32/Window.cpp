// Window classes and windows: registration, creation and destruction, the default window
// procedure, window data, showing, activation and geometry.
#include "Win32/WindowInternal.h"

#include "Win32/Kernel.h"
#include "Win32/Path.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace win32::window {

namespace {

struct Registry {
    std::map<std::uintptr_t, std::shared_ptr<Window>> windows;  // handles grow, so this is creation order
    std::uintptr_t nextHandle = 0x20010;
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    HWND active = nullptr;  // active window of the program (it also has the keyboard focus)
};

Registry& registry() {
    static Registry* instance = new Registry;  // outlives static destructors
    return *instance;
}

constexpr int k_captionHeight = 23;
constexpr int k_sizingFrame = 8;
constexpr int k_fixedFrame = 3;
constexpr int k_menuHeight = 20;
constexpr DWORD k_stateStyles = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE;


LONG width(const RECT& r) { return r.right - r.left; }
LONG height(const RECT& r) { return r.bottom - r.top; }

// Client size as the window procedure sees it (empty while minimized).
void clientSizeOf(const Window& w, LONG* cx, LONG* cy) {
    if (w.minimized) {
        *cx = *cy = 0;
        return;
    }
    const RECT c = clientRectOnScreen(w);
    *cx = width(c);
    *cy = height(c);
}

void invalidateAll(const std::shared_ptr<Window>& w) { InvalidateRect(w->handle, nullptr, TRUE); }

// Runs a change of a window on its own thread; answers false when that thread is gone.
bool onOwnerThread(const std::shared_ptr<Window>& w, const std::function<void()>& work) {
    if (w->threadId == currentThreadId()) {
        work();
        return true;
    }
    if (!runOnThread(w->threadId, work)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return true;
}

std::shared_ptr<Window> localWindow(HWND handle) {
    auto w = lookupWindow(handle);
    if (w && w->remote) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return w;
}

std::string classKey(LPCSTR name) { return IS_INTRESOURCE(name) ? std::string() : narrowToUtf8(name); }
std::string classKey(LPCWSTR name) { return IS_INTRESOURCE(name) ? std::string() : wideToUtf8(name); }
ATOM atomOf(const void* name) {
    return IS_INTRESOURCE(name) ? static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)) : 0;
}

ATOM registerClass(std::shared_ptr<WindowClass> c) {
    if (!c->proc || c->name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    {
        std::lock_guard guard(windowLock());
        Registry& r = registry();
        for (const auto& existing : r.classes) {
            if (sameNameIgnoringCase(existing->name, c->name)) {
                SetLastError(ERROR_CLASS_ALREADY_EXISTS);
                return 0;
            }
        }
        c->atom = r.nextAtom++;
        r.classes.push_back(c);
    }
    ensureDisplay();
    startClassListener(c->name);
    return c->atom;
}

template <typename WindowClassEx>
ATOM registerClassEx(const WindowClassEx* wc) {
    if (!wc || wc->cbSize != sizeof(WindowClassEx) || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = toUtf8(wc->lpszClassName);
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->cursor = wc->hCursor;
    return registerClass(std::move(c));
}

BOOL unregisterClass(const std::string& name, ATOM atom) {
    std::shared_ptr<WindowClass> c;
    {
        std::lock_guard guard(windowLock());
        Registry& r = registry();
        auto it = std::find_if(r.classes.begin(), r.classes.end(), [&](const auto& k) {
            return atom ? k->atom == atom : sameNameIgnoringCase(k->name, name);
        });
        if (it == r.classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return FALSE;
        }
        for (const auto& [value, w] : r.windows) {
            if (w->windowClass == *it) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        }
        c = *it;
        r.classes.erase(it);
    }
    stopClassListener(c->name);
    return TRUE;
}

template <typename CreateStruct, typename Text>
HWND createWindow(DWORD exStyle, const std::string& className, ATOM atom, Text classText, Text titleText,
                  const std::string& title, DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                  HINSTANCE instance, LPVOID param, bool unicode) {
    auto c = lookupClass(className, atom);
    if (!c) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if (style & WS_CHILD) {
        logLine("child windows are not supported");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ensureDisplay();
    int screenW, screenH;
    screenSize(&screenW, &screenH);
    if (cx == CW_USEDEFAULT) {
        cx = screenW * 3 / 4;
        cy = screenH * 3 / 4;
    }
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    if (x == CW_USEDEFAULT) {
        x = std::max((screenW - cx) / 2, 0);
        y = std::max((screenH - cy) / 2, 0);
    }

    auto w = std::make_shared<Window>();
    w->windowClass = c;
    w->proc = c->proc;
    w->unicode = unicode;
    w->threadId = currentThreadId();
    w->title = title;
    w->style = style & ~k_stateStyles;
    w->exStyle = exStyle;
    w->instance = instance;
    w->id = reinterpret_cast<LONG_PTR>(menu);
    w->rect = RECT{x, y, x + cx, y + cy};
    w->normalRect = w->rect;
    {
        std::lock_guard guard(windowLock());
        Registry& r = registry();
        w->handle = reinterpret_cast<HWND>(r.nextHandle);
        r.nextHandle += 4;
        r.windows.emplace(reinterpret_cast<std::uintptr_t>(w->handle), w);
    }
    ensureQueue();
    runOnDisplayThread([&] { createSdlWindow(*w); });

    CreateStruct cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = titleText;
    cs.lpszClass = classText;
    cs.dwExStyle = exStyle;
    const LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
    if (!callWindowProc(w->handle, WM_NCCREATE, 0, csParam) || callWindowProc(w->handle, WM_CREATE, 0, csParam) == -1) {
        DestroyWindow(w->handle);
        return nullptr;
    }
    sendSize(w);
    if (style & WS_VISIBLE) {
        ShowWindow(w->handle, (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    }
    return w->handle;
}

LRESULT defaultProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29))) SendMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            SendMessageA(handle, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(handle, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(handle, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(handle, SW_RESTORE);
            break;
        }
        return 0;
    case WM_PAINT:
        ValidateRect(handle, nullptr);
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT) {
            auto w = lookupWindow(handle);
            HCURSOR cursor = nullptr;
            if (w) {
                std::lock_guard guard(windowLock());
                cursor = w->windowClass ? w->windowClass->cursor : nullptr;
            }
            if (cursor) {
                SetCursor(cursor);
                return TRUE;
            }
        }
        return FALSE;
    default:
        return 0;
    }
}

LONG_PTR getLong(HWND handle, int index) {
    auto w = localWindow(handle);
    if (!w) return 0;
    std::lock_guard guard(windowLock());
    switch (index) {
    case GWLP_USERDATA:
        return w->userData;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0) |
                                     (w->maximized ? WS_MAXIMIZE : 0));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_ID:
        return w->id;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR setLong(HWND handle, int index, LONG_PTR value) {
    auto w = localWindow(handle);
    if (!w) return 0;
    LONG_PTR previous = getLong(handle, index);
    bool restyled = false;
    {
        std::lock_guard guard(windowLock());
        switch (index) {
        case GWLP_USERDATA:
            w->userData = value;
            break;
        case GWL_STYLE:
            // The state bits follow ShowWindow; the frame follows the new style at once.
            w->style = static_cast<DWORD>(value) & ~k_stateStyles;
            restyled = true;
            break;
        case GWL_EXSTYLE:
            w->exStyle = static_cast<DWORD>(value);
            restyled = true;
            break;
        case GWLP_WNDPROC:
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWLP_ID:
            w->id = value;
            break;
        default:
            SetLastError(ERROR_INVALID_INDEX);
            return 0;
        }
    }
    if (restyled) syncSdlWindow(w);
    return previous;
}

BOOL setText(HWND handle, const std::string& text) {
    auto w = localWindow(handle);
    if (!w) return FALSE;
    {
        std::lock_guard guard(windowLock());
        w->title = text;
    }
    syncSdlWindow(w);
    return TRUE;
}

// ShowWindow on the window's own thread.
BOOL showOnOwner(const std::shared_ptr<Window>& w, int command) {
    bool wasVisible, wasMinimized, wasMaximized, active;
    {
        std::lock_guard guard(windowLock());
        wasVisible = w->visible;
        wasMinimized = w->minimized;
        wasMaximized = w->maximized;
        active = registry().active == w->handle;
    }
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
        minimized = true;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return wasVisible;
    }
    if (activation == deactivate && active) activateWindow(nullptr);
    {
        std::lock_guard guard(windowLock());
        w->visible = visible;
        w->minimized = minimized;
        if (maximized && !wasMaximized) {
            int sw, sh;
            screenSize(&sw, &sh);
            w->normalRect = w->rect;
            w->rect = RECT{0, 0, sw, sh};
        } else if (!maximized && wasMaximized) {
            w->rect = w->normalRect;
        }
        w->maximized = maximized;
    }
    syncSdlWindow(w);
    if (minimized != wasMinimized || maximized != wasMaximized) sendSize(w);
    if (visible && !minimized && (!wasVisible || wasMinimized || maximized != wasMaximized)) invalidateAll(w);
    if (activation == activate && visible) activateWindow(w->handle);
    return wasVisible ? TRUE : FALSE;
}

BOOL setPosOnOwner(const std::shared_ptr<Window>& w, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    bool resized = false;
    {
        std::lock_guard guard(windowLock());
        RECT& target = w->minimized ? w->normalRect : w->rect;
        RECT r = target;
        if (!(flags & SWP_NOMOVE)) {
            r.right += x - r.left;
            r.bottom += y - r.top;
            r.left = x;
            r.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        target = r;
        if (!w->minimized && !w->maximized) w->normalRect = r;
        // The client area may also have changed with the style since the last WM_SIZE.
        LONG cx, cy;
        clientSizeOf(*w, &cx, &cy);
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
    if (flags & SWP_SHOWWINDOW) showOnOwner(w, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (flags & SWP_HIDEWINDOW) showOnOwner(w, SW_HIDE);
    return TRUE;
}

}  // namespace

void notify(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD owner = 0;
    {
        std::lock_guard guard(windowLock());
        auto& windows = registry().windows;
        auto it = windows.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it == windows.end() || it->second->remote) return;
        owner = it->second->threadId;
    }
    if (owner == currentThreadId()) {
        callWindowProc(handle, message, wParam, lParam);
    } else {
        postToThread(owner, handle, message, wParam, lParam);
    }
}

void sendSize(const std::shared_ptr<Window>& w) {
    WPARAM kind;
    LONG cx, cy;
    {
        std::lock_guard guard(windowLock());
        kind = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        clientSizeOf(*w, &cx, &cy);
        if (!w->minimized) {
            w->reportedWidth = cx;
            w->reportedHeight = cy;
        }
    }
    notify(w->handle, WM_SIZE, kind, MAKELPARAM(cx, cy));
}

void logLine(const std::string& text) { std::fprintf(stderr, "win32 window: %s\n", text.c_str()); }

std::string narrowToUtf8(const char* text) {
    std::string out;
    for (; text && *text; ++text) win32::path::appendUtf8(out, static_cast<unsigned char>(*text));
    return out;
}

std::string wideToUtf8(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        std::uint32_t c = *text;
        if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
            ++text;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // unpaired surrogate
        }
        win32::path::appendUtf8(out, c);
    }
    return out;
}

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; };
               return lower(x) == lower(y);
           });
}

// The kernel layer's thread ids, so window owners agree with GetCurrentThreadId.
DWORD currentThreadId() { return GetCurrentThreadId(); }

std::mutex& windowLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::shared_ptr<Window> lookupWindow(HWND handle) {
    std::lock_guard guard(windowLock());
    auto& windows = registry().windows;
    auto it = windows.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return it->second;
}

std::vector<std::shared_ptr<Window>> localWindows() {
    std::lock_guard guard(windowLock());
    return localWindowsLocked();
}

std::vector<std::shared_ptr<Window>> localWindowsLocked() {
    std::vector<std::shared_ptr<Window>> out;
    for (const auto& [value, w] : registry().windows) {
        if (!w->remote && !w->destroyed) out.push_back(w);
    }
    return out;
}

std::shared_ptr<WindowClass> lookupClass(const std::string& name, ATOM atom) {
    std::lock_guard guard(windowLock());
    for (const auto& c : registry().classes) {
        if (atom ? c->atom == atom : sameNameIgnoringCase(c->name, name)) return c;
    }
    return nullptr;
}

HWND addRemoteWindow(const std::string& socketPath, std::uint64_t remoteHandle, DWORD process, DWORD thread) {
    std::lock_guard guard(windowLock());
    Registry& r = registry();
    for (const auto& [value, w] : r.windows) {
        if (w->remote && w->socketPath == socketPath && w->remoteHandle == remoteHandle) return w->handle;
    }
    auto w = std::make_shared<Window>();
    w->remote = true;
    w->socketPath = socketPath;
    w->remoteHandle = remoteHandle;
    w->remoteProcess = process;
    w->remoteThread = thread;
    w->handle = reinterpret_cast<HWND>(r.nextHandle);
    r.nextHandle += 4;
    r.windows.emplace(reinterpret_cast<std::uintptr_t>(w->handle), w);
    return w->handle;
}

RECT frameOf(DWORD style, DWORD exStyle) {
    int border = 0;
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

RECT clientRectOnScreen(const Window& w) {
    const RECT f = frameOf(w.style, w.exStyle);
    RECT c{w.rect.left + f.left, w.rect.top + f.top, w.rect.right - f.right, w.rect.bottom - f.bottom};
    c.right = std::max(c.right, c.left);
    c.bottom = std::max(c.bottom, c.top);
    return c;
}

LRESULT callWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard guard(windowLock());
        auto& windows = registry().windows;
        auto it = windows.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it != windows.end() && !it->second->remote) proc = it->second->proc;
    }
    return proc ? proc(handle, message, wParam, lParam) : 0;
}

void activateWindow(HWND target) {
    HWND previous;
    {
        std::lock_guard guard(windowLock());
        Registry& r = registry();
        previous = r.active;
        if (previous == target) return;
        if (previous && !r.windows.count(reinterpret_cast<std::uintptr_t>(previous))) previous = nullptr;
        r.active = target;
    }
    if (previous) {
        notify(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(target));
        if (!target) notify(previous, WM_ACTIVATEAPP, FALSE, 0);
        notify(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(target), 0);
    }
    if (target) {
        if (!previous) notify(target, WM_ACTIVATEAPP, TRUE, 0);
        const bool minimized = IsIconic(target);
        notify(target, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, minimized ? 1 : 0), reinterpret_cast<LPARAM>(previous));
        notify(target, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
}

void forgetWindowInput(HWND handle) {
    {
        std::lock_guard guard(windowLock());
        if (registry().active == handle) registry().active = nullptr;
    }
    if (GetCapture() == handle) ReleaseCapture();
}

}  // namespace win32::window

using namespace win32::window;

ATOM RegisterClassExA(const WNDCLASSEXA* wc) { return registerClassEx(wc); }
ATOM RegisterClassExW(const WNDCLASSEXW* wc) { return registerClassEx(wc); }

BOOL UnregisterClassA(LPCSTR name, HINSTANCE) { return name ? unregisterClass(classKey(name), atomOf(name)) : FALSE; }
BOOL UnregisterClassW(LPCWSTR name, HINSTANCE) { return name ? unregisterClass(classKey(name), atomOf(name)) : FALSE; }

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return createWindow<CREATESTRUCTA, LPCSTR>(exStyle, classKey(className), atomOf(className), className, windowName,
                                               narrowToUtf8(windowName), style, x, y, cx, cy, parent, menu, instance,
                                               param, false);
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return createWindow<CREATESTRUCTW, LPCWSTR>(exStyle, classKey(className), atomOf(className), className, windowName,
                                                wideToUtf8(windowName), style, x, y, cx, cy, parent, menu, instance,
                                                param, true);
}

BOOL DestroyWindow(HWND handle) {
    auto w = localWindow(handle);
    if (!w) return FALSE;
    {
        std::lock_guard guard(windowLock());
        if (w->threadId != currentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroyed) return TRUE;  // already on its way out (DestroyWindow from WM_DESTROY)
        w->destroyed = true;
    }
    if (IsWindowVisible(handle)) showOnOwner(w, SW_HIDE);
    if (GetForegroundWindow() == handle) activateWindow(nullptr);
    forgetWindowInput(handle);
    callWindowProc(handle, WM_DESTROY, 0, 0);
    callWindowProc(handle, WM_NCDESTROY, 0, 0);
    runOnDisplayThread([&] { destroySdlWindow(*w); });
    {
        std::lock_guard guard(windowLock());
        registry().windows.erase(reinterpret_cast<std::uintptr_t>(handle));
    }
    discardMessagesFor(handle, w->threadId);
    return TRUE;
}

BOOL IsWindow(HWND handle) { return lookupWindow(handle) ? TRUE : FALSE; }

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

BOOL IsZoomed(HWND handle) {
    auto w = localWindow(handle);
    if (!w) return FALSE;
    std::lock_guard guard(windowLock());
    return w->maximized ? TRUE : FALSE;
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return defaultProc(handle, message, wParam, lParam);
}
LRESULT DefWindowProcW(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return defaultProc(handle, message, wParam, lParam);
}

LONG_PTR SetWindowLongPtrA(HWND h, int index, LONG_PTR value) { return setLong(h, index, value); }
LONG_PTR SetWindowLongPtrW(HWND h, int index, LONG_PTR value) { return setLong(h, index, value); }
LONG_PTR GetWindowLongPtrA(HWND h, int index) { return getLong(h, index); }
LONG_PTR GetWindowLongPtrW(HWND h, int index) { return getLong(h, index); }
LONG SetWindowLongA(HWND h, int index, LONG value) { return static_cast<LONG>(setLong(h, index, value)); }
LONG GetWindowLongA(HWND h, int index) { return static_cast<LONG>(getLong(h, index)); }

ULONG_PTR SetClassLongPtrA(HWND handle, int index, LONG_PTR value) {
    auto w = localWindow(handle);
    if (!w) return 0;
    std::lock_guard guard(windowLock());
    ULONG_PTR previous = 0;
    switch (index) {
    case GCLP_HCURSOR:
        previous = reinterpret_cast<ULONG_PTR>(w->windowClass->cursor);
        w->windowClass->cursor = reinterpret_cast<HCURSOR>(value);
        return previous;
    case GCLP_HICON:
        previous = reinterpret_cast<ULONG_PTR>(w->windowClass->icon);
        w->windowClass->icon = reinterpret_cast<HICON>(value);
        return previous;
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

ULONG_PTR GetClassLongPtrA(HWND handle, int index) {
    auto w = localWindow(handle);
    if (!w) return 0;
    std::lock_guard guard(windowLock());
    switch (index) {
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(w->windowClass->cursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(w->windowClass->icon);
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

BOOL ShowWindow(HWND handle, int command) {
    auto w = localWindow(handle);
    if (!w) return FALSE;
    BOOL result = FALSE;
    onOwnerThread(w, [&] { result = showOnOwner(w, command); });
    return result;
}

BOOL ShowWindowAsync(HWND handle, int command) {
    auto w = localWindow(handle);
    if (!w) return FALSE;
    return postWorkToThread(w->threadId, [handle, command] { ShowWindow(handle, command); }) ? TRUE : FALSE;
}

BOOL SetForegroundWindow(HWND handle) {
    auto w = lookupWindow(handle);
    if (!w) return FALSE;
    if (w->remote) return raiseRemote(*w) ? TRUE : FALSE;
    return onOwnerThread(w, [&] {
        runOnDisplayThread([&] {
            if (w->sdl) SDL_RaiseWindow(w->sdl);
        });
        if (IsWindowVisible(handle)) activateWindow(handle);
    }) ? TRUE : FALSE;
}

HWND GetForegroundWindow() {
    std::lock_guard guard(windowLock());
    return registry().active;
}

HWND GetActiveWindow() {
    std::lock_guard guard(windowLock());
    Registry& r = registry();
    auto it = r.windows.find(reinterpret_cast<std::uintptr_t>(r.active));
    return it != r.windows.end() && it->second->threadId == currentThreadId() ? r.active : nullptr;
}

HWND GetFocus() { return GetActiveWindow(); }

DWORD GetWindowThreadProcessId(HWND handle, LPDWORD processId) {
    auto w = lookupWindow(handle);
    if (!w) return 0;
    if (processId) *processId = w->remote ? w->remoteProcess : static_cast<DWORD>(::getpid());
    return w->remote ? w->remoteThread : w->threadId;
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
    info->dwStyle = w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0) |
                    (w->maximized ? WS_MAXIMIZE : 0);
    info->dwExStyle = w->exStyle;
    info->dwWindowStatus = registry().active == handle ? 1 : 0;
    info->cxWindowBorders = static_cast<UINT>(f.left);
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
    placement->showCmd = !w->visible ? SW_HIDE : w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement->ptMinPosition = POINT{-1, -1};
    placement->ptMaxPosition = POINT{-1, -1};
    placement->rcNormalPosition = w->maximized || w->minimized ? w->normalRect : w->rect;
    return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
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

BOOL MoveWindow(HWND handle, int x, int y, int cx, int cy, BOOL repaint) {
    return SetWindowPos(handle, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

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

BOOL SetWindowTextA(HWND handle, LPCSTR text) { return setText(handle, narrowToUtf8(text)); }
BOOL SetWindowTextW(HWND handle, LPCWSTR text) { return setText(handle, wideToUtf8(text)); }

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
    return 0;
}
