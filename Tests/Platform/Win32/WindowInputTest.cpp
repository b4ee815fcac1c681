#include "Support/WindowTesting.h"

namespace windowtest {
namespace {

constexpr LPARAM k_extended = 1 << 24;

struct KeyCase {
    SDL_Scancode key;
    Uint16 mod;
    WPARAM virtualKey;
    int scanCode;
    bool extended;
};

TEST_F(WindowTest, KeysArriveWithVirtualKeyAndScanCodeBits) {
    showAndSettle();
    const KeyCase cases[] = {
        {SDL_SCANCODE_TAB, KMOD_NUM, VK_TAB, 0x0F, false},
        {SDL_SCANCODE_RETURN, KMOD_NUM, VK_RETURN, 0x1C, false},
        {SDL_SCANCODE_KP_ENTER, KMOD_NUM, VK_RETURN, 0x1C, true},
        {SDL_SCANCODE_F1, KMOD_NUM, VK_F1, 0x3B, false},
        {SDL_SCANCODE_F12, KMOD_NUM, VK_F12, 0x58, false},
        {SDL_SCANCODE_A, KMOD_NUM, 'A', 0x1E, false},
        {SDL_SCANCODE_Z, KMOD_NUM, 'Z', 0x2C, false},
        {SDL_SCANCODE_0, KMOD_NUM, '0', 0x0B, false},
        {SDL_SCANCODE_ESCAPE, KMOD_NUM, VK_ESCAPE, 0x01, false},
        {SDL_SCANCODE_LEFT, KMOD_NUM, VK_LEFT, 0x4B, true},
        {SDL_SCANCODE_PAGEDOWN, KMOD_NUM, VK_NEXT, 0x51, true},
        {SDL_SCANCODE_DELETE, KMOD_NUM, VK_DELETE, 0x53, true},
        {SDL_SCANCODE_KP_8, KMOD_NUM, VK_NUMPAD8, 0x48, false},
        {SDL_SCANCODE_KP_8, KMOD_NONE, VK_UP, 0x48, false},  // NumLock off: the keypad moves
        {SDL_SCANCODE_SEMICOLON, KMOD_NUM, VK_OEM_1, 0x27, false},
        {SDL_SCANCODE_RCTRL, KMOD_NUM, VK_CONTROL, 0x1D, true},
        {SDL_SCANCODE_RSHIFT, KMOD_NUM, VK_SHIFT, 0x36, false},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        forget();
        injectKey(m_window, c.key, true, c.mod);
        injectKey(m_window, c.key, false, c.mod);
        pump();
        const auto down = recorded(WM_KEYDOWN);
        const auto up = recorded(WM_KEYUP);
        ASSERT_EQ(down.size(), 1u);
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(down[0].wParam, c.virtualKey);
        EXPECT_EQ(down[0].lParam, MAKELPARAM(1, c.scanCode | (c.extended ? 0x100 : 0)));  // bits 29-31 clear
        EXPECT_EQ(up[0].wParam, c.virtualKey);
        EXPECT_EQ(static_cast<DWORD>(up[0].lParam),
                  0xC0000001u | (static_cast<DWORD>(c.scanCode) << 16) | (c.extended ? k_extended : 0));
    }
}

TEST_F(WindowTest, HeldKeysRepeatWithThePreviousStateBit) {
    showAndSettle();
    injectKey(m_window, SDL_SCANCODE_B, true);
    injectKey(m_window, SDL_SCANCODE_B, true, KMOD_NUM, true);
    injectKey(m_window, SDL_SCANCODE_B, true, KMOD_NUM, true);
    injectKey(m_window, SDL_SCANCODE_B, false);
    pump();
    const auto down = recorded(WM_KEYDOWN);
    ASSERT_EQ(down.size(), 3u);
    EXPECT_FALSE(down[0].lParam & (1 << 30));
    EXPECT_TRUE(down[1].lParam & (1 << 30));
    EXPECT_TRUE(down[2].lParam & (1 << 30));
    EXPECT_EQ(recorded(WM_KEYUP).size(), 1u);
}

TEST_F(WindowTest, KeyStateFollowsTheMessagesTaken) {
    const auto keyState = [](int key) {
        BYTE keys[256];
        GetKeyboardState(keys);
        return keys[key];
    };
    showAndSettle();
    injectKey(m_window, SDL_SCANCODE_LSHIFT, true);
    injectKey(m_window, SDL_SCANCODE_TAB, true);
    EXPECT_FALSE(keyState(VK_SHIFT) & 0x80);  // not yet taken from the queue
    pump();
    const auto down = recorded(WM_KEYDOWN);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_EQ(down[0].wParam, static_cast<WPARAM>(VK_SHIFT));
    EXPECT_EQ((down[0].lParam >> 16) & 0xFF, 0x2A);
    EXPECT_EQ(down[1].wParam, static_cast<WPARAM>(VK_TAB));
    const BYTE* state = recorder().keyboardAtKeyDown;  // as the procedure saw it for Tab
    EXPECT_TRUE(state[VK_SHIFT] & 0x80);
    EXPECT_TRUE(state[VK_LSHIFT] & 0x80);
    EXPECT_FALSE(state[VK_RSHIFT] & 0x80);
    EXPECT_TRUE(state[VK_TAB] & 0x80);
    EXPECT_TRUE(keyState(VK_SHIFT) & 0x80);
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);

