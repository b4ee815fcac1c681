/*
 * Puts the update question on a test window and checks its layout, answers, drawing and its
 * refusal when no display may be used. The call that shows the question returns only once the box
 * has ended, so a test first hands its steps to a BoxScript, which plays them on the open box
 * during that call. What a step reads goes into the test's locals and is checked afterwards. The
 * last step of a script therefore has to end the box, by a click, a key or a close event.
 */
#include "Network/FUpdateConsentDialog.h"
#include "Support/WindowTesting.h"
#include "Utilities/FDebug.h"
#include "Utilities/FUtilPlatformServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using win32::dialog::Control;
using win32::dialog::Dialog;
using win32::dialog::dialogOf;
using win32::dialog::Font;
using windowtest::BoxScript;
using windowtest::injectClick;
using windowtest::injectKey;
using windowtest::injectKeyPress;

// Halves the sum of opposite edges, so a control from 45 to 180 gives x = 112. An unknown window
// or id gives (-1, -1), a point outside the client area.
POINT centreOf(HWND box, int id) {
    const auto d = dialogOf(box);
    const Control* c = d ? d->control(id) : nullptr;
    if (!c) return POINT{-1, -1};
    return POINT{(c->rect.left + c->rect.right) / 2, (c->rect.top + c->rect.bottom) / 2};
}

BoxScript::Step clickOn(int id) {
    // The position is looked up when the step runs, because the box does not exist yet when the
    // script is put together.
    return [id](HWND box) { injectClick(box, centreOf(box, id)); };
}

class UpdateConsentDialog : public testing::Test {
protected:
    testsupport::ScopedUserEnvironment m_environment;
};

TEST_F(UpdateConsentDialog, ControlsAndTextsComeFromTheTemplate) {
    Dialog seen;
    std::string caption;
    RECT client{};
    BoxScript script({[&](HWND box) {
                          // The whole dialog is copied, since the comparisons below run after the
                          // box has gone.
                          seen = *dialogOf(box);
                          caption = win32::window::lookupWindow(box)->title;
                          GetClientRect(box, &client);
                      },
                      [](HWND box) { injectKeyPress(box, SDL_SCANCODE_ESCAPE); }});
    EXPECT_EQ(showUpdateConsentDialog(), IDNO);

    // Dialog units: a quarter of the dialog font's average character width, an eighth of its height.
    const auto dialogFont = Font::atSize(win32::dialog::k_dialogFontPixels);
    const auto controlFont = Font::atSize(win32::dialog::k_controlFontPixels);
    ASSERT_TRUE(dialogFont && controlFont);
    const int bx = dialogFont->averageWidth(), by = dialogFont->height();
    // Rounds position and size separately and then adds them, which can differ from rounding the
    // far edge. With an average width of 6, the No button starts at (89 * 6 + 2) / 4 = 134 and is
    // 59 wide, so it ends at 193; converting 89 + 39 = 128 directly would give 192.
    const auto px = [&](int x, int y, int cx, int cy) {
        const int left = (x * bx + 2) / 4, top = (y * by + 4) / 8;
        return RECT{left, top, left + (cx * bx + 2) / 4, top + (cy * by + 4) / 8};
    };
    EXPECT_EQ(client.right, (162 * bx + 2) / 4);
    EXPECT_EQ(client.bottom, (63 * by + 4) / 8);
    EXPECT_EQ(caption, applicationTitle().toUtf8());

    struct Expected {
        int id;
        Control::Kind kind;
        RECT rect;
        FString text;
    };
    // Only the icon's position is in dialog units; its size stays 32 by 32 pixels whatever the
    // font.
    const RECT iconAt = px(6, 6, 0, 0);
    const Expected expected[] = {
        {-1, Control::Kind::icon, RECT{iconAt.left, iconAt.top, iconAt.left + 32, iconAt.top + 32}, FString()},
        {108, Control::Kind::text, px(30, 6, 108, 18), messageText(4)},
        {1000, Control::Kind::checkBox, px(30, 30, 90, 12), messageText(12)},
        {IDYES, Control::Kind::button, px(34, 44, 39, 12), messageText(21)},
        {IDNO, Control::Kind::button, px(89, 44, 39, 12), messageText(1)},
    };
    // Stops the test on a wrong count, because the loop indexes both lists together.
    ASSERT_EQ(seen.controls.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Control& c = seen.controls[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(e.id);
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.rect.left, e.rect.left);
        EXPECT_EQ(c.rect.top, e.rect.top);
        EXPECT_EQ(c.rect.right, e.rect.right);
        EXPECT_EQ(c.rect.bottom, e.rect.bottom);
        EXPECT_EQ(c.text, win32::dialog::codePoints(e.text));
        if (e.kind != Control::Kind::icon) {
            EXPECT_EQ(c.font, controlFont);  // the stock ANSI_VAR_FONT
        }
    }
    EXPECT_EQ(messageText(4), u"Do you want to check if an update is available?");
    EXPECT_EQ(messageText(12), u"Remember my decision");
    // Yes is the default button; the focus starts on the box.
    EXPECT_EQ(seen.defaultId, IDYES);
    // The focus is an index into the controls, not an id: entry 2 is the check box with id 1000.
    EXPECT_EQ(seen.focus, 2);
}

