#include "Support/WindowTesting.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <optional>
#include <pthread.h>
#include <thread>

namespace windowtest {
namespace {

TEST_F(WindowTest, CreationSetsUpTheWindowHidden) {
    EXPECT_EQ(messageNumbers({WM_NCCREATE, WM_CREATE, WM_SIZE}), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE}));
    EXPECT_EQ(GetWindowLongPtrA(m_window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&m_param));
    EXPECT_FALSE(IsWindowVisible(m_window));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(m_window, GWL_STYLE)) & WS_VISIBLE, 0u);

    RECT client;
    ASSERT_TRUE(GetClientRect(m_window, &client));
    EXPECT_EQ(client.right, k_clientWidth);
    EXPECT_EQ(client.bottom, k_clientHeight);
    const auto size = recorded(WM_SIZE);
    EXPECT_EQ(size[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(size[0].lParam, MAKELPARAM(k_clientWidth, k_clientHeight));

    POINT origin{0, 0};
    ClientToScreen(m_window, &origin);
    RECT outer;
    GetWindowRect(m_window, &outer);
    EXPECT_EQ(outer.left, 40);
    EXPECT_GT(origin.y, outer.top);  // below the caption
    ScreenToClient(m_window, &origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 0);
}

TEST_F(WindowTest, UnknownClassOrWindowIsAnError) {
    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    WNDCLASSEXA again{};
    again.cbSize = sizeof again;
    again.lpfnWndProc = recordingProc;
    again.lpszClassName = "windowtestclass";  // class names ignore case
    EXPECT_EQ(RegisterClassExA(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_FALSE(UnregisterClassA(k_class, nullptr));  // it still has a window
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    HWND bogus = reinterpret_cast<HWND>(0x1234);
    EXPECT_FALSE(PostMessageA(bogus, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageA(bogus, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(WindowTest, PaintComesAfterInvalidationOnlyWhenNothingElseIsQueued) {
    showAndSettle();
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // nothing invalid: no paint

    InvalidateRect(m_window, nullptr, FALSE);
    PostMessageA(m_window, WM_USER + 5, 1, 2);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 5));
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(m.hwnd, m_window);
    // Paint stays until the window is validated, here by the default procedure.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    DispatchMessageA(&m);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

    InvalidateRect(m_window, nullptr, FALSE);
    ValidateRect(m_window, nullptr);
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, QueueStatusReportsKindsPresentAndNew) {
    showAndSettle();
    GetQueueStatus(QS_ALLINPUT);
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);

    PostMessageA(m_window, WM_USER, 0, 0);
    injectKey(m_window, SDL_SCANCODE_A, true);
    InvalidateRect(m_window, nullptr, FALSE);
    const DWORD status = GetQueueStatus(QS_ALLINPUT);
    EXPECT_EQ(HIWORD(status), QS_POSTMESSAGE | QS_KEY | QS_PAINT);
    EXPECT_EQ(LOWORD(status) & (QS_POSTMESSAGE | QS_KEY), static_cast<WORD>(QS_POSTMESSAGE | QS_KEY));
    EXPECT_EQ(LOWORD(GetQueueStatus(QS_ALLINPUT)) & QS_KEY, 0);  // no longer new
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_KEY)), QS_KEY);  // the filter applies

    injectKey(m_window, SDL_SCANCODE_A, false);
    pump();
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_ALLINPUT)), 0);
}

TEST_F(WindowTest, PostQuitMessageEndsTheGetMessageLoopAfterPostedMessages) {
    PostMessageA(m_window, WM_USER + 1, 0, 0);
    PostThreadMessageA(win32::window::currentThreadId(), WM_USER + 2, 0, 0);
    PostQuitMessage(7);
    std::vector<UINT> seen;
    MSG m;
    BOOL result;
    while ((result = GetMessageA(&m, nullptr, 0, 0)) > 0) {
        seen.push_back(m.message);
        DispatchMessageA(&m);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));  // the quit was taken
}

