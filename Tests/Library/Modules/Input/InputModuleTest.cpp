/*
 * Injects SDL mouse and window events into a window and compares the strings the application
 * records, so that the way from client pixels to logical points and event order can be read from
 * one list. Injected events take effect in pump(), or later still when the application has a
 * thread of its own whose messages must be run. The cursor test reads the window class cursor and
 * GetCursor, and calls drawCursor after a change because the change reaches the window there.
 */
#include "Support/Engine/PlatformModuleTesting.h"

namespace platformtest {
namespace {

TEST(InputModule, WindowPointsMapToTheLogicalScreen) {
    struct Case {
        FRect fitted;
        std::int32_t x, y;
        FPoint expected;
    } cases[] = {
        {{0, 0, 1600, 1200}, 800, 600, {400, 300}},
        {{100, 50, 500, 350}, 100, 50, {0, 0}},
        {{100, 50, 500, 350}, 499, 349, {798, 598}},
        {{0, 0, 320, 240}, -3, 250, {-7, 625}},  // outside the picture; truncated toward zero
    };
    // The fitted rectangle holds left, top, right and bottom, and the offset into it is scaled by
    // logical size over fitted size. In {100, 50, 500, 350} the picture is 400 by 300, so x 499
    // gives 399 * 800 / 400 = 798 and y 349 gives 299 * 600 / 300 = 598. In the last case -3 * 800
    // / 320 is -7.5, which becomes -7.
    for (const Case& c : cases) {
        FPoint p;
        ASSERT_TRUE(FInputModule::logicalPosition(c.fitted, {800, 600}, c.x, c.y, p));
        EXPECT_EQ(p, c.expected) << c.x << "," << c.y;
    }
    FPoint untouched{1, 2};
    // A rectangle without width or height has no scale: the call returns false and leaves the
    // output point as it was. The second one is 190 wide but 0 high, so one missing side is
    // enough.
    EXPECT_FALSE(FInputModule::logicalPosition({0, 0, 0, 0}, {800, 600}, 5, 5, untouched));
    EXPECT_FALSE(FInputModule::logicalPosition({10, 10, 200, 10}, {800, 600}, 5, 5, untouched));
    EXPECT_EQ(untouched, (FPoint{1, 2}));
}

class InputTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        m_graphics->m_fitted = {0, 0, 1600, 1200};  // logical points are half the client points
    }
};

TEST_F(InputTest, MouseGivesMoveBeforeEnterButtonsAndLeave) {
    injectMotion(m_window, 10, 20);
    injectMotion(m_window, 11, 21);  // the same logical point
    injectMotion(m_window, 12, 20);
    injectButton(m_window, SDL_BUTTON_LEFT, true, 14, 16);
    injectButton(m_window, SDL_BUTTON_LEFT, false, 14, 16);
    injectButton(m_window, SDL_BUTTON_RIGHT, true, 2, 4);
    injectButton(m_window, SDL_BUTTON_RIGHT, false, 2, 4);
    injectButton(m_window, SDL_BUTTON_MIDDLE, true, 0, 0);
    injectButton(m_window, SDL_BUTTON_MIDDLE, false, 0, 0);
    injectWheel(m_window, 1);  // not taken: the default procedure has it
    pump();
    // 10,20 and 11,21 both halve to 5,10, so the second motion adds no event. The button presses
    // carry their own points and cause no move, and the wheel adds nothing to the list.
    EXPECT_EQ(m_application->events(), (Events{"move 0 5,10", "enter 0", "move 0 6,10", "down 0 8 7,8", "up 0 8 7,8",
                                               "down 0 9 1,2", "up 0 9 1,2", "down 0 10 0,0", "up 0 10 0,0"}));

    // Out and back in, even at the point where it left.
    m_application->clear();
    // The last move delivered was 6,10, the same point that 12,20 gives. Leaving must clear that
    // memory, or the pointer's return would be dropped as a repeat.
    windowtest::injectWindowEvent(m_window, SDL_WINDOWEVENT_LEAVE);
    pump();
    injectMotion(m_window, 12, 20);
    pump();
    EXPECT_EQ(m_application->events(), (Events{"leave 0", "move 0 6,10", "enter 0"}));
}

