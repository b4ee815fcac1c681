// Message boxes: a dialog of the layer's own, laid out in pixels around the text, in this
// process (no other process is started for it).
#include "Win32/DialogInternal.h"
#include "Win32/KernelInternal.h"
#include "Win32/WindowInternal.h"

#include <algorithm>
#include <cstdio>

namespace win32::dialog {

namespace {

// The label points at a string literal, so the struct can be copied and kept without owning the
// text.
struct Button {
    int id;
    const char32_t* label;
};

// The buttons of a box type, left to right; returns how many.
int buttonsOf(UINT type, Button (&buttons)[3]) {
    // The low four bits choose the set. Unknown values fall back to a lone OK, so the count is at
    // least 1 and count - 1 is always a valid index.
    switch (type & 0xF) {
        case MB_OKCANCEL:
            buttons[0] = {IDOK, U"OK"};
            buttons[1] = {IDCANCEL, U"Cancel"};
            return 2;
        case MB_ABORTRETRYIGNORE:
            buttons[0] = {IDABORT, U"Abort"};
            buttons[1] = {IDRETRY, U"Retry"};
            buttons[2] = {IDIGNORE, U"Ignore"};
            return 3;
        case MB_YESNOCANCEL:
            buttons[0] = {IDYES, U"Yes"};
            buttons[1] = {IDNO, U"No"};
            buttons[2] = {IDCANCEL, U"Cancel"};
            return 3;
        case MB_YESNO:
            buttons[0] = {IDYES, U"Yes"};
            buttons[1] = {IDNO, U"No"};
            return 2;
        case MB_RETRYCANCEL:
            buttons[0] = {IDRETRY, U"Retry"};
            buttons[1] = {IDCANCEL, U"Cancel"};
            return 2;
        default:
            buttons[0] = {IDOK, U"OK"};
            return 1;
    }
}

IconKind iconOf(UINT type) {
    // The icon sits in the second group of four bits, so the button type and the default-button
    // bits do not disturb the match.
    switch (type & 0xF0) {
        case MB_ICONERROR:
            return IconKind::error;
        case MB_ICONQUESTION:
            return IconKind::question;
        case MB_ICONWARNING:
            return IconKind::warning;
        case MB_ICONINFORMATION:
            return IconKind::information;
    }
    return IconKind::none;
}

constexpr int k_margin = 14;
constexpr int k_iconGap = 12;
constexpr int k_buttonGap = 8;
constexpr int k_bandPadding = 11;

// What Escape and closing the box answer: Cancel, else No, else the only button; 0 for none.
int escapeAnswer(const Button* buttons, int count) {
    // Two passes, so Cancel wins wherever it stands. Yes/No answers No, OK alone answers OK, and
    // Abort/Retry/Ignore has no escape answer.
    for (int i = 0; i < count; ++i) {
        if (buttons[i].id == IDCANCEL) return IDCANCEL;
    }
    for (int i = 0; i < count; ++i) {
        if (buttons[i].id == IDNO) return IDNO;
    }
    return count == 1 ? buttons[0].id : 0;
}

INT_PTR CALLBACK messageBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND) return FALSE;
    const auto d = dialogOf(window);
    if (!d) return FALSE;
    int id = LOWORD(wParam);
    // For a lone OK the cancel id turns into IDOK. In a box that has a Cancel button the escape
    // answer is IDCANCEL itself, so that button keeps its meaning.
    if (id == IDCANCEL) id = static_cast<int>(d->param);  // the escape answer, 0 for none
    // An escape answer of 0, or an id with no control in this box, leaves the dialog open.
    if (id > 0 && d->control(id)) EndDialog(window, id);
    return TRUE;
}

}  // namespace