TEST(MessageQueue, FilteredGetMessageSleepsWhileOnlyOtherMessagesAreQueued) {
    std::atomic<DWORD> id{0};
    MSG got{};
    std::thread waiter([&] {
        PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 0, 0);  // outside the filter
        id = GetCurrentThreadId();
        GetMessageA(&got, nullptr, WM_USER + 2, WM_USER + 2);
    });
    while (!id) std::this_thread::yield();
    clockid_t clock;
    ASSERT_EQ(pthread_getcpuclockid(waiter.native_handle(), &clock), 0);
    const auto cpuMs = [&] {
        timespec t{};
        clock_gettime(clock, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    };
    const double before = cpuMs();
    Sleep(300);
    const double used = cpuMs() - before;
    PostThreadMessageA(id, WM_USER + 2, 0, 0);
    waiter.join();
    EXPECT_EQ(got.message, static_cast<UINT>(WM_USER + 2));
    EXPECT_LT(used, 100.0);  // a waiting thread, not one that spins through its wait
}

TEST_F(WindowTest, SendMessageFromAnotherThreadRunsOnTheWindowThread) {
    const DWORD self = win32::window::currentThreadId();
    std::atomic<bool> done{false};
    LRESULT answer = -1;
    std::thread sender([&] {
        answer = SendMessageA(m_window, WM_USER + 9, 0, 0);  // the default procedure answers 0
        ShowWindow(m_window, SW_SHOWMINNOACTIVE);  // changes run on the window thread too
        done = true;
    });
    MSG m;
    while (!done) {
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) std::this_thread::yield();
    }
    sender.join();
    EXPECT_EQ(answer, 0);
    const auto sent = recorded(WM_USER + 9);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].thread, self);
    EXPECT_TRUE(IsIconic(m_window));
    const auto sizes = recorded(WM_SIZE);
    EXPECT_EQ(sizes.back().wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    EXPECT_EQ(sizes.back().thread, self);
}