TEST_F(InputTest, MouseIsIgnoredWhileThePictureHasNoRoom) {
    m_graphics->m_fitted = {};  // minimised
    injectMotion(m_window, 10, 20);
    injectButton(m_window, SDL_BUTTON_LEFT, true, 10, 20);
    injectButton(m_window, SDL_BUTTON_LEFT, false, 10, 20);
    pump();
    EXPECT_TRUE(m_application->events().empty());

    // The same position as the ignored motion: it still counts as the first move and enters the
    // window, so ignored input left no state behind.
    m_graphics->m_fitted = {0, 0, 1600, 1200};
    injectMotion(m_window, 10, 20);
    pump();
    EXPECT_EQ(m_application->events(), (Events{"move 0 5,10", "enter 0"}));
}

TEST_F(InputTest, OnlyTheLatestWaitingMoveIsDelivered) {
    ApplicationThread thread(true);
    m_application->m_thread = &thread;
    injectMotion(m_window, 10, 20);
    injectMotion(m_window, 30, 40);
    injectButton(m_window, SDL_BUTTON_LEFT, true, 30, 40);
    injectMotion(m_window, 50, 60);
    injectMotion(m_window, 70, 80);
    pump();
    // The single move carries the last position, 70,80 halved to 35,40, yet comes before the
    // button that was injected ahead of it. The button keeps its own point 15,20.
    thread.runMessages(false);
    EXPECT_EQ(m_application->events(), (Events{"move 0 35,40", "enter 0", "down 0 8 15,20"}));
    // The thread is a local object, so the application must let go of it before the test ends.
    m_application->m_thread = nullptr;
}

TEST_F(InputTest, CursorIsShownWhenItChangedAndThePointerIsInsideAndHiddenWhileNotVisible) {
    FInputService& input = m_input.service();
    const auto shownCursor = [&] { return reinterpret_cast<HCURSOR>(GetClassLongPtrA(m_window, GCL_HCURSOR)); };
    const HCURSOR arrow = shownCursor();
    FSharedPtr<FCursor> wait = FCursor::create(0, FCursor::k_kindWait);
    FSharedPtr<FCursor> hand = FCursor::fromPicture({2, 2, 0, 0, [](int, int) { return 0xFFFFFFFFu; }});

    input.setCursor(wait);
    input.drawCursor(nullptr);
    EXPECT_EQ(shownCursor(), arrow);  // the pointer is not in the window yet

    injectMotion(m_window, 10, 20);
    pump();
    input.drawCursor(nullptr);
    EXPECT_EQ(shownCursor(), wait->handle());  // the change waited for the pointer

    // A cursor set while disabled is not applied by drawCursor but is kept: the hand appears below
    // once the service is enabled and visible again.
    input.setCursorEnabled(false);
    input.setCursor(hand);
    input.drawCursor(nullptr);
    EXPECT_EQ(shownCursor(), wait->handle());
    input.setCursorEnabled(true);
    input.setCursorVisible(false);
    input.drawCursor(nullptr);
    // Not visible: the system pointer is hidden over the window, and a move over it shows none.
    EXPECT_EQ(shownCursor(), nullptr);
    EXPECT_EQ(GetCursor(), nullptr);
    injectMotion(m_window, 30, 40);
    pump();
    input.drawCursor(nullptr);
    EXPECT_EQ(GetCursor(), nullptr);
    input.setCursorVisibleNow(true);
    input.drawCursor(nullptr);
    EXPECT_EQ(shownCursor(), hand->handle());
    EXPECT_EQ(GetCursor(), hand->handle());
    // Hidden and shown again without another cursor: the same one comes back.
    input.setCursorVisible(false);
    input.drawCursor(nullptr);
    input.setCursorVisible(true);
    input.drawCursor(nullptr);
    EXPECT_EQ(GetCursor(), hand->handle());

    // Changes the class cursor behind the service's back. Were drawCursor to set its cursor on
    // each call, the hand would replace the arrow here.
    SetClassLongPtrA(m_window, GCL_HCURSOR, reinterpret_cast<LONG_PTR>(arrow));
    input.drawCursor(nullptr);  // unchanged since the last frame: left alone
    EXPECT_EQ(shownCursor(), arrow);
}

}  // namespace
}  // namespace platformtest
