// The input module turns the window's mouse messages into pointer events in logical screen
// coordinates for the input listener, and holds the mouse cursor shown over the window: while
// the cursor is not visible, the system pointer is hidden over the window too.
// Keyboard input does not pass through it.
#pragma once

#include "Modules/Input/FCursor.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FModule.h"
#include "Graph/FInputService.h"
#include "Graph/FRect.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FSyncWindows.h"
#include "Win32/Windows.h"

#include <atomic>
#include <cstdint>
#include <set>

class F2DRenderer;

class FInputModule : public FModule {
public:
    static constexpr std::int32_t k_mouse = 0;
    static constexpr std::int32_t k_buttonLeft = 8;
    static constexpr std::int32_t k_buttonRight = 9;
    static constexpr std::int32_t k_buttonMiddle = 10;

    // Main thread. Publishes the input service.
    FInputModule();
    ~FInputModule() override;

    // The logical point of a client point when the logical screen (`logical` wide and high) fills
    // `fitted`; false, and nothing written, when the fitted rectangle is empty. Any thread.
    static bool logicalPosition(const FRect& fitted, const FPoint& logical, std::int32_t x, std::int32_t y,
                                FPoint& out);

    // Any thread.
    FInputService& service() { return m_service; }
    // Any thread: whether the cursor is to be shown (its last setCursorVisible).
    bool cursorVisible() const;

private:
    class Service : public FInputService {
    public:
        explicit Service(FInputModule& module) : m_module(module) {}
        void update(std::uint32_t, bool) override {}
        void drawCursor(const FSharedPtr<F2DRenderer>& renderer) override;
        void setCursorEnabled(bool enabled) override { m_module.m_cursorEnabled = enabled; }
        void setCursor(const FSharedPtr<FCursor>& cursor) override;
        void setCursorVisible(bool visible) override;
        void setCursorVisibleNow(bool visible) override { setCursorVisible(visible); }
        bool handleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
        void onHoverFeedback(std::int32_t, std::int32_t) override {}

    private:
        FInputModule& m_module;
    };

    bool pointerMoved(HWND window, LPARAM lParam);
    bool pointerButton(UINT message, LPARAM lParam);
    void pointerLeft(HWND window);

    Service m_service{*this};
    // The held cursor and the visible and changed flags. Setters from any thread take this lock
    // rather than queueing their change for the call queue's draining thread: the frame that
    // draws the cursor reads them under it, so a change shows at the same frame either way.
    mutable FMutexWindows m_cursorLock;
    FSharedPtr<FCursor> m_cursor;
    FPoint m_position{-1, -1};  // main thread
    std::atomic<bool> m_cursorEnabled{true};
    bool m_cursorVisible = true;
    bool m_pointerInside = false;  // main thread
    bool m_cursorChanged = true;
    bool m_pointerHidden = false;  // the system pointer is hidden over the window
    std::set<HWND> m_trackedWindows;  // windows asked to report the pointer leaving; main thread
};
