#include "Support/Engine/PlatformModuleTesting.h"
#include "Utilities/FDebug.h"

#include <cstring>

namespace platformtest {
namespace {

using windowtest::injectKey;

TEST_F(PlatformTest, KeysReachTheKeyListenerAsEngineCodes) {
    struct Case {
        SDL_Scancode key;
        const char* code;
    } cases[] = {
        {SDL_SCANCODE_TAB, "E021"},       {SDL_SCANCODE_KP_ENTER, "E001"}, {SDL_SCANCODE_RETURN, "E001"},
        {SDL_SCANCODE_F1, "E00F"},        {SDL_SCANCODE_F12, "E01A"},      {SDL_SCANCODE_ESCAPE, "E002"},
        {SDL_SCANCODE_LEFT, "E003"},      {SDL_SCANCODE_DOWN, "E006"},     {SDL_SCANCODE_PAGEUP, "E007"},
        {SDL_SCANCODE_BACKSPACE, "E009"}, {SDL_SCANCODE_DELETE, "E00A"},   {SDL_SCANCODE_INSERT, "E00B"},
        {SDL_SCANCODE_LCTRL, "E00D"},     {SDL_SCANCODE_A, "0061"},        {SDL_SCANCODE_7, "0037"},
        {SDL_SCANCODE_SPACE, "0020"},     {SDL_SCANCODE_KP_8, "0038"},     {SDL_SCANCODE_LGUI, "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        m_application->clear();
        injectKey(m_window, c.key, true);
        injectKey(m_window, c.key, false);
        pump();
        EXPECT_EQ(m_application->events(), (Events{std::string("down ") + c.code, std::string("up ") + c.code}));
        EXPECT_TRUE(m_platform.pressedKeys().empty());
    }
}

TEST_F(PlatformTest, HeldKeyRepeatsItsFirstCodeAndGoesUpOnce) {
    injectKey(m_window, SDL_SCANCODE_LSHIFT, true, KMOD_NUM | KMOD_LSHIFT);
    injectKey(m_window, SDL_SCANCODE_B, true, KMOD_NUM | KMOD_LSHIFT);
    injectKey(m_window, SDL_SCANCODE_LSHIFT, false);
    injectKey(m_window, SDL_SCANCODE_B, true, KMOD_NUM, true);  // Shift is up now: still the first code
    injectKey(m_window, SDL_SCANCODE_B, true, KMOD_NUM, true);
    pump();
    EXPECT_EQ(m_platform.service().getPressedKeys(), (FPressedKeys{{0x30, u'B'}}));
    injectKey(m_window, SDL_SCANCODE_B, false);
    injectKey(m_window, SDL_SCANCODE_B, false);  // a second release of the same key
    pump();
    EXPECT_EQ(m_application->events(),
              (Events{"down E00C", "down 0042", "up E00C", "repeat 0042", "repeat 0042", "up 0042"}));
    EXPECT_TRUE(m_platform.service().getPressedKeys().empty());
}

TEST_F(PlatformTest, TabWithLeftShiftDownHasItsOwnCode) {
    injectKey(m_window, SDL_SCANCODE_LSHIFT, true, KMOD_NUM | KMOD_LSHIFT);
    injectKey(m_window, SDL_SCANCODE_TAB, true, KMOD_NUM | KMOD_LSHIFT);
    injectKey(m_window, SDL_SCANCODE_TAB, false, KMOD_NUM | KMOD_LSHIFT);
    injectKey(m_window, SDL_SCANCODE_LSHIFT, false);
    injectKey(m_window, SDL_SCANCODE_TAB, true);
    injectKey(m_window, SDL_SCANCODE_TAB, false);
    pump();
    EXPECT_EQ(m_application->events(),
              (Events{"down E00C", "down E022", "up E022", "up E00C", "down E021", "up E021"}));
}

// A key held as the window loses the keyboard (a box comes up, the player switches away) is let
// go: its release goes to the window that has the keyboard then, so the game hears of it as the
// keyboard goes, and its next press in the game is a press, not a repeat.
TEST_F(PlatformTest, KeysHeldAsTheWindowLosesTheKeyboardGoUp) {
    injectKey(m_window, SDL_SCANCODE_B, true);
    pump();
    windowtest::BoxScript script({[](HWND box) {
        injectKey(box, SDL_SCANCODE_B, false);
        windowtest::injectKeyPress(box, SDL_SCANCODE_RETURN);
    }});
    EXPECT_EQ(MessageBoxA(nullptr, "A box", "Glintmoor", MB_OK), IDOK);
    pump();
    EXPECT_TRUE(m_platform.pressedKeys().empty());
    injectKey(m_window, SDL_SCANCODE_B, true);
    injectKey(m_window, SDL_SCANCODE_B, false);
    pump();
    Events keys;
    for (const std::string& event : m_application->events())
        if (event.starts_with("down ") || event.starts_with("up ") || event.starts_with("repeat "))
            keys.push_back(event);
    EXPECT_EQ(keys, (Events{"down 0062", "up 0062", "down 0062", "up 0062"}));
}

TEST_F(PlatformTest, KeyReleasedButNeverSeenDownCallsNothing) {
    injectKey(m_window, SDL_SCANCODE_Q, false);
    pump();
    EXPECT_TRUE(m_application->events().empty());
}

TEST_F(PlatformTest, AltF4ReachesTheApplicationsCloseRequest) {
    injectKey(m_window, SDL_SCANCODE_LALT, true, KMOD_NUM | KMOD_LALT);
    injectKey(m_window, SDL_SCANCODE_F4, true, KMOD_NUM | KMOD_LALT);
    pump();
    EXPECT_EQ(m_application->events(), (Events{"down E00E", "close request"}));
    EXPECT_TRUE(IsWindow(m_window));  // the application decides
    EXPECT_FALSE(m_mainLoop.m_quit);
}

TEST_F(PlatformTest, CloseWithoutApplicationDestroysTheWindowAndEndsTheLoop) {
    m_application.reset();
    SendMessageA(m_window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(m_window));
    pump(1);
    EXPECT_TRUE(m_mainLoop.m_quit);
}

TEST_F(PlatformTest, WindowStateReachesTheApplication) {
    struct Case {
        bool fullScreen;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        Events expected;
    } cases[] = {
        {false, WM_ACTIVATE, WA_ACTIVE, 0, {"activated"}},
        {false, WM_ACTIVATE, WA_CLICKACTIVE, 0, {"activated"}},
        {false, WM_ACTIVATE, WA_INACTIVE, 0, {"deactivated"}},
        {true, WM_ACTIVATE, WA_INACTIVE, 0, {"minimized"}},
        {true, WM_ACTIVATE, WA_ACTIVE, 0, {"restored"}},
        {true, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 1), 0, {}},  // active but minimised
        {false, WM_SIZE, SIZE_MINIMIZED, 0, {"minimized"}},
        {false, WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 240), {"restored"}},
        {true, WM_SIZE, SIZE_MINIMIZED, 0, {}},
        {false, WM_POWERBROADCAST, PBT_APMSUSPEND, 0, {"suspending"}},
        {false, WM_POWERBROADCAST, PBT_APMSTANDBY, 0, {"suspending"}},
        {false, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + " " + std::to_string(c.wParam));
        m_application->clear();
        m_graphics->m_fullScreen = c.fullScreen;
        SendMessageA(m_window, c.message, c.wParam, c.lParam);
        EXPECT_EQ(m_application->events(), c.expected);
    }
}

// In full screen too: the display the window covers may change size, and the picture is fitted
// to it. A minimised window has no size to lay out.
TEST_F(PlatformTest, NewClientSizesAreLaidOut) {
    m_graphics->m_layouts.clear();
    SendMessageA(m_window, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 768));
    SendMessageA(m_window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480));  // back from maximised
    SendMessageA(m_window, WM_SIZE, SIZE_MINIMIZED, 0);
    m_graphics->m_fullScreen = true;
    SendMessageA(m_window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(1920, 1080));
    SendMessageA(m_window, WM_SIZE, SIZE_MINIMIZED, 0);
    ASSERT_EQ(m_graphics->m_layouts.size(), 3u);
    EXPECT_EQ(m_graphics->m_layouts[0], (FPoint{1024, 768}));
    EXPECT_EQ(m_graphics->m_layouts[1], (FPoint{640, 480}));
    EXPECT_EQ(m_graphics->m_layouts[2], (FPoint{1920, 1080}));
}