TEST_F(WindowTest, AltF4ClosesThroughTheDefaultProcedure) {
    showAndSettle();
    recorder().keepOpenOnClose = true;
    injectKey(m_window, SDL_SCANCODE_LALT, true);
    injectKey(m_window, SDL_SCANCODE_F4, true);
    pump();
    const auto keys = recorded(WM_SYSKEYDOWN);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>(VK_F4));
    EXPECT_TRUE(keys[1].lParam & (1 << 29));  // Alt held
    EXPECT_EQ(messageNumbers({WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_TRUE(IsWindow(m_window));  // the procedure kept it open

    recorder().keepOpenOnClose = false;
    SendMessageA(m_window, WM_CLOSE, 0, 0);  // the default answer to a close destroys the window
    EXPECT_FALSE(IsWindow(m_window));
    EXPECT_EQ(recorded(WM_DESTROY).size(), 1u);
    injectKey(nullptr, SDL_SCANCODE_F4, false);
    injectKey(nullptr, SDL_SCANCODE_LALT, false);
    pump();
    EXPECT_FALSE(GetAsyncKeyState(VK_MENU) & 0x8000);
}

TEST_F(WindowTest, ShowingMinimizingAndRestoringReportSizeAndActivation) {
    ShowWindow(m_window, SW_SHOWNORMAL);
    EXPECT_TRUE(IsWindowVisible(m_window));
    EXPECT_EQ(GetForegroundWindow(), m_window);
    EXPECT_EQ(messageNumbers({WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}),
              (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_EQ(LOWORD(recorded(WM_ACTIVATE)[0].wParam), WA_ACTIVE);

    forget();
    ShowWindow(m_window, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(m_window));
    EXPECT_EQ(messageNumbers({WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_SIZE}),
              (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_SIZE}));
    EXPECT_EQ(LOWORD(recorded(WM_ACTIVATE)[0].wParam), WA_INACTIVE);
    EXPECT_EQ(recorded(WM_SIZE)[0].wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
    RECT client;
    GetClientRect(m_window, &client);
    EXPECT_EQ(client.right, 0);
    MSG m;
    InvalidateRect(m_window, nullptr, FALSE);
    pump();
    EXPECT_TRUE(recorded(WM_PAINT).empty());  // nothing to paint while minimized

    forget();
    ShowWindow(m_window, SW_RESTORE);
    EXPECT_FALSE(IsIconic(m_window));
    const auto size = recorded(WM_SIZE);
    ASSERT_EQ(size.size(), 1u);
    EXPECT_EQ(size[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
    EXPECT_EQ(size[0].lParam, MAKELPARAM(k_clientWidth, k_clientHeight));
    EXPECT_EQ(GetForegroundWindow(), m_window);
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));  // shown again: repainted

    // Minimised without activation, the window still gives up activation, and showing it
    // normally activates it again, as not minimised.
    forget();
    ShowWindow(m_window, SW_SHOWMINNOACTIVE);
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    ASSERT_EQ(recorded(WM_ACTIVATE).size(), 1u);
    EXPECT_EQ(LOWORD(recorded(WM_ACTIVATE)[0].wParam), WA_INACTIVE);
    forget();
    ShowWindow(m_window, SW_SHOWNORMAL);
    ASSERT_EQ(recorded(WM_ACTIVATE).size(), 1u);
    EXPECT_EQ(recorded(WM_ACTIVATE)[0].wParam, static_cast<WPARAM>(MAKEWPARAM(WA_ACTIVE, 0)));
    pump();

    // Display events that repeat the known state say nothing; new ones are reported.
    forget();
    injectWindowEvent(m_window, SDL_WINDOWEVENT_RESTORED);
    injectWindowEvent(m_window, SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300);
    injectWindowEvent(m_window, SDL_WINDOWEVENT_FOCUS_LOST);
    pump();
    ASSERT_EQ(recorded(WM_SIZE).size(), 1u);
    EXPECT_EQ(recorded(WM_SIZE)[0].lParam, MAKELPARAM(400, 300));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    int w = 0, h = 0;
    ASSERT_TRUE(win32::clientSize(m_window, &w, &h));
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);

    ASSERT_TRUE(ShowWindowAsync(m_window, SW_HIDE));
    EXPECT_TRUE(IsWindowVisible(m_window));  // queued for the window's thread
    pump();
    EXPECT_FALSE(IsWindowVisible(m_window));
}

// A window manager carries out a minimise after the request, when the window may already have
// been shown again: the late report restores the window rather than leaving it minimised for
// good. A minimise still wanted stays when it is reported.
TEST_F(WindowTest, AMinimiseWithdrawnBeforeTheDisplayReportsItIsUndone) {
    showAndSettle();
    ShowWindow(m_window, SW_SHOWMINNOACTIVE);
    ShowWindow(m_window, SW_SHOWNORMAL);
    pump();
    forget();
    injectWindowEvent(m_window, SDL_WINDOWEVENT_MINIMIZED);
    pump();
    EXPECT_FALSE(IsIconic(m_window));
    EXPECT_TRUE(recorded(WM_SIZE).empty());
    EXPECT_EQ(GetForegroundWindow(), m_window);

    ShowWindow(m_window, SW_MINIMIZE);
    pump();
    forget();
    injectWindowEvent(m_window, SDL_WINDOWEVENT_MINIMIZED);
    pump();
    EXPECT_TRUE(IsIconic(m_window));
    EXPECT_TRUE(recorded(WM_SIZE).empty());  // already known
}

// A full-screen device's window covers the whole display at its size, whatever its frame; a
// placement asked for meanwhile is where it goes when it no longer covers it.
TEST_F(WindowTest, ACoveringWindowTakesTheWholeDisplayAndComesBackToItsPlace) {
    showAndSettle();
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);

    ASSERT_TRUE(win32::coverDisplay(m_window, true));
    RECT client{}, outer{};
    GetClientRect(m_window, &client);
    GetWindowRect(m_window, &outer);
    EXPECT_EQ(client.right, screenW);
    EXPECT_EQ(client.bottom, screenH);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    ASSERT_EQ(recorded(WM_SIZE).size(), 1u);
    EXPECT_EQ(recorded(WM_SIZE)[0].lParam, MAKELPARAM(screenW, screenH));
    pump();
    SDL_Window* sdl = SDL_GetWindowFromID(win32::window::sdlWindowId(m_window));
    ASSERT_NE(sdl, nullptr);
    int x = -1, y = -1, w = 0, h = 0;  // no window manager here: covered by place and size
    SDL_GetWindowPosition(sdl, &x, &y);
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, screenW);
    EXPECT_EQ(h, screenH);

    // Still covering after a placement; the pop-up style changes nothing either.
    forget();
    SetWindowPos(m_window, nullptr, 100, 50, 400, 300, SWP_NOZORDER);
    SetWindowLongPtrA(m_window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
    GetClientRect(m_window, &client);
    EXPECT_EQ(client.right, screenW);
    EXPECT_EQ(client.bottom, screenH);
    EXPECT_TRUE(recorded(WM_SIZE).empty());

    ASSERT_TRUE(win32::coverDisplay(m_window, false));
    GetWindowRect(m_window, &outer);
    EXPECT_EQ(outer.left, 100);
    EXPECT_EQ(outer.right, 500);
    ASSERT_EQ(recorded(WM_SIZE).size(), 1u);
    EXPECT_EQ(recorded(WM_SIZE)[0].lParam, MAKELPARAM(400, 300));
    pump();
    EXPECT_EQ(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    EXPECT_FALSE(win32::coverDisplay(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234)), true));
}

// A window manager as the display's reports show it. Each time the layer asks SDL for a window's
// place, SDL asks the display for that place less the frame it knows the manager to draw (it
// knows none while the window is full screen, nor until the display's next report after), the
// manager puts the client area where it takes such a position to put it (the frame's corner
// there, for most) and no lower than it lets windows lie (above its panel), and the display
// reports the window there.
struct ModelManager {
    const char* name;
    RECT frame;
    bool published;  // the manager tells the frame it draws
    bool coversDisplay;  // it carries out the full-screen state
    POINT clientFromAsked;  // where the client area lands from the position the display is asked for
    LONG lowest;  // the lowest a client area may lie
};

class ModelDisplay {
public:
    ModelDisplay(HWND window, const ModelManager& manager) : m_window(window), m_manager(manager) {
        tellFrame(manager.published);
        m_sdl = SDL_GetWindowFromID(win32::window::sdlWindowId(window));
        m_asked = win32::window::askedOfDisplayForTest(window);
    }
    ~ModelDisplay() { win32::window::setWindowManagerForTest(nullptr); }

    // Carries out what the layer asked of the display since the last look, and takes the reports.
    void carryOut() {
        for (int round = 0; round < 4; ++round) {
            pump();
            const bool full = SDL_GetWindowFlags(m_sdl) & SDL_WINDOW_FULLSCREEN;
            if (full && !m_full) tellFrame(false);
            // Out of full screen the window is placed again, wherever it was.
            const bool left = m_full && !full;
            m_full = full;
            const POINT asked = win32::window::askedOfDisplayForTest(m_window);
            if (full || (!left && asked.x == m_asked.x && asked.y == m_asked.y)) return;
            m_asked = asked;
            const RECT known = m_knows ? m_manager.frame : RECT{};
            const POINT at{asked.x - known.left + m_manager.clientFromAsked.x,
                           std::min(asked.y - known.top + m_manager.clientFromAsked.y, m_manager.lowest)};
            SDL_SetWindowPosition(m_sdl, at.x, at.y);
            injectWindowEvent(m_window, SDL_WINDOWEVENT_MOVED, at.x, at.y);
            tellFrame(m_manager.published);
        }
    }
    // The player drags the window's client area to `to`.
    void drag(POINT to) {
        win32::window::endPlacementsForTest();
        SDL_SetWindowPosition(m_sdl, to.x, to.y);
        injectWindowEvent(m_window, SDL_WINDOWEVENT_MOVED, to.x, to.y);
        pump();
    }

private:
    void tellFrame(bool known) {
        m_knows = known;
        const win32::window::TestWindowManager stand{m_manager.frame, known, m_manager.coversDisplay};
        win32::window::setWindowManagerForTest(&stand);
    }

    HWND m_window;
    ModelManager m_manager;
    SDL_Window* m_sdl = nullptr;
    POINT m_asked{};
    bool m_full = false;
    bool m_knows = false;
};

// A window that leaves full screen comes back to the place it was put, however the window
// manager carries the layer's placements out: one whose frame SDL forgets in full screen, one
// that keeps windows above its panel, one that says nothing of its frame and takes a position
// asked as inside its frame's border. Its client area comes back to the same point every time
// (moved at most once by the manager's own rule), and a move of the player's is its new place.
// Each placement once became the window's place, so the window walked on by the frame, or part
// of it, at every return.
TEST_F(WindowTest, AWindowLeavingFullScreenComesBackToTheSamePointUnderAnyWindowManager) {
    constexpr LONG k_anywhere = 100000;
    const ModelManager managers[] = {
        {"forgets its frame in full screen", {1, 20, 1, 1}, true, true, {1, 20}, k_anywhere},
        {"keeps windows above its panel", {5, 24, 5, 5}, true, true, {5, 24}, 213},
        {"says nothing of its frame", {2, 29, 2, 2}, false, false, {0, 27}, k_anywhere}};
    for (const ModelManager& manager : managers) {
        SCOPED_TRACE(manager.name);
        ModelDisplay display(m_window, manager);
        RECT outer{0, 0, k_clientWidth, k_clientHeight};
        AdjustWindowRectEx(&outer, k_style, FALSE, 0);
        SetWindowPos(m_window, nullptr, 240 + outer.left, 223 + outer.top, outer.right - outer.left,
                     outer.bottom - outer.top, SWP_NOZORDER);
        showAndSettle();
        display.carryOut();
        const auto corner = [&] {
            POINT origin{0, 0};
            ClientToScreen(m_window, &origin);
            return origin;
        };
        const auto placed = [&] {
            WINDOWPLACEMENT placement{};
            GetWindowPlacement(m_window, &placement);
            return POINT{placement.rcNormalPosition.left, placement.rcNormalPosition.top};
        };
        for (const POINT home : {POINT{240, 223}, POINT{341, 334}}) {
            if (home.x != 240) display.drag(home);
            const POINT put = placed();
            for (int round = 1; round <= 3; ++round) {
                SCOPED_TRACE("return " + std::to_string(round) + " to " + std::to_string(home.x));
                ASSERT_TRUE(win32::coverDisplay(m_window, true));
                display.carryOut();
                ASSERT_TRUE(win32::coverDisplay(m_window, false));
                display.carryOut();
                EXPECT_EQ(corner().x, home.x);
                EXPECT_EQ(corner().y, std::min(home.y, manager.lowest));
                EXPECT_EQ(placed().x, put.x);
                EXPECT_EQ(placed().y, put.y);
            }
        }
        win32::window::endPlacementsForTest();
    }
}

// Full screen is left to a window manager that carries the full-screen state out: the window is
// not placed over the display first (given the display's place and size, one such manager kept
// its title bar over the top of the picture). Without one the window covers the display by its
// own place and size (the state would be asked of no one): under a manager that frames every
// window, its client area is on the display's corner and the frame off the display.
TEST_F(WindowTest, FullScreenIsLeftToAWindowManagerThatCarriesItOut) {
    struct Case {
        const char* name;
        std::optional<win32::window::TestWindowManager> manager;
        std::optional<POINT> asked;  // where SDL is asked to put the client area before full screen
    } cases[] = {
        {"no window manager", std::nullopt, POINT{0, 0}},
        {"one that carries full screen out", win32::window::TestWindowManager{{1, 20, 1, 1}, true, true}, std::nullopt},
        {"one of the older kind", win32::window::TestWindowManager{{2, 29, 2, 2}, false, false}, POINT{-2, -29}}};
    SDL_Window* sdl = SDL_GetWindowFromID(win32::window::sdlWindowId(m_window));
    ASSERT_NE(sdl, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win32::window::setWindowManagerForTest(c.manager ? &*c.manager : nullptr);
        showAndSettle();
        const POINT before = win32::window::askedOfDisplayForTest(m_window);
        ASSERT_TRUE(win32::coverDisplay(m_window, true));
        pump();
        EXPECT_EQ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) != 0, !c.asked);
        const POINT asked = win32::window::askedOfDisplayForTest(m_window);
        EXPECT_EQ(asked.x, c.asked ? c.asked->x : before.x);
        EXPECT_EQ(asked.y, c.asked ? c.asked->y : before.y);
        if (c.asked) {
            int w = 0, h = 0;
            SDL_GetWindowSize(sdl, &w, &h);
            EXPECT_EQ(w, GetSystemMetrics(SM_CXSCREEN));
            EXPECT_EQ(h, GetSystemMetrics(SM_CYSCREEN));
        }
        ASSERT_TRUE(win32::coverDisplay(m_window, false));
        pump();
        win32::window::endPlacementsForTest();
    }
}