MessageBoxLayout layoutMessageBox(const std::u32string& text, UINT type, int screenWidth, int screenHeight) {
    MessageBoxLayout layout;
    const std::shared_ptr<Font> font = Font::atSize(k_controlFontPixels);
    if (!font) return layout;
    Button buttons[3];
    const int count = buttonsOf(type, buttons);
    const IconKind icon = iconOf(type);
    // Text starts at 14 pixels without an icon, and at 14 + 32 + 12 = 58 with one.
    const int textLeft = k_margin + (icon == IconKind::none ? 0 : 32 + k_iconGap);
    // The box fits the screen with room around it, and is never wider than a comfortable line.
    const int widest = std::min(screenWidth - 2 * k_margin, 620);
    // On a 1920-pixel screen the box is limited to 620, leaving 620 - 58 - 14 = 548 for text
    // beside an icon. The lower bound of eight average characters keeps the width usable on a tiny
    // screen.
    const int wrapWidth = std::max(widest - textLeft - k_margin, 8 * font->averageWidth());
    layout.lines = font->wrap(text, wrapWidth);
    const int lineHeight = font->height();
    // Lines beyond what the screen can show are left out of the box (the whole text is printed).
    const int maxLines = std::max((screenHeight - 160) / lineHeight, 3);
    if (static_cast<int>(layout.lines.size()) > maxLines) {
        layout.lines.resize(static_cast<std::size_t>(maxLines));
        // Added before the widths are measured, so the box is made wide enough for the ellipsis as
        // well.
        layout.lines.back() += U" \u2026";
        layout.cut = true;
    }
    int textWidth = 0;
    for (const auto& line : layout.lines) textWidth = std::max(textWidth, font->width(line));
    const int textHeight = static_cast<int>(layout.lines.size()) * lineHeight;

    const int buttonHeight = lineHeight + 10;
    int buttonWidth = 86;
    // All buttons share the width of the widest label plus 24, and at least 86. Three at 86 need 3
    // * 86 + 2 * 8 = 274 pixels.
    for (int i = 0; i < count; ++i) buttonWidth = std::max(buttonWidth, font->width(buttons[i].label) + 24);
    const int buttonsWidth = count * buttonWidth + (count - 1) * k_buttonGap;

    const int contentHeight = std::max(icon == IconKind::none ? 0 : 32, textHeight) + 2 * k_margin;
    // The widest of the text, the button row and 220 decides. A row of 274 needs 302 with its
    // margins.
    layout.width = std::max({textLeft + textWidth + k_margin, buttonsWidth + 2 * k_margin, 220});
    layout.bandTop = contentHeight;
    layout.height = contentHeight + buttonHeight + 2 * k_bandPadding;
    // Text shorter than the icon is centred beside it: a 16-pixel line starts at 14 + 8 = 22.
    // Taller text, or a box without an icon, starts at the margin.
    layout.textRect = RECT{textLeft, k_margin + std::max(0, (32 - textHeight) / 2) * (icon != IconKind::none),
                           textLeft + textWidth + 1, 0};
    layout.textRect.bottom = layout.textRect.top + textHeight;
    layout.icon = icon;
    // The row is aligned to the right, so the last button ends one margin before the edge whatever
    // the box width.
    int x = layout.width - k_margin - buttonsWidth;
    for (int i = 0; i < count; ++i) {
        layout.buttons.push_back(
            {buttons[i].id, std::u32string(buttons[i].label),
             RECT{x, contentHeight + k_bandPadding, x + buttonWidth, contentHeight + k_bandPadding + buttonHeight}});
        x += buttonWidth + k_buttonGap;
    }
    // Bits 8 to 11 hold the default button counted from 0. The limit keeps a request for the third
    // button valid in a box of two, where it selects the second.
    layout.defaultIndex = std::min(static_cast<int>((type >> 8) & 0xF), count - 1);
    layout.escapeId = escapeAnswer(buttons, count);
    return layout;
}