    injectKey(m_window, SDL_SCANCODE_TAB, false);
    injectKey(m_window, SDL_SCANCODE_LSHIFT, false);
    pump();
    EXPECT_FALSE(keyState(VK_SHIFT) & 0x80);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
    injectKey(m_window, SDL_SCANCODE_A, true, KMOD_CAPS);
    injectKey(m_window, SDL_SCANCODE_A, false, KMOD_CAPS);
    pump();
    EXPECT_EQ(keyState(VK_CAPITAL) & 1, 1);  // the toggle follows the lock
    injectKey(m_window, SDL_SCANCODE_A, false, KMOD_NONE);
    pump();
    EXPECT_EQ(keyState(VK_CAPITAL) & 1, 0);
}

TEST(WindowKeyboard, CharactersOfAUsLayout) {
    struct Case {
        UINT key;
        bool shift, caps, control;
        char16_t expected;
    };
    const Case cases[] = {
        {'A', false, false, false, u'a'},        {'A', true, false, false, u'A'},
        {'A', false, true, false, u'A'},         {'A', true, true, false, u'a'},
        {'1', false, false, false, u'1'},        {'1', true, false, false, u'!'},
        {'0', true, false, false, u')'},         {VK_OEM_1, true, false, false, u':'},
        {VK_OEM_7, false, false, false, u'\''},  {VK_OEM_2, true, false, false, u'?'},
        {VK_SPACE, false, false, false, u' '},   {VK_RETURN, false, false, false, u'\r'},
        {VK_NUMPAD7, false, false, false, u'7'}, {VK_DIVIDE, false, false, false, u'/'},
        {'C', false, false, true, 0x03},         {VK_F1, false, false, false, 0},
        {VK_LEFT, false, false, false, 0},       {VK_SHIFT, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        BYTE state[256] = {};
        if (c.shift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
        if (c.control) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
        if (c.caps) state[VK_CAPITAL] = 0x01;
        WCHAR buffer[4] = {u'x', u'x', u'x', u'x'};
        const int n = ToUnicode(c.key, 0, state, buffer, 4, 0);
        EXPECT_EQ(n, c.expected ? 1 : 0);
        if (c.expected) {
            EXPECT_EQ(buffer[0], c.expected);
        }
    }
    BYTE state[256] = {};
    WCHAR buffer[4];
    EXPECT_EQ(ToUnicode('A', 0x8000 | 0x1E, state, buffer, 4, 0), 0);  // a key going up gives nothing
    EXPECT_EQ(ToUnicode('A', 0x1E, nullptr, buffer, 4, 0), 0);
}

TEST_F(WindowTest, MouseMessagesCarryClientPointsAndButtonFlags) {
    showAndSettle();
    injectMotion(m_window, 10, 20);
    injectButton(m_window, SDL_BUTTON_LEFT, true, 11, 21);
    injectMotion(m_window, 12, 22);
    injectButton(m_window, SDL_BUTTON_RIGHT, true, 12, 22);
    injectButton(m_window, SDL_BUTTON_RIGHT, false, 12, 22);
    injectButton(m_window, SDL_BUTTON_LEFT, false, 13, 23);
    injectWheel(m_window, -1);
    pump();

    const std::vector<UINT> expected{WM_SETCURSOR,   WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_SETCURSOR, WM_MOUSEMOVE,
                                     WM_RBUTTONDOWN, WM_RBUTTONUP, WM_LBUTTONUP,   WM_MOUSEWHEEL};
    EXPECT_EQ(messageNumbers({WM_SETCURSOR, WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                              WM_MOUSEWHEEL}),
              expected);
    const auto moves = recorded(WM_MOUSEMOVE);
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(moves[0].wParam, 0u);
    EXPECT_EQ(moves[1].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(recorded(WM_LBUTTONDOWN)[0].lParam, MAKELPARAM(11, 21));
    EXPECT_EQ(recorded(WM_LBUTTONDOWN)[0].wParam, static_cast<WPARAM>(MK_LBUTTON));
    EXPECT_EQ(recorded(WM_RBUTTONDOWN)[0].wParam, static_cast<WPARAM>(MK_LBUTTON | MK_RBUTTON));
    EXPECT_EQ(recorded(WM_LBUTTONUP)[0].wParam, 0u);
    EXPECT_EQ(recorded(WM_SETCURSOR)[0].lParam, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_ARROW));  // the class cursor, set by the default procedure
    const auto turns = recorded(WM_MOUSEWHEEL);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(turns[0].wParam), -WHEEL_DELTA);
    POINT screen{13, 23};
    ClientToScreen(m_window, &screen);
    EXPECT_EQ(turns[0].lParam, MAKELPARAM(screen.x, screen.y));  // wheel points are on the screen
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, screen.x);
    EXPECT_EQ(cursor.y, screen.y);
}

// SDL gives a press the pointer's place at its last motion in the window. Where the window has
// not moved since, that is where the press lands, wherever the pointer went after it (the display
// asked when the press is taken would say where it is by then: a press at 10,20 followed by a move
// landed at 60,20). Where the window moved or changed size under a still pointer since (a window
// manager's drag, a change of mode), SDL's place is left behind, and it may name no window at all:
// the press lands where the display says the pointer is, after a move there; such a press was once
// dropped, or landed where the pointer had been in the window before.
TEST_F(WindowTest, APressLandsWhereItWasMadeOrWhereTheDisplaySaysThePointerIs) {
    showAndSettle();
    SDL_Window* sdl = SDL_GetWindowFromID(win32::window::sdlWindowId(m_window));
    ASSERT_NE(sdl, nullptr);
    struct Case {
        const char* name;
        bool named;  // SDL names the window
        bool moved;  // the window moved under the pointer since its last motion
        POINT lands;
        bool movesFirst;  // a WM_MOUSEMOVE comes before the press
    } cases[] = {{"the window still", true, false, {10, 20}, false},
                 {"SDL names none", false, false, {150, 100}, true},
                 {"the window moved", true, true, {150, 100}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win32::window::setPointerOnDisplayForTest(nullptr);
        injectMotion(m_window, 10, 20);
        pump();
        if (c.moved) {
            int x = 0, y = 0;
            SDL_GetWindowPosition(sdl, &x, &y);
            SDL_SetWindowPosition(sdl, x + 30, y + 10);
            injectWindowEvent(m_window, SDL_WINDOWEVENT_MOVED, x + 30, y + 10);
            pump();
        }
        // The pointer has gone on since the press: where the display says it is now.
        POINT under{c.moved ? 150 : 60, c.moved ? 100 : 20};
        if (!c.named) under = POINT{150, 100};
        ClientToScreen(m_window, &under);
        win32::window::setPointerOnDisplayForTest(&under);
        forget();
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = c.named ? win32::window::sdlWindowId(m_window) : 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = 10;  // where SDL last saw the pointer in the window
        e.button.y = 20;
        ASSERT_TRUE(win32::window::injectEvent(e));
        e.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        ASSERT_TRUE(win32::window::injectEvent(e));
        pump();
        ASSERT_EQ(recorded(WM_LBUTTONDOWN).size(), 1u);
        EXPECT_EQ(recorded(WM_LBUTTONDOWN)[0].lParam, MAKELPARAM(c.lands.x, c.lands.y));
        EXPECT_EQ(
            messageNumbers({WM_MOUSEMOVE, WM_LBUTTONDOWN}),
            c.movesFirst ? (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN}) : (std::vector<UINT>{WM_LBUTTONDOWN}));
    }
}

TEST_F(WindowTest, LeaveIsReportedOnceAfterTracking) {
    showAndSettle();
    injectMotion(m_window, 5, 5);
    pump();
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_window, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));
    pump();
    EXPECT_TRUE(recorded(WM_MOUSELEAVE).empty());  // still inside
    injectWindowEvent(m_window, SDL_WINDOWEVENT_LEAVE);
    injectWindowEvent(m_window, SDL_WINDOWEVENT_ENTER);
    injectWindowEvent(m_window, SDL_WINDOWEVENT_LEAVE);  // no longer tracked
    pump();
    EXPECT_EQ(recorded(WM_MOUSELEAVE).size(), 1u);

    forget();
    ASSERT_TRUE(TrackMouseEvent(&track));  // asked while outside: at once
    pump();
    EXPECT_EQ(recorded(WM_MOUSELEAVE).size(), 1u);
}

TEST_F(WindowTest, CapturedMouseGoesToTheCapturingWindow) {
    showAndSettle();
    EXPECT_EQ(SetCapture(m_window), nullptr);
    EXPECT_EQ(GetCapture(), m_window);
    injectMotion(m_window, -5, 400);  // outside the client area
    pump();
    EXPECT_EQ(recorded(WM_MOUSEMOVE).back().lParam, MAKELPARAM(-5, 400));
    EXPECT_TRUE(recorded(WM_SETCURSOR).empty());
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(recorded(WM_CAPTURECHANGED).size(), 1u);
}

}  // namespace
}  // namespace windowtest