// The display changes size: a window covering it covers it as it is now (a WM_SIZE of the new
// size), and every window hears of the change (WM_DISPLAYCHANGE with the new size); the
// display's size as the program reads it is the new one.
TEST_F(WindowTest, ADisplayThatChangesSizeIsCoveredAgainAndEveryWindowHearsOfIt) {
    win32::setDisplaySizeForTest(1920, 1080);
    showAndSettle();
    ASSERT_TRUE(win32::coverDisplay(m_window, true));
    pump();
    forget();
    win32::setDisplaySizeForTest(1024, 600);
    win32::window::reportDisplayChangeForTest();
    pump();
    pump();
    RECT client{};
    GetClientRect(m_window, &client);
    EXPECT_EQ(client.right, 1024);
    EXPECT_EQ(client.bottom, 600);
    ASSERT_FALSE(recorded(WM_SIZE).empty());
    EXPECT_EQ(recorded(WM_SIZE).back().lParam, MAKELPARAM(1024, 600));
    ASSERT_EQ(recorded(WM_DISPLAYCHANGE).size(), 1u);
    EXPECT_EQ(recorded(WM_DISPLAYCHANGE)[0].lParam, MAKELPARAM(1024, 600));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);

    // A window no longer covering it hears of the next change too; nothing comes without one.
    ASSERT_TRUE(win32::coverDisplay(m_window, false));
    pump();
    forget();
    pump();
    EXPECT_TRUE(recorded(WM_DISPLAYCHANGE).empty());
    win32::setDisplaySizeForTest(1280, 720);
    win32::window::reportDisplayChangeForTest();
    pump();
    ASSERT_EQ(recorded(WM_DISPLAYCHANGE).size(), 1u);
    EXPECT_EQ(recorded(WM_DISPLAYCHANGE)[0].lParam, MAKELPARAM(1280, 720));
    EXPECT_TRUE(recorded(WM_SIZE).empty());
}

