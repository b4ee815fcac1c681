// Window classes: registration and removal (each registered class also listens for the windows
// of other processes, see Instance.cpp) and the class data of a window.
#include "Win32/WindowInternal.h"

#include <algorithm>

namespace win32::window {

namespace {

// Takes the entry that registerClassEx filled. The duplicate check and the append share one hold
// of the lock, so two threads registering the same name cannot both succeed.
ATOM registerClass(std::shared_ptr<WindowClass> c) {
    if (!c->proc || c->name.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    {
        std::lock_guard guard(windowLock());
        WindowTable& r = windowTable();
        for (const auto& existing : r.classes) {
            if (sameNameIgnoringCase(existing->name, c->name)) {
                SetLastError(ERROR_CLASS_ALREADY_EXISTS);
                return 0;
            }
        }
        // The atom is set before the entry joins the table, so a lookup under the lock cannot meet
        // a class without its atom.
        c->atom = r.nextAtom++;
        r.classes.push_back(c);
    }
    // The lock is released by now: lookupClass can already find the class before its listener
    // starts.
    ensureDisplay();
    startClassListener(c->name);
    return c->atom;
}

template <typename WindowClassEx>
ATOM registerClassEx(const WindowClassEx* wc) {
    // A name whose value fits in 16 bits is an atom, not text, and cannot name a new class; a null
    // name is refused too.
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

// A nonzero atom decides the match alone; the name counts only when the atom is 0.
BOOL unregisterClass(const std::string& name, ATOM atom) {
    std::shared_ptr<WindowClass> c;
    {
        std::lock_guard guard(windowLock());
        WindowTable& r = windowTable();
        auto it = std::find_if(r.classes.begin(), r.classes.end(), [&](const auto& k) {
            return atom ? k->atom == atom : sameNameIgnoringCase(k->name, name);
        });
        if (it == r.classes.end()) {
            SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
            return FALSE;
        }
        for (const auto& [value, w] : r.windows) {
            // Compares the shared entry itself, not its name, so one remaining window of this
            // class blocks the removal.
            if (w->windowClass == *it) {
                SetLastError(ERROR_CLASS_HAS_WINDOWS);
                return FALSE;
            }
        }
        // This reference keeps the entry alive after the erase, since its name is still needed to
        // stop the listener.
        c = *it;
        r.classes.erase(it);
    }
    stopClassListener(c->name);
    return TRUE;
}

}  // namespace

// Pairs with atomOf to split a class argument: MAKEINTATOM(5) gives an empty key and atom 5, while
// a pointer to "Main" gives the key "Main" and atom 0.
std::string classKey(LPCSTR name) { return IS_INTRESOURCE(name) ? std::string() : toUtf8(name); }
std::string classKey(LPCWSTR name) { return IS_INTRESOURCE(name) ? std::string() : toUtf8(name); }
ATOM atomOf(const void* name) {
    return IS_INTRESOURCE(name) ? static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name)) : 0;
}

// The returned reference stays valid even if the class is unregistered once the lock is released.
// No match gives null and leaves the last error alone.
std::shared_ptr<WindowClass> lookupClass(const std::string& name, ATOM atom) {
    std::lock_guard guard(windowLock());
    for (const auto& c : windowTable().classes) {
        if (atom ? c->atom == atom : sameNameIgnoringCase(c->name, name)) return c;
    }
    return nullptr;
}

}  // namespace win32::window

using namespace win32::window;

ATOM RegisterClassExA(const WNDCLASSEXA* wc) { return registerClassEx(wc); }
BOOL UnregisterClassA(LPCSTR name, HINSTANCE) { return name ? unregisterClass(classKey(name), atomOf(name)) : FALSE; }

// The entry is shared, so the new value applies to every window of the class, not just this one.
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
    // Zero is also a valid answer for a class with no cursor or icon; the last error marks an
    // unknown index.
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