TEST_F(PlatformTest, MovingOrSizingTheWindowRunsMainThreadJobs) {
    RECT r{0, 0, 10, 10};
    SendMessageA(m_window, WM_SIZING, 0, reinterpret_cast<LPARAM>(&r));
    SendMessageA(m_window, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(m_mainLoop.m_pendingRuns, 2);
}

// The main loop's turns tell the pump how far they moved on: a frame that takes part of a turn to
// draw is followed by one in the next turn, and a turn that came late after a long frame draws
// at once. Pumps told less than a period ask for a frame once their time adds up to one.
TEST_F(PlatformTest, EveryTurnOfTheMainLoopAsksForAFrame) {
    struct Case {
        std::uint32_t drawMs;  // what drawing a frame takes, on the clock
        std::vector<std::uint32_t> turns;  // what each pump is told
        std::vector<int> framesAfter;  // frames drawn after each pump
    };
    const Case cases[] = {
        {0, {13, 13, 13}, {1, 2, 3}},
        {1, {13, 13, 13}, {1, 2, 3}},
        {8, {13, 13, 13, 13}, {1, 2, 3, 4}},
        {12, {13, 13, 13}, {1, 2, 3}},
        {20, {13, 26, 26}, {1, 2, 3}},  // longer than a turn: the next turn is late and draws
        {5, {1, 5, 7, 12, 1, 13}, {0, 0, 1, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawMs);
        // The turns come at their times whatever the frames took: a frame drawn in a turn moves
        // the clock on within it.
        m_graphics->m_onFrame = [&] { m_clock.advance(c.drawMs); };
        std::uint32_t turnTime = m_clock.now() + 13;
        m_clock.set(turnTime);
        m_platform.pumpMessages(13);  // a frame that starts the case
        const int before = m_graphics->m_frames;
        std::vector<int> frames;
        for (std::uint32_t turn : c.turns) {
            turnTime += turn;
            m_clock.set(turnTime);
            m_platform.pumpMessages(turn);
            frames.push_back(m_graphics->m_frames - before);
        }
        EXPECT_EQ(frames, c.framesAfter);
    }
}

TEST_F(PlatformTest, PumpTakesTwoMessagesPerKindWaiting) {
    struct Case {
        bool withKey;
        int postedLeft;
    } cases[] = {{false, 5}, {true, 3}};  // posted messages only: one kind; with a key: two
    for (const Case& c : cases) {
        for (int i = 0; i < 7; ++i) PostMessageA(m_window, WM_USER + i, 0, 0);
        if (c.withKey) injectKey(m_window, SDL_SCANCODE_C, true);
        m_platform.pumpMessages(1);
        MSG left;
        int postedLeft = 0;
        while (PeekMessageA(&left, nullptr, WM_USER, WM_USER + 10, PM_REMOVE)) ++postedLeft;
        EXPECT_EQ(postedLeft, c.postedLeft);
    }
}

TEST_F(PlatformTest, CommandLineOfAnotherCopyGoesToTheApplication) {
    struct Case {
        ULONG_PTR tag;
        std::string bytes;
        LRESULT answer;
        Events expected;
        FString line;
    } cases[] = {
        {1, std::string("a\0b\0\0\0", 6), 0, {"command line"}, u"ab"},
        {1, std::string("a\0b\0c", 5), 0, {"command line"}, u"ab"},  // odd byte dropped, no terminator
        {1, std::string("x\0\0\0y\0", 6), 0, {"command line"}, u"x"},  // stops at the terminator
        {1, std::string(), 0, {"command line"}, u""},
        {7, std::string("a\0\0\0", 4), 1, {}, u""},  // not a command line
    };
    for (const Case& c : cases) {
        ShowWindow(m_window, SW_MINIMIZE);
        m_application->clear();
        COPYDATASTRUCT data{c.tag, static_cast<DWORD>(c.bytes.size()),
                            c.bytes.empty() ? nullptr : const_cast<char*>(c.bytes.data())};
        EXPECT_EQ(SendMessageA(m_window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), c.answer);
        const Events events = m_application->events();
        EXPECT_EQ(Events(events.begin(), events.begin() + std::min(events.size(), c.expected.size())), c.expected);
        if (c.answer == 0) {
            ASSERT_EQ(m_application->commandLines().size(), 1u);
            EXPECT_EQ(m_application->commandLines()[0].first, c.line);
            EXPECT_FALSE(IsIconic(m_window));
            EXPECT_EQ(GetForegroundWindow(), m_window);
        } else {
            EXPECT_TRUE(m_application->commandLines().empty());
            EXPECT_TRUE(IsIconic(m_window));
        }
    }
}

TEST_F(PlatformTest, MessagesWithoutGraphicsGoToTheDefaultProcedure) {
    m_graphics.reset();
    injectKey(m_window, SDL_SCANCODE_A, true);
    pump();
    SendMessageA(m_window, WM_CLOSE, 0, 0);  // closed by the default procedure
    EXPECT_TRUE(m_application->events().empty());
    EXPECT_FALSE(IsWindow(m_window));
}

TEST(PlatformModule, RunsWithAnimationAndScreenSaverOffAndRestoresThem) {
    testsupport::ScopedUserEnvironment environment;
    FEngine engine;
    ANIMATIONINFO animation{sizeof animation, 1};
    SystemParametersInfoA(SPI_SETANIMATION, sizeof animation, &animation, 0);
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
    BOOL screenSaver = FALSE;
    {
        FPlatformSpecificModuleWindows platform;
        EXPECT_EQ(engine.service(FEngine::k_slotPlatform), &platform.service());
        EXPECT_EQ(platform.startGroup(), 3);
        SystemParametersInfoA(SPI_GETANIMATION, sizeof animation, &animation, 0);
        SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &screenSaver, 0);
        EXPECT_EQ(animation.iMinAnimate, 0);
        EXPECT_FALSE(screenSaver);
    }
    SystemParametersInfoA(SPI_GETANIMATION, sizeof animation, &animation, 0);
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &screenSaver, 0);
    EXPECT_EQ(animation.iMinAnimate, 1);
    EXPECT_TRUE(screenSaver);
    EXPECT_EQ(engine.service(FEngine::k_slotPlatform), nullptr);
    WNDCLASSEXA again{};
    again.cbSize = sizeof again;
    again.lpfnWndProc = DefWindowProcA;
    again.lpszClassName = k_windowClassName;
    EXPECT_NE(RegisterClassExA(&again), 0);  // the class was unregistered
    UnregisterClassA(k_windowClassName, nullptr);
}

TEST(PlatformModule, ClassThatCannotBeRegisteredRaisesMessage19) {
    testsupport::ScopedUserEnvironment environment;
    FEngine engine;
    FErrorReporter::instance().resetForTest();
    std::string box;
    FErrorReporter::instance().setMessageBoxForTest([&](const std::string& text, const std::string&) { box = text; });
    WNDCLASSEXA taken{};
    taken.cbSize = sizeof taken;
    taken.lpfnWndProc = DefWindowProcA;
    taken.lpszClassName = k_windowClassName;
    ASSERT_NE(RegisterClassExA(&taken), 0);
    EXPECT_THROW(FPlatformSpecificModuleWindows platform, FDebug::CordavinException);
    EXPECT_EQ(box.rfind(messageText(19).toUtf8() + "\n\nRegisterClassEx (NULL)", 0), 0u) << box;
    UnregisterClassA(k_windowClassName, nullptr);
    FErrorReporter::instance().setMessageBoxForTest({});
    FErrorReporter::instance().resetForTest();
}

}  // namespace
}  // namespace platformtest
