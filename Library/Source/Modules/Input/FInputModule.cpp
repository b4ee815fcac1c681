/*
 * Translates window mouse messages into listener events and keeps the cursor state that is applied
 * once a frame. A message enters through handleWindowMessage, gets its logical point from the
 * graphics service's layout, and goes to the listener registered at that moment. The cursor
 * setters only store their values under the cursor lock; drawCursor later reads them and calls
 * FCursor once the lock is released. The two paths meet in the flag for the pointer being inside,
 * which the mouse messages set and drawCursor consults before it shows a cursor.
 */
#include "Modules/Input/FInputModule.h"

#include "Graph/FGraphicsService.h"
#include "Modules/Core/FApplicationService.h"

#include <utility>

FInputModule::FInputModule() = default;

FInputModule::~FInputModule() {
    // Callers on other threads find no service from here on (those inside finish first).
    m_service.withdraw();
}

// With 800 logical units over a fitted span of 100 to 740, client x 420 gives 800 * 320 / 640 =
// 400. Points outside the fitted rectangle are not clamped: x 20 gives -100.
bool FInputModule::logicalPosition(const FRect& fitted, const FPoint& logical, std::int32_t x, std::int32_t y,
                                   FPoint& out) {
    if (fitted.width() <= 0 || fitted.height() <= 0) return false;
    out.x = static_cast<std::int32_t>(static_cast<std::int64_t>(logical.x) * (x - fitted.left) / fitted.width());
    out.y = static_cast<std::int32_t>(static_cast<std::int64_t>(logical.y) * (y - fitted.top) / fitted.height());
    return true;
}

namespace {

// The logical point of a mouse message; false while the picture has no room (minimised, or
// before the first layout).
bool messagePosition(LPARAM lParam, FPoint& out) {
    auto* graphics = getService<FGraphicsService>(FEngine::k_slotGraphics);
    return graphics && FInputModule::logicalPosition(graphics->fittedRectangle(), graphics->logicalSize(),
                                                     GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), out);
}

FInputListener* listener() { return getService<FInputListener>(FEngine::k_slotInputListener); }

}  // namespace

// A window missing from the tracked set marks this move as an entry. The listener then gets the
// move first and the enter second, so it already has the position when the enter arrives.
bool FInputModule::pointerMoved(HWND window, LPARAM lParam) {
    FPoint position;
    if (!messagePosition(lParam, position)) return true;
    const bool tracked = m_trackedWindows.count(window) != 0;
    // A pointer coming back at the point where it left is still a move into the window.
    if (tracked && position == m_position) return true;
    m_position = position;
    if (FInputListener* l = listener()) l->pointerMove(k_mouse, position);
    if (!tracked) {
        m_trackedWindows.insert(window);
        // Windows drops a leave request once it has reported the leave, so each entry has to ask
        // again.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, window, 0};
        TrackMouseEvent(&track);
        m_pointerInside = true;
        if (FInputListener* l = listener()) l->pointerEnter(k_mouse);
    }
    return true;
}

bool FInputModule::pointerButton(UINT message, LPARAM lParam) {
    FInputListener* l = listener();
    FPoint position;
    // A button message with no listener or no usable point still returns true, though no event is
    // sent.
    if (!l || !messagePosition(lParam, position)) return true;
    switch (message) {
        case WM_LBUTTONDOWN:
            l->pointerDown(k_mouse, k_buttonLeft, position);
            break;
        case WM_LBUTTONUP:
            l->pointerUp(k_mouse, k_buttonLeft, position);
            break;
        case WM_RBUTTONDOWN:
            l->pointerDown(k_mouse, k_buttonRight, position);
            break;
        case WM_RBUTTONUP:
            l->pointerUp(k_mouse, k_buttonRight, position);
            break;
        case WM_MBUTTONDOWN:
            l->pointerDown(k_mouse, k_buttonMiddle, position);
            break;
        case WM_MBUTTONUP:
            l->pointerUp(k_mouse, k_buttonMiddle, position);
            break;
    }
    return true;
}

void FInputModule::pointerLeft(HWND window) {
    if (FInputListener* l = listener()) l->pointerLeave(k_mouse);
    // Forgetting the window makes its next move an entry, which asks for leave tracking again.
    // m_position keeps the old point, which is why pointerMoved compares positions only for
    // tracked windows.
    m_trackedWindows.erase(window);
    m_pointerInside = false;
}

bool FInputModule::Service::handleWindowMessage(HWND window, UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
        case WM_MOUSEMOVE:
            return m_module.pointerMoved(window, lParam);
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            return m_module.pointerButton(message, lParam);
        case WM_MOUSELEAVE:
            m_module.pointerLeft(window);
            return true;
        default:
            return false;
    }
}

void FInputModule::Service::setCursor(const FSharedPtr<FCursor>& cursor) {
    FScopedLock guard(m_module.m_cursorLock);
    m_module.m_cursor = cursor;
    // Set even when the same cursor is given again, so drawCursor applies it anew.
    m_module.m_cursorChanged = true;
}

bool FInputModule::cursorVisible() const {
    FScopedLock guard(m_cursorLock);
    return m_cursorVisible;
}

// Nothing happens on the screen until drawCursor runs; hiding and showing again between two frames
// has no effect.
void FInputModule::Service::setCursorVisible(bool visible) {
    FScopedLock guard(m_module.m_cursorLock);
    m_module.m_cursorVisible = visible;
}

void FInputModule::Service::drawCursor(const FSharedPtr<F2DRenderer>&) {
    FSharedPtr<FCursor> cursor;
    bool changed = false;
    bool hide = false;
    {
        FScopedLock guard(m_module.m_cursorLock);
        // While disabled, neither hiding nor applying takes place, and a pending change stays
        // pending.
        if (!m_module.m_cursorEnabled) return;
        // m_pointerHidden lets only the first frame of a hidden spell call FCursor::hide; later
        // frames find it already set.
        if (!m_module.m_cursorVisible) {
            // Hidden at once, inside the window or not, so that a pointer coming in shows none; the
            // cursor is applied anew when it shows again.
            hide = !std::exchange(m_module.m_pointerHidden, true);
            m_module.m_cursorChanged = true;
        } else {
            // A change waits until it can be shown, so that the pointer shows it when it comes in.
            if (!m_module.m_pointerInside || !m_module.m_cursor) return;
            m_module.m_pointerHidden = false;
            // This handle keeps the cursor alive through apply, even if setCursor replaces the
            // held one after the lock is released.
            cursor = m_module.m_cursor;
            changed = std::exchange(m_module.m_cursorChanged, false);
        }
    }
    // From here on no lock is held, so setters on other threads do not wait for the system calls.
    // A null window is accepted: hide and apply both return at once.
    auto* graphics = getService<FGraphicsService>(FEngine::k_slotGraphics);
    const HWND window = graphics ? graphics->window() : nullptr;
    if (hide) FCursor::hide(window);
    else if (cursor) FCursor::apply(cursor, window, changed);
}
