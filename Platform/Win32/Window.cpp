// The window table: creation and destruction of windows, the default window procedure, window
// data and text, activation, and the windows of other processes as the table knows them.
#include "Win32/WindowInternal.h"

#include "Win32/Kernel.h"
#include "Win32/Path.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace win32::window {

// Handles map to shared Window objects here, for local and remote windows alike. Hold windowLock()
// while touching the table.
WindowTable& windowTable() {
    static WindowTable* instance = new WindowTable;  // outlives static destructors
    return *instance;
}

// Runs `work` directly when the caller already is the window's thread, and otherwise hands it to
// that thread. False means the hand-over failed, with the last error set as for a bad window
// handle.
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

// Gate for operations that need the window's own data, which a remote entry lacks. An unknown
// handle and a remote one both give null but differ in the last error: invalid handle against
// access denied.
std::shared_ptr<Window> localWindow(HWND handle) {
    auto w = lookupWindow(handle);
    if (w && w->remote) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return w;
}

namespace {

// These bits are kept out of Window::style. The visible, minimized and maximized fields hold that
// state, and getLong merges it back in, so there is one place for each fact.
constexpr DWORD k_stateStyles = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE;

// Shared body for window creation, with the creation structure and its text type as parameters.
// `classText` and `titleText` are the caller's own pointers, handed on to the window procedure,
// while `title` is the UTF-8 copy the window keeps.
template <typename CreateStruct, typename Text>
HWND createWindow(const std::shared_ptr<WindowClass>& c, DWORD exStyle, Text classText, Text titleText,
                  const std::string& title, DWORD style, int x, int y, int cx, int cy, HWND parent, HMENU menu,
                  HINSTANCE instance, LPVOID param, bool unicode) {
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
    // The default place is the middle of the part of the screen windows may take.
    const RECT work = workArea();
    // A default width makes the height default as well, whatever `cy` holds. On a 1920 by 1040
    // work area this gives 1440 by 780.
    if (cx == CW_USEDEFAULT) {
        cx = (work.right - work.left) * 3 / 4;
        cy = (work.bottom - work.top) * 3 / 4;
    }
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    // Likewise a default `x` decides `y` too. The same 1440 by 780 window lands 240 right of and
    // 130 below the work area's corner; one larger than the area starts at the corner instead of
    // beyond it.
    if (x == CW_USEDEFAULT) {
        x = work.left + std::max<int>((work.right - work.left - cx) / 2, 0);
        y = work.top + std::max<int>((work.bottom - work.top - cy) / 2, 0);
    }

    auto w = std::make_shared<Window>();
    w->windowClass = c;
    // The procedure is copied from the class, so replacing it later through GWLP_WNDPROC affects
    // this window alone.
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
        WindowTable& r = windowTable();
        // Local and remote windows draw from the same counter, so their handles cannot collide.
        w->handle = reinterpret_cast<HWND>(r.nextHandle);
        r.nextHandle += 4;
        // The window must be in the table before WM_NCCREATE goes out, because callWindowProc
        // finds the procedure by handle, and the handler may already use the handle in other
        // calls.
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
    // The procedure sees the style as requested, state bits included, unlike the stored one.
    cs.style = static_cast<LONG>(style);
    cs.lpszName = titleText;
    cs.lpszClass = classText;
    cs.dwExStyle = exStyle;
    const LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
    // The procedure can veto creation by answering 0 to WM_NCCREATE or -1 to WM_CREATE.
    // DestroyWindow then undoes the table entry and the SDL window, so the procedure also receives
    // the destroy messages.
    if (!callWindowProc(w->handle, WM_NCCREATE, 0, csParam) || callWindowProc(w->handle, WM_CREATE, 0, csParam) == -1) {
        DestroyWindow(w->handle);
        return nullptr;
    }
    sendSize(w);
    // Tests the requested style, since the stored one has lost its state bits. Minimized wins when
    // both it and maximized are asked for.
    if (style & WS_VISIBLE) {
        ShowWindow(w->handle, (style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                              : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                      : SW_SHOW);
    }
    return w->handle;
}

// Closing passes through several messages: Alt+F4 sends WM_SYSCOMMAND, which sends WM_CLOSE, which
// destroys the window. Each step goes back through SendMessageA rather than straight to the end,
// so a program's own procedure can intercept any of them.
LRESULT defaultProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCCREATE:
            return TRUE;
        case WM_CLOSE:
            DestroyWindow(handle);
            return 0;
        case WM_SYSKEYDOWN:
            // Bit 29 of lParam says that Alt was down when the key was pressed; F10 and similar
            // keys can raise this message without it.
            if (wParam == VK_F4 && (lParam & (1 << 29))) SendMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of a system command are reserved for the system and must be masked
            // off: 0xF061 still means SC_CLOSE, 0xF060.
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
            // Marks the window as painted. Otherwise a program that leaves WM_PAINT to the default
            // would be asked to paint again and again.
            ValidateRect(handle, nullptr);
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT) {
                auto w = lookupWindow(handle);
                HCURSOR cursor = nullptr;
                if (w) {
                    // The cursor is copied out so that the lock is free again before SetCursor
                    // runs. TRUE says a cursor was set; outside the client area or without a class
                    // cursor the answer is FALSE.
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
            // Rebuilds the full style from the stored bits and the current state, so a window
            // shown after creation reads back with WS_VISIBLE.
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
    // Must come before the lock below: getLong takes the same mutex, which is not recursive, and
    // would deadlock under it.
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
            // GWLP_HINSTANCE ends up here: it can be read but not replaced.
            default:
                SetLastError(ERROR_INVALID_INDEX);
                return 0;
        }
    }
    // Only the two style indexes change how the window looks, so the others skip this. It runs
    // once the lock is released.
    if (restyled) syncSdlWindow(w);
    return previous;
}

}  // namespace

