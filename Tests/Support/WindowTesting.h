// Test fixture for the windowing tests: a window class whose procedure records every message
// (and then behaves like the engine's: user data from the creation parameter, default handling
// for the rest), a window of it, a message pump, and injection of display events.
#pragma once

#include "Support/TestEnvironment.h"
#include "Win32/DialogInternal.h"
#include "Win32/WindowInternal.h"
#include "Win32/WindowSurface.h"
#include "Win32/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

namespace windowtest {

struct Recorded {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD thread;
};

struct Recorder {
    std::mutex lock;
    std::vector<Recorded> log;
    bool keepOpenOnClose = false;  // WM_CLOSE is handled without destroying the window
    LRESULT copyDataAnswer = 0;
    ULONG_PTR copyDataTag = 0;
    std::vector<BYTE> copyData;
    BYTE keyboardAtKeyDown[256] = {};
};

inline Recorder& recorder() {
    static Recorder r;
    return r;
}

inline LRESULT CALLBACK recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Recorder& r = recorder();
    {
        std::lock_guard guard(r.lock);
        r.log.push_back({hwnd, message, wParam, lParam, win32::window::currentThreadId()});
    }
    switch (message) {
        case WM_CREATE:
            SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
            return 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            GetKeyboardState(r.keyboardAtKeyDown);
            break;
        case WM_COPYDATA: {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            std::lock_guard guard(r.lock);
            r.copyDataTag = cds->dwData;
            r.copyData.assign(static_cast<const BYTE*>(cds->lpData),
                              static_cast<const BYTE*>(cds->lpData) + cds->cbData);
            return r.copyDataAnswer;
        }
        case WM_CLOSE:
            if (r.keepOpenOnClose) return 0;
            break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Takes and dispatches everything the calling thread's queue holds.
inline void pump() {
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageA(&m);
}

inline void injectKey(HWND window, SDL_Scancode key, bool down, Uint16 mod = KMOD_NUM, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = win32::window::sdlWindowId(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = key;
    e.key.keysym.mod = mod;
    ASSERT_TRUE(win32::window::injectEvent(e));
}

inline void injectMotion(HWND window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = win32::window::sdlWindowId(window);
    e.motion.x = x;
    e.motion.y = y;
    ASSERT_TRUE(win32::window::injectEvent(e));
}

inline void injectButton(HWND window, Uint8 button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = win32::window::sdlWindowId(window);
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    ASSERT_TRUE(win32::window::injectEvent(e));
}

inline void injectWheel(HWND window, int clicks) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = win32::window::sdlWindowId(window);
    e.wheel.y = clicks;
    ASSERT_TRUE(win32::window::injectEvent(e));
}

inline void injectWindowEvent(HWND window, Uint8 event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = win32::window::sdlWindowId(window);
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    ASSERT_TRUE(win32::window::injectEvent(e));
}

// The display gives a window another size (a window manager, a display that changed): SDL's
// window takes it, and SDL reports it.
inline void displayResizes(HWND window, int width, int height) {
    SDL_Window* sdl = SDL_GetWindowFromID(win32::window::sdlWindowId(window));
    ASSERT_NE(sdl, nullptr);
    SDL_SetWindowSize(sdl, width, height);
}

// A click of the left button at a point of a window's client area.
inline void injectClick(HWND window, POINT at) {
    injectMotion(window, at.x, at.y);
    injectButton(window, SDL_BUTTON_LEFT, true, at.x, at.y);
    injectButton(window, SDL_BUTTON_LEFT, false, at.x, at.y);
}

// A key pressed and let go.
inline void injectKeyPress(HWND window, SDL_Scancode key) {
    injectKey(window, key, true);
    injectKey(window, key, false);
}

// Plays a modal box (a message box or a dialog) from a test: each time the box's loop runs out
// of messages, the next step runs with the box's window, injecting pointer and key events as a
// player would; after the last step the box stays until it ends. While a script is set, boxes
// show under the test harness too. Steps run on the box's thread.
class BoxScript {
public:
    using Step = std::function<void(HWND box)>;
    explicit BoxScript(std::vector<Step> steps = {}) { play(std::move(steps)); }
    ~BoxScript() { win32::dialog::setModalDriverForTest({}); }
    BoxScript(const BoxScript&) = delete;
    BoxScript& operator=(const BoxScript&) = delete;

    // Replaces the steps still to run (for the next box).
    void play(std::vector<Step> steps) {
        std::lock_guard guard(m_lock);
        m_steps = std::move(steps);
        m_next = 0;
        win32::dialog::setModalDriverForTest([this](HWND box) { step(box); });
    }
    // How many boxes came up.
    int boxes() const {
        std::lock_guard guard(m_lock);
        return static_cast<int>(m_seen.size());
    }

private:
    void step(HWND box) {
        Step next;
        {
            std::lock_guard guard(m_lock);
            if (std::find(m_seen.begin(), m_seen.end(), box) == m_seen.end()) m_seen.push_back(box);
            if (m_next >= m_steps.size()) return;
            next = m_steps[m_next++];
        }
        next(box);
    }

    mutable std::mutex m_lock;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    std::vector<HWND> m_seen;
};

class WindowTest : public testing::Test {
protected:
    static constexpr const char* k_class = "WindowTestClass";
    static constexpr int k_clientWidth = 320;
    static constexpr int k_clientHeight = 240;
    static constexpr DWORD k_style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

    void SetUp() override {
        {
            std::lock_guard guard(recorder().lock);
            recorder().log.clear();
            recorder().keepOpenOnClose = false;
            recorder().copyData.clear();
        }
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = recordingProc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = k_class;
        ASSERT_NE(RegisterClassExA(&wc), 0);
        RECT outer{0, 0, k_clientWidth, k_clientHeight};
        AdjustWindowRectEx(&outer, k_style, FALSE, 0);
        m_window = CreateWindowExA(0, k_class, "Window test", k_style, 40, 30, outer.right - outer.left,
                                   outer.bottom - outer.top, nullptr, nullptr, nullptr, &m_param);
        ASSERT_NE(m_window, nullptr);
    }

    void TearDown() override {
        if (IsWindow(m_window)) DestroyWindow(m_window);
        pump();
        // The display's own again: no stand-in window manager, pointer or size.
        win32::window::setWindowManagerForTest(nullptr);
        win32::window::setPointerOnDisplayForTest(nullptr);
        win32::setDisplaySizeForTest(0, 0);
        EXPECT_TRUE(UnregisterClassA(k_class, nullptr));
    }

    static std::vector<Recorded> recorded() {
        std::lock_guard guard(recorder().lock);
        return recorder().log;
    }

    static std::vector<Recorded> recorded(UINT message) {
        auto all = recorded();
        all.erase(std::remove_if(all.begin(), all.end(), [&](const Recorded& r) { return r.message != message; }),
                  all.end());
        return all;
    }

    static std::vector<UINT> messageNumbers(std::initializer_list<UINT> ofInterest) {
        std::vector<UINT> out;
        for (const Recorded& r : recorded()) {
            if (std::find(ofInterest.begin(), ofInterest.end(), r.message) != ofInterest.end())
                out.push_back(r.message);
        }
        return out;
    }

    static void forget() {
        std::lock_guard guard(recorder().lock);
        recorder().log.clear();
    }

    void showAndSettle() {
        ShowWindow(m_window, SW_SHOWNORMAL);
        pump();
        forget();
    }

    testsupport::ScopedUserEnvironment m_environment;  // class sockets go to a private folder
    int m_param = 0;
    HWND m_window = nullptr;
};

}  // namespace windowtest