TEST_F(WindowTest, WindowPositionFollowsTheOuterSizeOfTheClientArea) {
    showAndSettle();
    RECT outer{0, 0, 800, 600};
    ASSERT_TRUE(AdjustWindowRectEx(&outer, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, FALSE, 0));
    ASSERT_TRUE(SetWindowPos(m_window, HWND_NOTOPMOST, 100, 50, outer.right - outer.left, outer.bottom - outer.top, 0));
    RECT client;
    GetClientRect(m_window, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_EQ(recorded(WM_SIZE).back().lParam, MAKELPARAM(800, 600));
    WINDOWINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetWindowInfo(m_window, &info));
    EXPECT_EQ(info.rcWindow.left, 100);
    EXPECT_EQ(info.rcClient.right - info.rcClient.left, 800);

    // A full-screen pop-up has no frame: the outer size is the client size.
    SetWindowLongPtrA(m_window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
    SetWindowPos(m_window, nullptr, 0, 0, 800, 600, SWP_NOZORDER);
    EXPECT_EQ(recorded(WM_SIZE).back().lParam, MAKELPARAM(800, 600));
    GetClientRect(m_window, &client);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 600);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(m_window, GWL_STYLE)), WS_POPUP | WS_VISIBLE);

    const int before = static_cast<int>(recorded(WM_SIZE).size());
    SetWindowPos(m_window, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(static_cast<int>(recorded(WM_SIZE).size()), before);  // a move alone is no resize
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN) > 0 && GetSystemMetrics(SM_CYSCREEN) > 0, true);
}