HWND createWindowOfClass(const std::shared_ptr<WindowClass>& windowClass, DWORD exStyle, const std::string& title,
                         DWORD style, int x, int y, int cx, int cy, LPVOID param) {
    // A null class is let through with an empty name so that createWindow reports it in the same
    // way as any other missing class.
    return createWindow<CREATESTRUCTA, LPCSTR>(windowClass, exStyle, windowClass ? windowClass->name.c_str() : "",
                                               title.c_str(), title, style, x, y, cx, cy, nullptr, nullptr, nullptr,
                                               param, false);
}

// Delivers on the window's own thread: a direct call if that is the current one, else a queued
// message, so the handler may run after this returns. Unknown and remote windows are skipped
// silently, without touching the last error.
void notify(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD owner = 0;
    {
        std::lock_guard guard(windowLock());
        auto& windows = windowTable().windows;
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

void logLine(const std::string& text) { std::fprintf(stderr, "win32 window: %s\n", text.c_str()); }

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    // The size test comes first because std::equal reads as many characters from `b` as `a` has.
    // Only A to Z are folded; other bytes, such as those of accented UTF-8 letters, must match
    // exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; };
               return lower(x) == lower(y);
           });
}

// The kernel layer's thread ids, so window owners agree with GetCurrentThreadId.
DWORD currentThreadId() { return GetCurrentThreadId(); }

// One lock guards the table and the Window fields the functions here change. It is not recursive,
// so it must be released before calling a window procedure or anything that looks up a handle.
// Like the table, it is never deleted.
std::mutex& windowLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// The returned pointer keeps the Window alive even if another thread removes it from the table
// meanwhile. A window being destroyed is still found until DestroyWindow erases it.
std::shared_ptr<Window> lookupWindow(HWND handle) {
    std::lock_guard guard(windowLock());
    auto& windows = windowTable().windows;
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

// For callers that already hold windowLock(); localWindows() is the form that takes it. Windows on
// their way out are left out although they are still in the table.
std::vector<std::shared_ptr<Window>> localWindowsLocked() {
    std::vector<std::shared_ptr<Window>> out;
    for (const auto& [value, w] : windowTable().windows) {
        if (!w->remote && !w->destroyed) out.push_back(w);
    }
    return out;
}

HWND addRemoteWindow(const std::string& socketPath, std::uint64_t remoteHandle, DWORD process, DWORD thread) {
    std::lock_guard guard(windowLock());
    WindowTable& r = windowTable();
    // The socket path and the remote handle together identify a window. Meeting the same pair
    // again returns the existing local handle, so callers can compare handles, and the entry keeps
    // the process and thread first recorded.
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

// Copies the procedure under the lock and calls it after release, since handlers call back into
// functions that lock. A missing or remote window answers 0, which WM_NCCREATE's sender takes as a
// refusal.
LRESULT callWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        std::lock_guard guard(windowLock());
        auto& windows = windowTable().windows;
        auto it = windows.find(reinterpret_cast<std::uintptr_t>(handle));
        if (it != windows.end() && !it->second->remote) proc = it->second->proc;
    }
    return proc ? proc(handle, message, wParam, lParam) : 0;
}