namespace {

int showMessageBox(const std::string& text, const std::string& caption, UINT type) {
    const std::string block = "[" + caption + "]\n" + text + "\n";
    const auto print = [&] {
        std::fwrite(block.data(), 1, block.size(), stderr);
        std::fflush(stderr);
    };
    // Worked out before any layout, because the path without a box must still return one of this
    // type's answers.
    Button buttons[3];
    const int count = buttonsOf(type, buttons);
    const int defaultId = buttons[std::min(static_cast<int>((type >> 8) & 0xF), count - 1)].id;
    const std::string why = whyNoBox();
    if (!why.empty()) {
        // No box can (or may) be shown: the text goes to standard error instead.
        print();
        // When closing has been requested, the answer is the one for dismissing the box: Yes/No
        // returns No even if Yes is the default. Otherwise the default button is assumed.
        if (closeRequested()) {
            const int escape = escapeAnswer(buttons, count);
            return escape ? escape : defaultId;
        }
        return defaultId;
    }

    int screenWidth = 0, screenHeight = 0;
    window::screenSize(&screenWidth, &screenHeight);
    const MessageBoxLayout layout = layoutMessageBox(codePointsOfUtf8(text), type, screenWidth, screenHeight);
    if (layout.cut) print();
    auto d = std::make_shared<Dialog>();
    d->proc = messageBoxProc;
    // Kept at 0 when there is no escape answer, so messageBoxProc ignores the cancel id.
    // closeResult below falls back to the default button instead and is never 0.
    d->param = layout.escapeId;
    d->font = Font::atSize(k_controlFontPixels);
    d->bandTop = layout.bandTop;
    d->defaultId = layout.buttons[static_cast<std::size_t>(layout.defaultIndex)].id;
    d->closeResult = layout.escapeId ? layout.escapeId : d->defaultId;
    d->printed = block;
    if (layout.icon != IconKind::none) {
        Control icon;
        icon.kind = Control::Kind::icon;
        icon.icon = layout.icon;
        icon.rect = RECT{k_margin, k_margin, k_margin + 32, k_margin + 32};
        icon.font = d->font;
        d->controls.push_back(icon);
    }
    Control textControl;
    textControl.kind = Control::Kind::text;
    textControl.rect = layout.textRect;
    textControl.font = d->font;
    // The lines are joined again with the breaks found by the layout, so the text matches the
    // height and width measured for it.
    for (std::size_t i = 0; i < layout.lines.size(); ++i) textControl.text += (i ? U"\n" : U"") + layout.lines[i];
    d->controls.push_back(textControl);
    for (std::size_t i = 0; i < layout.buttons.size(); ++i) {
        Control button;
        button.kind = Control::Kind::button;
        button.id = layout.buttons[i].id;
        button.style = WS_TABSTOP;
        button.text = layout.buttons[i].label;
        button.rect = layout.buttons[i].rect;
        button.font = d->font;
        // The focus is an index into controls, taken just before the button is added. The text and
        // a possible icon come first, so the first button is 2 with an icon and 1 without.
        if (static_cast<int>(i) == layout.defaultIndex) d->focus = static_cast<int>(d->controls.size());
        d->controls.push_back(button);
    }
    const DWORD exStyle = WS_EX_DLGMODALFRAME | ((type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0u);
    const INT_PTR answer = runModal(d, caption, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, exStyle,
                                    layout.width, layout.height, false);
    // Button ids are positive, so 0 or less means the dialog gave no answer. The text is logged so
    // that it is not lost, and the caller gets 0.
    if (answer <= 0) {
        window::logLine("message box not shown: [" + caption + "] " + text);
        SetLastError(ERROR_GEN_FAILURE);
        return 0;
    }
    return static_cast<int>(answer);
}

}  // namespace

}  // namespace win32::dialog

// The owner window is ignored, and a null caption becomes "Error". Both entry points convert to
// UTF-8 first, so they share one path from there on.
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    return win32::dialog::showMessageBox(win32::window::toUtf8(text),
                                         caption ? win32::window::toUtf8(caption) : "Error", type);
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    return win32::dialog::showMessageBox(win32::utf::wideToUtf8(text),
                                         caption ? win32::utf::wideToUtf8(caption) : "Error", type);
}