TEST_F(WindowTest, CloseRequestOfTheDisplayReachesTheWindowAsClose) {
    showAndSettle();
    recorder().keepOpenOnClose = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;  // what a SIGINT or SIGTERM becomes
    ASSERT_TRUE(win32::window::injectEvent(quit));
    injectWindowEvent(m_window, SDL_WINDOWEVENT_CLOSE);
    pump();
    const auto closes = recorded(WM_CLOSE);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0].hwnd, m_window);

    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    ASSERT_NE(current.sa_handler, SIG_DFL);  // the display turned the signal into a close request
    forget();
    raise(SIGTERM);
    pump();
    EXPECT_EQ(recorded(WM_CLOSE).size(), 1u);
    EXPECT_TRUE(IsWindow(m_window));
}

TEST_F(WindowTest, PresentedPicturesAreStretchedOverTheClientAreaOrAnAreaOfIt) {
    showAndSettle();
    const std::uint32_t picture[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FFFFFFu};
    ASSERT_TRUE(win32::presentPixels(m_window, picture, 2, 2, 8));
    SDL_Window* sdl = SDL_GetWindowFromID(win32::window::sdlWindowId(m_window));
    ASSERT_NE(sdl, nullptr);
    SDL_Surface* surface = SDL_GetWindowSurface(sdl);
    ASSERT_EQ(surface->w, k_clientWidth);
    auto pixel = [&](int x, int y) {
        Uint8 r, g, b;
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        SDL_GetRGB(*reinterpret_cast<const Uint32*>(row + x * 4), surface->format, &r, &g, &b);
        return (r << 16) | (g << 8) | b;
    };
    EXPECT_EQ(pixel(0, 0), 0xFF0000);
    EXPECT_EQ(pixel(k_clientWidth - 1, 0), 0x00FF00);
    EXPECT_EQ(pixel(0, k_clientHeight - 1), 0x0000FF);
    EXPECT_EQ(pixel(k_clientWidth - 1, k_clientHeight - 1), 0xFFFFFF);

    // Over an area of the client area: the picture there, black around it.
    const RECT area{100, 40, 200, 200};
    ASSERT_TRUE(win32::presentPixels(m_window, picture, 2, 2, 8, &area));
    surface = SDL_GetWindowSurface(sdl);
    EXPECT_EQ(pixel(100, 40), 0xFF0000);
    EXPECT_EQ(pixel(199, 199), 0xFFFFFF);
    for (const POINT& outside : {POINT{99, 100}, POINT{200, 100}, POINT{150, 39}, POINT{150, 200}, POINT{0, 0},
                                 POINT{k_clientWidth - 1, k_clientHeight - 1}})
        EXPECT_EQ(pixel(outside.x, outside.y), 0) << outside.x << "," << outside.y;
    const RECT empty{100, 40, 100, 200};
    EXPECT_FALSE(win32::presentPixels(m_window, picture, 2, 2, 8, &empty));

    // Where the display lost the picture (the window uncovered, or mapped again after being
    // minimised), the last one is shown again: a still frame is not presented anew.
    EXPECT_EQ(win32::window::picturesShownAgain(m_window), 0u);
    injectWindowEvent(m_window, SDL_WINDOWEVENT_EXPOSED);
    pump();
    EXPECT_EQ(win32::window::picturesShownAgain(m_window), 1u);

    EXPECT_FALSE(win32::presentPixels(m_window, picture, 2, 2, 4));  // pitch shorter than a row
    DestroyWindow(m_window);
    EXPECT_FALSE(win32::presentPixels(m_window, picture, 2, 2, 8));
    EXPECT_FALSE(win32::clientSize(m_window, nullptr, nullptr));
}

}  // namespace
}  // namespace windowtest
