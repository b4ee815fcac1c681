#include "Support/WindowTesting.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <optional>
#include <pthread.h>
#include <thread>
#include <utility>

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
    displayResizes(m_window, 400, 300);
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
    pump();  // asked of the display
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

// A display and its window manager as the layer meets them. The layer's requests wait until the
// test has the manager carry them out, in order and the way it takes them: a client area asked for
// lands there (no lower than the manager lets windows lie: above its panel), full screen covers the
// display, and leaving it puts the window back where the manager saved it before. The display's
// reports are prompts to look at what it shows, whatever they say.
class ModelDisplay final : public win32::window::DisplayWindows {
public:
    enum Kind { placement, fullScreen, windowed };
    struct Request {
        Kind kind;
        RECT client;
    };

    explicit ModelDisplay(HWND window, LONG lowest = 100000) : m_window(window), m_lowest(lowest) {
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        RECT client{};
        GetClientRect(window, &client);
        m_shown.client = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        const win32::window::TestWindowManager manager{{1, 20, 1, 1}, true};
        win32::window::setWindowManagerForTest(&manager);
        win32::window::setDisplayWindowsForTest(this);
    }
    ~ModelDisplay() override {
        win32::window::setDisplayWindowsForTest(nullptr);
        win32::window::setWindowManagerForTest(nullptr);
    }

    void prepare(SDL_Window*) override {}
    void place(SDL_Window*, const RECT& client, bool) override { ask({placement, client}); }
    void askFullScreen(SDL_Window*, bool on) override { ask({on ? fullScreen : windowed, {}}); }
    void setFramed(SDL_Window*, bool) override {}
    bool look(SDL_Window* window, win32::window::DisplayShown* shown) override {
        *shown = m_shown;
        shown->hidden = !(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN);
        return true;
    }

    // The layer's turn, then the manager carries out what it was asked and the display reports it.
    void carryOut() {
        pump();
        for (const Request& r : m_requests) {
            switch (r.kind) {
                case placement: {
                    const LONG y = std::min(r.client.top, m_lowest);
                    m_shown.client = RECT{r.client.left, y, r.client.right, y + r.client.bottom - r.client.top};
                    break;
                }
                case fullScreen:
                    if (m_shown.fullScreen) break;
                    m_saved = m_shown.client;
                    m_shown.client = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
                    m_shown.fullScreen = true;
                    break;
                case windowed:
                    if (!m_shown.fullScreen) break;
                    m_shown.client = m_saved;
                    m_shown.fullScreen = false;
                    break;
            }
        }
        m_requests.clear();
        report(m_shown.client.left, m_shown.client.top);
    }
    // The manager moves the window's client area to `to` on its own (a keyboard move, a program's).
    void moveTo(POINT to) {
        m_shown.client = RECT{to.x, to.y, to.x + m_shown.client.right - m_shown.client.left,
                              to.y + m_shown.client.bottom - m_shown.client.top};
        report(to.x, to.y);
    }
    // A report that comes after the window moved on from where it says.
    void report(int x, int y) {
        injectWindowEvent(m_window, SDL_WINDOWEVENT_MOVED, x, y);
        pump();
    }
    // What the layer asked since the last call.
    std::vector<Request> asked() {
        pump();
        return std::exchange(m_asked, {});
    }

private:
    void ask(const Request& request) {
        m_requests.push_back(request);
        m_asked.push_back(request);
    }

    HWND m_window;
    LONG m_lowest;
    win32::window::DisplayShown m_shown;
    RECT m_saved{};
    std::vector<Request> m_requests, m_asked;
};

POINT clientCorner(HWND window) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return origin;
}

// Where the window returns to: its normal position's client area.
POINT placedCorner(HWND window) {
    WINDOWPLACEMENT placement{};
    GetWindowPlacement(window, &placement);
    RECT outer = placement.rcNormalPosition;
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), FALSE, 0);
    return POINT{outer.left - frame.left, outer.top - frame.top};
}