// Moves activation to `target`, or to no window when null. From A to B, A gets WM_ACTIVATE and
// WM_KILLFOCUS, then B gets WM_ACTIVATE and WM_SETFOCUS. WM_ACTIVATEAPP is added only when there
// is no window on the other side, meaning the whole program gains or loses activation.
void activateWindow(HWND target) {
    HWND previous;
    {
        std::lock_guard guard(windowLock());
        WindowTable& r = windowTable();
        previous = r.active;
        // Activating the active window again sends nothing.
        if (previous == target) return;
        // An old window that has left the table counts as none, so the target is told that the
        // program became active.
        if (previous && !r.windows.count(reinterpret_cast<std::uintptr_t>(previous))) previous = nullptr;
        // Recorded before any message goes out, so a handler asking GetForegroundWindow sees the
        // new window.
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
        if (windowTable().active == handle) windowTable().active = nullptr;
    }
    // Asked after the lock is released, as with other calls out of this layer.
    if (GetCapture() == handle) ReleaseCapture();
}

}  // namespace win32::window

using namespace win32::window;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx, int cy,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return createWindow<CREATESTRUCTA, LPCSTR>(lookupClass(classKey(className), atomOf(className)), exStyle, className,
                                               windowName, toUtf8(windowName), style, x, y, cx, cy, parent, menu,
                                               instance, param, false);
}

BOOL DestroyWindow(HWND handle) {
    // The shared pointer held here keeps the Window valid for the steps after its table entry is
    // erased.
    auto w = localWindow(handle);
    if (!w) return FALSE;
    {
        std::lock_guard guard(windowLock());
        // Only the thread that created a window may destroy it.
        if (w->threadId != currentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroyed) return TRUE;  // already on its way out (DestroyWindow from WM_DESTROY)
        // Set under the lock before any message is sent, so a nested call from a handler returns
        // above instead of starting over.
        w->destroyed = true;
    }
    // Hiding and deactivating come first, while the window can still receive the messages they
    // cause.
    if (IsWindowVisible(handle)) showOnOwner(w, SW_HIDE);
    if (GetForegroundWindow() == handle) activateWindow(nullptr);
    forgetWindowInput(handle);
    // The entry is still in the table at this point, because callWindowProc needs it to reach the
    // procedure. Erasing it earlier would silently lose both messages.
    callWindowProc(handle, WM_DESTROY, 0, 0);
    callWindowProc(handle, WM_NCDESTROY, 0, 0);
    runOnDisplayThread([&] { destroySdlWindow(*w); });
    {
        std::lock_guard guard(windowLock());
        windowTable().windows.erase(reinterpret_cast<std::uintptr_t>(handle));
    }
    // Clears what is still queued for the handle, so the owner's message loop does not meet
    // messages for a window that is gone.
    discardMessagesFor(handle, w->threadId);
    return TRUE;
}

BOOL IsWindow(HWND handle) { return lookupWindow(handle) ? TRUE : FALSE; }

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    return defaultProc(handle, message, wParam, lParam);
}

LONG_PTR SetWindowLongPtrA(HWND h, int index, LONG_PTR value) { return setLong(h, index, value); }
LONG_PTR GetWindowLongPtrA(HWND h, int index) { return getLong(h, index); }
// The LONG forms share the path of the Ptr forms but narrow the result, so pointer-sized values
// belong with the Ptr forms.
LONG SetWindowLongA(HWND h, int index, LONG value) { return static_cast<LONG>(setLong(h, index, value)); }
LONG GetWindowLongA(HWND h, int index) { return static_cast<LONG>(getLong(h, index)); }

BOOL SetForegroundWindow(HWND handle) {
    auto w = lookupWindow(handle);
    if (!w) return FALSE;
    // A remote window is raised by asking its own process, so the local activation state stays as
    // it is.
    if (w->remote) return raiseRemote(*w) ? TRUE : FALSE;
    // Two hops: the owner's thread does the activation, and the SDL call inside goes to the
    // display thread. A hidden window is raised without becoming active.
    return onOwnerThread(w,
                         [&] {
                             runOnDisplayThread([&] {
                                 if (w->sdl) SDL_RaiseWindow(w->sdl);
                             });
                             if (IsWindowVisible(handle)) activateWindow(handle);
                         })
               ? TRUE
               : FALSE;
}

HWND GetForegroundWindow() {
    std::lock_guard guard(windowLock());
    return windowTable().active;
}

DWORD GetWindowThreadProcessId(HWND handle, LPDWORD processId) {
    auto w = lookupWindow(handle);
    if (!w) return 0;
    // For an unknown handle the function has already returned 0 and `*processId` is left
    // untouched. Remote windows answer with the ids recorded when they were added.
    if (processId) *processId = w->remote ? w->remoteProcess : static_cast<DWORD>(::getpid());
    return w->remote ? w->remoteThread : w->threadId;
}

BOOL SetWindowTextW(HWND handle, LPCWSTR text) {
    auto w = localWindow(handle);
    if (!w) return FALSE;
    {
        std::lock_guard guard(windowLock());
        w->title = toUtf8(text);
    }
    // The stored title changes first and the SDL window is brought in line with it afterwards,
    // outside the lock.
    syncSdlWindow(w);
    return TRUE;
}
