// Shared state of the dialog area: the boxes' font, the picture a box is drawn into, the dialog
// record with its controls, the modal loop both dialogs and message boxes run, and hooks for
// tests. Only the dialog sources and their tests include this header.
#pragma once

#include "Win32/Dialog.h"
#include "Win32/Kernel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace win32::dialog {

// ---------------------------------------------------------------------------------------------
// Pictures and text

// A picture in A8R8G8B8 (alpha unused), rows top-down.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    Canvas(int w, int h, std::uint32_t background);
    void fill(const RECT& area, std::uint32_t color);
    // Mixes `color` over the pixel by `coverage` (0..255); outside the picture: nothing.
    void blend(int x, int y, std::uint32_t color, int coverage);
    void frame(const RECT& area, std::uint32_t color, int thickness = 1);
    // Every other pixel of the rectangle's outline: the focus mark.
    void dottedFrame(const RECT& area, std::uint32_t color);
};

// A sans font of the boxes at one pixel size (the em), rendered with FreeType. Any thread.
class Font {
public:
    // The font at a size; null (with a log line, once) when no font file is found.
    static std::shared_ptr<Font> atSize(int pixels, bool bold = false);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int ascent() const { return m_ascent; }
    int height() const { return m_height; }  // ascent + descent: one line
    // The base units of a dialog in this font: the average width of the 52 Latin letters,
    // rounded, and the height.
    int averageWidth() const { return m_averageWidth; }

    int width(std::u32string_view text) const;
    // Lines no wider than `width`: broken at line feeds and blanks, and a word too long for a
    // line after a slash or backslash, or else where it reaches the edge. No text is dropped:
    // the blanks a break falls on are the only characters left out.
    std::vector<std::u32string> wrap(std::u32string_view text, int width) const;
    // Draws one line with the top of the line at `y`, clipped to `clip`.
    void draw(Canvas& canvas, int x, int y, std::u32string_view text, std::uint32_t color, const RECT& clip) const;

private:
    struct Glyph;
    struct Face;
    Font(std::unique_ptr<Face> face, int pixels);
    const Glyph& glyph(char32_t c) const;  // under m_lock

    std::unique_ptr<Face> m_face;
    mutable std::mutex m_lock;
    int m_ascent = 0;
    int m_height = 0;
    int m_averageWidth = 0;
};

// UTF-16 and UTF-8 to code points for drawing (invalid units as U+FFFD).
std::u32string codePoints(std::u16string_view text);
std::u32string codePointsOfUtf8(std::string_view text);

// The pixel sizes of the layer's dialog font (the base of dialog units) and of ANSI_VAR_FONT,
// which the message boxes use too.
constexpr int k_dialogFontPixels = 13;
constexpr int k_controlFontPixels = 12;

// The pictures of the boxes' icons, 32 x 32.
enum class IconKind { none, question, information, warning, error };
void drawIcon(Canvas& canvas, int x, int y, IconKind kind);

// ---------------------------------------------------------------------------------------------
// Dialogs

struct Control {
    enum class Kind { text, icon, checkBox, button };
    Kind kind = Kind::text;
    int id = -1;
    DWORD style = 0;
    RECT rect{};  // client pixels
    std::u32string text;
    IconKind icon = IconKind::none;
    bool checked = false;
    bool defaultButton = false;  // drawn with the default frame
    std::shared_ptr<Font> font;
    bool tabStop() const { return (style & WS_TABSTOP) && (kind == Kind::checkBox || kind == Kind::button); }
};

struct Dialog {
    HWND window = nullptr;
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    std::vector<Control> controls;
    std::shared_ptr<Font> font;  // the dialog's own font
    std::uint32_t background = 0xF0F0F0;
    int bandTop = -1;  // message boxes: the buttons' band starts here (above it: white)
    int defaultId = IDOK;
    int focus = -1;  // index into controls, -1 for none
    int pressed = -1;  // the control held down by the pointer or Space
    bool pressedBySpace = false;
    bool pointerInside = false;  // the pointer is over the pressed control
    bool ended = false;
    INT_PTR result = 0;
    INT_PTR closeResult = IDCANCEL;  // what a close request of the program ends it with
    std::string printed;  // what a close request prints of it (message boxes)

    Control* control(int id);
    int indexAt(POINT client) const;  // the control under a point, -1 for none
};

// Why a box cannot be shown now, or empty when it can.
std::string whyNoBox();
// Creates the dialog's window (client size in pixels, centred on the screen), runs WM_INITDIALOG
// (when `initialise`), shows it and runs the modal loop until EndDialog or a close request;
// destroys the window and answers the result, or -1 when no window could be made. The caller
// has checked whyNoBox().
INT_PTR runModal(const std::shared_ptr<Dialog>& dialog, const std::string& caption, DWORD style, DWORD exStyle,
                 int clientWidth, int clientHeight, bool initialise);
// Paints a dialog into a picture of its client size.
Canvas paintDialog(const Dialog& dialog, int width, int height);

// Where a message box puts its text and buttons, in client pixels, for a screen of the given size.
struct MessageBoxLayout {
    struct Place {
        int id;
        std::u32string label;
        RECT rect;
    };
    int width = 0;
    int height = 0;
    int bandTop = 0;  // the buttons' band
    std::vector<std::u32string> lines;
    bool cut = false;  // lines were left out: the screen is too short for them
    RECT textRect{};
    IconKind icon = IconKind::none;
    std::vector<Place> buttons;  // left to right
    int defaultIndex = 0;  // the button Return answers (MB_DEFBUTTONn)
    int escapeId = 0;  // what Escape and closing answer: Cancel, No or the only button; 0 for none
};
MessageBoxLayout layoutMessageBox(const std::u32string& text, UINT type, int screenWidth, int screenHeight);

// ---------------------------------------------------------------------------------------------
// Hooks for tests

// Lets boxes show under the test harness while set (on the offscreen video driver too), and is
// called each time a modal loop finds its queue empty, with the box's window: a test injects its
// pointer and key events from here. An empty function restores the harness's printing.
void setModalDriverForTest(std::function<void(HWND box)> driver);
// The dialog record of a box's window, or null.
std::shared_ptr<Dialog> dialogOf(HWND window);

}  // namespace win32::dialog