// A tick adds 1000 to the button's answer: IDYES is 6 and becomes 1006, IDNO is 7 and becomes
// 1007. The key cases also fix the focus order, box, Yes, No: two Tabs reach No, and Return then
// presses No instead of the default button.
TEST_F(UpdateConsentDialog, TheBoxAndTheButtonsGiveTheFourAnswers) {
    struct Case {
        const char* what;
        std::vector<BoxScript::Step> play;
        int answer;
    };
    const auto keys = [](std::vector<SDL_Scancode> pressed) {
        // Captures the keys by value, because the step runs long after this lambda's parameter is
        // gone.
        return BoxScript::Step([pressed](HWND box) {
            for (SDL_Scancode key : pressed) injectKeyPress(box, key);
        });
    };
    const Case cases[] = {
        {"yes", {clickOn(IDYES)}, IDYES},
        {"no", {clickOn(IDNO)}, IDNO},
        {"ticked, yes", {clickOn(1000), clickOn(IDYES)}, 1006},
        {"ticked, no", {clickOn(1000), clickOn(IDNO)}, 1007},
        {"ticked and unticked, yes", {clickOn(1000), clickOn(1000), clickOn(IDYES)}, IDYES},
        {"Return: the default button", {keys({SDL_SCANCODE_RETURN})}, IDYES},
        {"Space ticks, Return", {keys({SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN})}, 1006},
        {"Tab to No, Return", {keys({SDL_SCANCODE_TAB, SDL_SCANCODE_TAB, SDL_SCANCODE_RETURN})}, IDNO},
        {"Space ticks, Tab to No, Space",
         {keys({SDL_SCANCODE_SPACE, SDL_SCANCODE_TAB, SDL_SCANCODE_TAB, SDL_SCANCODE_SPACE})},
         1007},
        {"Shift+Tab from the box to No",
         {[](HWND box) {
             // Shift is held only around the Tab, so that focus moves backwards from the box and
             // wraps to No, and Return then arrives without it.
             injectKey(box, SDL_SCANCODE_LSHIFT, true, KMOD_NUM | KMOD_LSHIFT);
             injectKeyPress(box, SDL_SCANCODE_TAB);
             injectKey(box, SDL_SCANCODE_LSHIFT, false);
             injectKeyPress(box, SDL_SCANCODE_RETURN);
         }},
         IDNO},
        // Escape and closing the window: not now, and nothing to remember.
        {"ticked, Escape", {keys({SDL_SCANCODE_SPACE, SDL_SCANCODE_ESCAPE})}, IDNO},
        {"window closed", {[](HWND box) { windowtest::injectWindowEvent(box, SDL_WINDOWEVENT_CLOSE); }}, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoxScript script(c.play);
        EXPECT_EQ(showUpdateConsentDialog(), c.answer);
        // One box per call, even though the cases share one environment and earlier ones have
        // answered with the tick set.
        EXPECT_EQ(script.boxes(), 1);
    }
}

TEST_F(UpdateConsentDialog, WithoutADisplayItCannotBeShown) {
    // The harness's own state: no display may be used.
    testing::internal::CaptureStderr();
    // No BoxScript is set up here. The result -1 differs from all four answers, so a caller can
    // tell a failure from a No.
    EXPECT_EQ(showUpdateConsentDialog(), -1);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("question cannot be shown"), std::string::npos) << printed;
}

TEST_F(UpdateConsentDialog, IsDrawnLegibly) {
    // The text is dark on the dialog's grey, inside the text control, and the box is white.
    std::vector<std::uint32_t> pixels;
    RECT client{}, text{}, box{};
    BoxScript script({[&](HWND window) {
                          const auto d = dialogOf(window);
                          GetClientRect(window, &client);
                          // Painted at exactly the client size, so that the row length used for
                          // indexing below is client.right.
                          pixels = win32::dialog::paintDialog(*d, client.right, client.bottom).pixels;
                          text = d->control(108)->rect;
                          box = d->control(1000)->rect;
                      },
                      [](HWND window) { injectKeyPress(window, SDL_SCANCODE_ESCAPE); }});
    showUpdateConsentDialog();
    ASSERT_FALSE(pixels.empty());
    // Pixels are stored row by row; the mask drops the top byte, leaving the colour alone to be
    // compared.
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * client.right + x] & 0xFFFFFF; };
    int dark = 0;
    for (int y = text.top; y < text.bottom; ++y)
        for (int x = text.left; x < text.right; ++x) dark += at(x, y) < 0x404040;
    // A grey counts as dark when its channels are below 0x40. Asking for more than 100 such pixels
    // proves that text was drawn without depending on exact glyph shapes.
    EXPECT_GT(dark, 100);
    EXPECT_EQ(at(client.right - 2, 2), 0xF0F0F0u);
    // Five pixels in from the control's left edge, at half its height, lies within the square of
    // the unticked box.
    EXPECT_EQ(at(box.left + 5, (box.top + box.bottom) / 2), 0xFFFFFFu);
}

}  // namespace