// A window that leaves full screen comes back to its place, however the window manager carries
// the layer's requests out and whatever the display reports late: its client area comes back to
// the same point every time (moved at most once by the manager's own rule, above its panel), and a
// move of the manager's own, made right after the window came back, is its new place. The layer
// once took a late report of the full-screen place (0,0) for the manager carrying out its
// placement off the point asked, and asked again moved by the whole place: the window came back
// at twice its place; and it took any move in the two seconds after a placement for the manager
// carrying that placement out, so the manager's own move was undone.
TEST_F(WindowTest, AWindowLeavingFullScreenComesBackToItsPlaceWhateverTheDisplayReports) {
    struct Case {
        const char* name;
        LONG lowest;
        POINT lateReport;  // what the display reports after each return, late
    } cases[] = {{"the manager puts the window where asked", 100000, {0, 0}},
                 {"the manager keeps windows above its panel", 213, {0, 0}},
                 {"the display reports where the frame was", 100000, {239, 203}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetWindowPos(m_window, nullptr, 239, 203, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
        ModelDisplay display(m_window, c.lowest);
        showAndSettle();
        display.carryOut();
        const POINT home{240, std::min<LONG>(223, c.lowest)};
        ASSERT_EQ(clientCorner(m_window).x, home.x);
        ASSERT_EQ(clientCorner(m_window).y, home.y);
        for (const POINT place : {home, POINT{341, std::min<LONG>(334, c.lowest)}}) {
            for (int round = 1; round <= 3; ++round) {
                SCOPED_TRACE("return " + std::to_string(round) + " to " + std::to_string(place.x));
                ASSERT_TRUE(win32::coverDisplay(m_window, true));
                display.carryOut();
                ASSERT_TRUE(win32::coverDisplay(m_window, false));
                display.carryOut();
                EXPECT_EQ(clientCorner(m_window).x, place.x);
                EXPECT_EQ(clientCorner(m_window).y, place.y);
                display.asked();
                display.report(c.lateReport.x, c.lateReport.y);
                EXPECT_TRUE(display.asked().empty());  // nothing more is asked of the display
                EXPECT_EQ(clientCorner(m_window).x, place.x);
                EXPECT_EQ(placedCorner(m_window).x, place.x);
                EXPECT_EQ(placedCorner(m_window).y, place.y);
            }
            // The manager moves the window right after it came back: that is its place from now on.
            display.moveTo(POINT{341, 334});
        }
        ASSERT_TRUE(win32::coverDisplay(m_window, true));
        display.carryOut();
        ASSERT_TRUE(win32::coverDisplay(m_window, false));
        display.carryOut();
        EXPECT_EQ(clientCorner(m_window).x, 341);
        EXPECT_EQ(clientCorner(m_window).y, std::min<LONG>(334, c.lowest));
        ShowWindow(m_window, SW_HIDE);
        pump();
    }
}

// A window goes full screen as the graphics module takes it there, in one turn: shown (at its
// creation, when it starts full screen), placed at the display's corner at the picture's size, made
// to cover the display, given the pop-up style. The display is asked for the full-screen state
// alone, never for the window's own place and size on the way (a framed window at the corner,
// shown for moments before the manager covered the display with it, 800 x 563 under one manager).
// What the display shows of the window before the manager covers the display with it (its earlier
// place and size) changes nothing; once it has, the covering window has the size the display gives.
TEST_F(WindowTest, AWindowGoesFullScreenWithNoWindowOnTheWay) {
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "at the start" : "from a window");
        ModelDisplay display(m_window);
        if (!atStart) {
            showAndSettle();
            display.carryOut();
            display.asked();
        }
        ShowWindow(m_window, SW_SHOWNORMAL);
        SetWindowPos(m_window, nullptr, 0, 0, 800, 600, SWP_NOZORDER);
        ASSERT_TRUE(win32::coverDisplay(m_window, true));
        SetWindowLongPtrA(m_window, GWL_STYLE, static_cast<LONG_PTR>(WS_POPUP | WS_VISIBLE));
        ShowWindow(m_window, SW_SHOWNORMAL);
        const std::vector<ModelDisplay::Request> asked = display.asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, ModelDisplay::fullScreen);
        SDL_Window* sdl = SDL_GetWindowFromID(win32::window::sdlWindowId(m_window));
        ASSERT_NE(sdl, nullptr);
        EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_SHOWN);

        forget();
        display.report(40, 30);  // the window where it was, before the manager took it
        RECT client{};
        GetClientRect(m_window, &client);
        EXPECT_EQ(client.right, screenW);
        EXPECT_EQ(client.bottom, screenH);
        EXPECT_TRUE(recorded(WM_SIZE).empty());
        display.carryOut();
        GetClientRect(m_window, &client);
        EXPECT_EQ(client.right, screenW);
        EXPECT_TRUE(recorded(WM_SIZE).empty());

        ASSERT_TRUE(win32::coverDisplay(m_window, false));
        SetWindowLongPtrA(m_window, GWL_STYLE, static_cast<LONG_PTR>(k_style | WS_VISIBLE));
        ShowWindow(m_window, SW_HIDE);
        pump();
    }
}

// Full screen is left to a window manager that carries the full-screen state out: the window is
// not placed over the display first (given the display's place and size, one such manager kept
// its title bar over the top of the picture). Without one the window covers the display by its
// own place and size (the state would be asked of no one): its client area on the display's
// corner, any frame a manager draws around it off the display.
TEST_F(WindowTest, FullScreenIsLeftToAWindowManagerThatCarriesItOut) {
    for (const bool covers : {true, false}) {
        SCOPED_TRACE(covers ? "a manager that carries full screen out" : "none that does");
        ModelDisplay display(m_window);
        const win32::window::TestWindowManager manager{{2, 29, 2, 2}, covers};
        win32::window::setWindowManagerForTest(&manager);
        showAndSettle();
        display.asked();
        ASSERT_TRUE(win32::coverDisplay(m_window, true));
        const std::vector<ModelDisplay::Request> asked = display.asked();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, covers ? ModelDisplay::fullScreen : ModelDisplay::placement);
        if (!covers) {
            EXPECT_EQ(asked[0].client.left, 0);
            EXPECT_EQ(asked[0].client.top, 0);
            EXPECT_EQ(asked[0].client.right, GetSystemMetrics(SM_CXSCREEN));
            EXPECT_EQ(asked[0].client.bottom, GetSystemMetrics(SM_CYSCREEN));
        }
        ASSERT_TRUE(win32::coverDisplay(m_window, false));
        pump();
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
