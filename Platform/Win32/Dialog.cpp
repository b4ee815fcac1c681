// Modal dialogs: the template, the dialog's window and its controls, the pointer and keyboard,
// painting, and the modal loop that message boxes share.
#include "Win32/DialogInternal.h"
#include "Win32/KernelInternal.h"
#include "Win32/ProcessSettings.h"
#include "Win32/WindowInternal.h"
#include "Win32/WindowSurface.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace win32::dialog {

using window::logLine;

namespace {

// State shared by every thread that runs or looks up a dialog, so both members below are touched
// only while `lock` is held.
struct Registry {
    std::mutex lock;
    // Holds an entry from just after the window is created until just after it is destroyed. The
    // shared pointer keeps the record alive for as long as a window procedure may look it up.
    std::map<HWND, std::shared_ptr<Dialog>> byWindow;
    std::function<void(HWND)> driver;
};

Registry& registry() {
    // Allocated once and never freed, so no destructor runs at exit while another thread may still
    // be looking up a dialog.
    static Registry* instance = new Registry;
    return *instance;
}

// Hands out a copy, so the caller runs the driver without the lock. A driver that looks up dialogs
// would otherwise deadlock, since dialogOf takes the same non-recursive mutex.
std::function<void(HWND)> testDriver() {
    std::lock_guard guard(registry().lock);
    return registry().driver;
}

// The value GetStockObject answers for ANSI_VAR_FONT: a constant, never a handle of the table.
HGDIOBJ const k_ansiVarFont = reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(0x0F000000u + ANSI_VAR_FONT));

constexpr std::uint32_t k_text = 0x000000;
constexpr std::uint32_t k_buttonFace = 0xE1E1E1;
constexpr std::uint32_t k_buttonEdge = 0xADADAD;
constexpr std::uint32_t k_pressedFace = 0xCCE4F7;
constexpr std::uint32_t k_pressedEdge = 0x005499;
constexpr std::uint32_t k_defaultEdge = 0x0078D7;
constexpr std::uint32_t k_boxEdge = 0x333333;
constexpr std::uint32_t k_white = 0xFFFFFF;
constexpr int k_checkSize = 13;
constexpr int k_checkGap = 5;

// On Linux the thread id of the first thread equals the process id, which is what this compares.
bool isMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

// A variable that exists but is empty counts as not set.
bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The layer's dialog window class: not registered, so no other process finds its windows.
LRESULT CALLBACK dialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

const std::shared_ptr<window::WindowClass>& dialogClass() {
    static const std::shared_ptr<window::WindowClass> c = [] {
        auto k = std::make_shared<window::WindowClass>();
        k->name = "#32770";
        k->proc = dialogWindowProc;
        k->cursor = LoadCursorA(nullptr, IDC_ARROW);
        return k;
    }();
    return c;
}

// ---------------------------------------------------------------------------------------------
// Pointer, keyboard and commands

void invalidate(const Dialog& d) { InvalidateRect(d.window, nullptr, FALSE); }

// WM_COMMAND from a control (or IDOK / IDCANCEL from the keyboard) to the dialog procedure.
void command(Dialog& d, int id) {
    // The procedure is called directly, not through a posted message, so its work is finished when
    // this returns. The id goes in the low word and the notification in the high word; lParam is 0
    // in place of a control handle.
    if (d.proc) d.proc(d.window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

// Performs a completed press, whether by mouse, space or Enter. An index outside the list is
// ignored.
void click(const std::shared_ptr<Dialog>& d, int index) {
    if (index < 0 || index >= static_cast<int>(d->controls.size())) return;
    Control& c = d->controls[static_cast<std::size_t>(index)];
    // Only the automatic check box toggles itself, and it does so before the command goes out, so
    // the procedure already reads the new state. A plain BS_CHECKBOX changes only when the program
    // sends BM_SETCHECK.
    if (c.kind == Control::Kind::checkBox && (c.style & 0xF) == BS_AUTOCHECKBOX) c.checked = !c.checked;
    invalidate(*d);
    command(*d, c.id);
}

bool clickable(const Control& c) { return c.kind == Control::Kind::button || c.kind == Control::Kind::checkBox; }

// The next (or previous) control that takes the focus, from the focused one round.
void moveFocus(Dialog& d, int step) {
    const int count = static_cast<int>(d.controls.size());
    if (count == 0) return;
    int index = d.focus;
    for (int i = 0; i < count; ++i) {
        // With no focus yet, the start is chosen so that the first step lands on an end of the
        // list: with 4 controls, forward gives (-1 + 1 + 4) % 4 = 0 and backward gives (0 - 1 + 4)
        // % 4 = 3. Adding count keeps the remainder from going negative. After count steps without
        // a tab stop the focus stays as it was.
        index = ((index < 0 ? (step > 0 ? -1 : 0) : index) + step + count) % count;
        if (d.controls[static_cast<std::size_t>(index)].tabStop()) {
            d.focus = index;
            invalidate(d);
            return;
        }
    }
}

// Returns true when the key is used up here; false lets the window procedure pass it on to
// DefWindowProcA.
bool keyDown(const std::shared_ptr<Dialog>& d, WPARAM key, LPARAM lParam) {
    // Bit 30 of lParam says the key was already down before this message. Space, Enter and Escape
    // act only on the first press, so holding one of them does not issue commands over and over.
    const bool repeat = (lParam >> 30) & 1;
    switch (key) {
        case VK_TAB: {
            BYTE state[256];
            GetKeyboardState(state);
            // The high bit of a key's state byte means that it is held down; Shift+Tab therefore
            // walks backwards.
            moveFocus(*d, (state[VK_SHIFT] & 0x80) ? -1 : 1);
            return true;
        }
        case VK_LEFT:
        case VK_UP:
            moveFocus(*d, -1);
            return true;
        case VK_RIGHT:
        case VK_DOWN:
            moveFocus(*d, 1);
            return true;
        case VK_SPACE:
            // Space only starts a press here; the click follows in keyUp. A press already under
            // way, by mouse or key, is left alone, because there is one `pressed` slot for both.
            if (!repeat && d->focus >= 0 && d->pressed < 0 &&
                clickable(d->controls[static_cast<std::size_t>(d->focus)])) {
                d->pressed = d->focus;
                d->pressedBySpace = true;
                // There is no pointer position for a key press, but the painter shows the pressed
                // look only when this is set.
                d->pointerInside = true;
                invalidate(*d);
            }
            return true;
        case VK_RETURN:
            if (repeat) return true;
            // Enter clicks a focused button, but a focused check box is not toggled: as with no
            // focus at all, the default id is sent instead.
            if (d->focus >= 0 && d->controls[static_cast<std::size_t>(d->focus)].kind == Control::Kind::button) {
                click(d, d->focus);
            } else {
                command(*d, d->defaultId);
            }
            return true;
        case VK_ESCAPE:
            if (!repeat) command(*d, IDCANCEL);
            return true;
    }
    return false;
}

// Finishes a press begun with space. The control clicked is the one recorded at key down, even if
// Tab or an arrow key has moved the focus since.
void keyUp(const std::shared_ptr<Dialog>& d, WPARAM key) {
    if (key != VK_SPACE || d->pressed < 0 || !d->pressedBySpace) return;
    const int index = d->pressed;
    // The press is cleared before the click, because the click runs the dialog procedure, which
    // may end the dialog or pump messages of its own and must not find a press still pending.
    d->pressed = -1;
    d->pressedBySpace = false;
    click(d, index);
}

void pointerDown(const std::shared_ptr<Dialog>& d, POINT at) {
    const int index = d->indexAt(at);
    if (index < 0 || !clickable(d->controls[static_cast<std::size_t>(index)]) || d->pressed >= 0) return;
    d->pressed = index;
    d->pressedBySpace = false;
    d->pointerInside = true;
    d->focus = index;
    // With the capture held, the moves and the button release reach this window even when the
    // pointer has left it; without it a release outside would leave the control pressed.
    SetCapture(d->window);
    invalidate(*d);
}

void pointerMoved(const std::shared_ptr<Dialog>& d, POINT at) {
    if (d->pressed < 0 || d->pressedBySpace) return;
    // The pressed look follows the pointer: it goes when the pointer leaves the control and
    // returns when it comes back, with a repaint only when that changes. A press made with space
    // ignores the pointer.
    const bool inside = d->indexAt(at) == d->pressed;
    if (inside == d->pointerInside) return;
    d->pointerInside = inside;
    invalidate(*d);
}

void pointerUp(const std::shared_ptr<Dialog>& d, POINT at) {
    if (d->pressed < 0 || d->pressedBySpace) return;
    const int index = d->pressed;
    d->pressed = -1;
    ReleaseCapture();
    invalidate(*d);
    // Releasing anywhere but on the control that was pressed cancels the click. State and capture
    // are already reset here, so the procedure called by click starts clean.
    if (d->indexAt(at) == index) click(d, index);
}

void paint(const Dialog& d) {
    RECT client;
    if (GetClientRect(d.window, &client) && client.right > 0 && client.bottom > 0) {
        const Canvas picture = paintDialog(d, client.right, client.bottom);
        // The last argument is the length of a row in bytes, at four bytes a pixel.
        presentPixels(d.window, picture.pixels.data(), picture.width, picture.height, picture.width * 4);
    }
    // Done even when nothing was drawn, as with an empty client area; a window left invalid would
    // keep getting WM_PAINT.
    ValidateRect(d.window, nullptr);
}

LRESULT CALLBACK dialogWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The local shared pointer keeps the record alive through the whole message. Messages that
    // arrive before runModal registers the window, or after it removes it, find no dialog and get
    // default handling.
    const std::shared_ptr<Dialog> d = dialogOf(window);
    if (!d) return DefWindowProcA(window, message, wParam, lParam);
    // The dialog procedure sees every message first; what it takes is done.
    if (d->proc && message != WM_PAINT && d->proc(window, message, wParam, lParam)) return 0;
    // Meaningful for the mouse messages only. The macros sign-extend each half, which matters
    // under capture, where a pointer left of or above the client area has negative coordinates.
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
        case WM_PAINT:
            paint(*d);
            return 0;
        case WM_LBUTTONDOWN:
            pointerDown(d, at);
            return 0;
        case WM_MOUSEMOVE:
            pointerMoved(d, at);
            return 0;
        case WM_LBUTTONUP:
            pointerUp(d, at);
            return 0;
        case WM_KEYDOWN:
            if (keyDown(d, wParam, lParam)) return 0;
            break;
        case WM_KEYUP:
            keyUp(d, wParam);
            return 0;
        case WM_CLOSE:
            // Closing the window does not end the dialog by itself; it is reported as IDCANCEL,
            // and the procedure decides whether to call EndDialog.
            command(*d, IDCANCEL);
            return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Templates

// Reads the template's words, each string or ordinal field, and each item's 32-bit alignment.
class TemplateReader {
public:
    explicit TemplateReader(const void* start) : m_start(static_cast<const BYTE*>(start)), m_at(m_start) {}

    template <typename T>
    T read() {
        T value;
        // Copied rather than read through a cast pointer, because template data is packed and a
        // value may sit at an address its type could not be read from directly.
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    // A menu, class or title field: an ordinal (answered in `ordinal`, text empty) or text.
    bool field(std::u16string& text, int* ordinal) {
        text.clear();
        if (ordinal) *ordinal = -1;
        const WORD first = read<WORD>();
        if (first == 0) return true;
        if (first == 0xFFFF) {
            const WORD value = read<WORD>();
            if (ordinal) *ordinal = value;
            return true;
        }
        text += static_cast<char16_t>(first);
        for (WORD unit; (unit = read<WORD>()) != 0;) {
            if (text.size() >= k_maxText) return false;
            text += static_cast<char16_t>(unit);
        }
        return true;
    }
    // A plain zero-terminated string, for fields that have no ordinal form, such as the dialog
    // title and font name. Here 0xFFFF would be taken as a character.
    bool text(std::u16string& out) {
        out.clear();
        for (WORD unit; (unit = read<WORD>()) != 0;) {
            if (out.size() >= k_maxText) return false;
            out += static_cast<char16_t>(unit);
        }
        return true;
    }
    void skip(std::size_t bytes) { m_at += bytes; }
    void alignTo4() {
        const std::size_t offset = static_cast<std::size_t>(m_at - m_start);
        // The offset is counted from the start of the template. At offset 22 this adds (4 - 2) % 4
        // = 2; at offset 24 the outer remainder turns 4 into 0, so nothing is skipped.
        m_at += (4 - offset % 4) % 4;
    }

private:
    // The template comes without a length, so this limit is what stops a string with no terminator
    // from being read on and on.
    static constexpr std::size_t k_maxText = 4096;
    const BYTE* m_start;
    const BYTE* m_at;
};

// A template decoded into owned values, so that nothing in it points back into the caller's
// memory. Both ordinals of an item are -1 when the field held text or nothing.
struct ParsedTemplate {
    DLGTEMPLATE header{};
    std::u16string title;
    int pointSize = 0;  // 0: no DS_SETFONT
    struct Item {
        DLGITEMTEMPLATE header{};
        int classOrdinal = -1;
        std::u16string className;
        std::u16string title;
        int titleOrdinal = -1;
    };
    std::vector<Item> items;
};

// Reads the parts strictly in their stored order, since each one's position depends on the length
// of those before it. On false, `why` holds the reason for the log and `out` may be partly filled.
bool parseTemplate(const DLGTEMPLATE* start, ParsedTemplate& out, std::string& why) {
    TemplateReader reader(start);
    // An extended template begins with the words 1 and 0xFFFF. The check uses up words, so the
    // real parse below starts again with a fresh reader.
    if (reader.read<WORD>() == 1 && reader.read<WORD>() == 0xFFFF) {
        why = "extended dialog templates are not supported";
        return false;
    }
    TemplateReader in(start);
    out.header = in.read<DLGTEMPLATE>();
    std::u16string menu, windowClass;
    int menuOrdinal, classOrdinal;
    if (!in.field(menu, &menuOrdinal) || !in.field(windowClass, &classOrdinal) || !in.text(out.title)) {
        why = "a text of the template has no end";
        return false;
    }
    if (!menu.empty() || menuOrdinal >= 0 || !windowClass.empty() || classOrdinal >= 0) {
        why = "dialogs with a menu or a class of their own are not supported";
        return false;
    }
    // The point size and font name are present only with DS_SETFONT; reading them without it would
    // shift every item that follows. The name is read just to get past it, and only the size is
    // kept.
    if (out.header.style & DS_SETFONT) {
        out.pointSize = in.read<WORD>();
        std::u16string face;
        if (!in.text(face)) {
            why = "the font name has no end";
            return false;
        }
    }
    for (int i = 0; i < out.header.cdit; ++i) {
        in.alignTo4();
        ParsedTemplate::Item item;
        item.header = in.read<DLGITEMTEMPLATE>();
        if (!in.field(item.className, &item.classOrdinal) || !in.field(item.title, &item.titleOrdinal)) {
            why = "a control's text has no end";
            return false;
        }
        // Each item ends with a word giving the size of its creation data, followed by that many
        // bytes. They are not used, but must be stepped over to reach the next item.
        in.skip(in.read<WORD>());
        out.items.push_back(std::move(item));
    }
    return true;
}

// Converts dialog units to pixels, rounding to nearest by adding half the divisor. With base 6 and
// divisor 4, 7 units give (42 + 2) / 4 = 11, where the exact value is 10.5.
int scaled(int units, int base, int divisor) { return (units * base + divisor / 2) / divisor; }

// The controls of a template in pixels of the dialog's font; false for a control the layer
// does not draw.
bool buildControls(const ParsedTemplate& t, Dialog& d, std::string& why) {
    // A horizontal unit is a quarter of the font's average character width and a vertical one an
    // eighth of its height, so the layout grows with the font.
    const int baseX = d.font->averageWidth(), baseY = d.font->height();
    for (const auto& item : t.items) {
        Control c;
        // The id is stored as an unsigned word; the cast makes 0xFFFF come out as -1, the value
        // programs use for controls they never address.
        c.id = static_cast<short>(item.header.id);
        c.style = item.header.style;
        const int x = scaled(item.header.x, baseX, 4), y = scaled(item.header.y, baseY, 8);
        c.rect = RECT{x, y, x + scaled(item.header.cx, baseX, 4), y + scaled(item.header.cy, baseY, 8)};
        c.text = codePoints(item.title);
        // Each control holds its own font, so WM_SETFONT can change one without touching the
        // others. The layout computed here stays as it is.
        c.font = d.font;
        // The low five bits hold the button or static type. They mean nothing without the class,
        // so each test below checks both.
        const DWORD kind = item.header.style & 0x1F;
        if (item.classOrdinal == DLG_CLASS_BUTTON && (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON)) {
            c.kind = Control::Kind::button;
            c.defaultButton = kind == BS_DEFPUSHBUTTON;
        } else if (item.classOrdinal == DLG_CLASS_BUTTON && (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX)) {
            c.kind = Control::Kind::checkBox;
        } else if (item.classOrdinal == DLG_CLASS_STATIC && kind == SS_ICON) {
            // The program has no icon resources here: the question icon stands in for any.
            c.kind = Control::Kind::icon;
            c.icon = IconKind::question;
            c.text.clear();
            // The icon's size is fixed at 32 by 32 pixels, whatever size the template asks for.
            c.rect.right = c.rect.left + 32;
            c.rect.bottom = c.rect.top + 32;
            // Shared by all dialogs and guarded by its own lock, so that each icon ordinal is
            // logged once per process and not each time a dialog is built.
            static std::mutex reportedLock;
            static std::set<int> reported;
            std::lock_guard guard(reportedLock);
            if (item.titleOrdinal >= 0 && reported.insert(item.titleOrdinal).second) {
                logLine("icon resource " + std::to_string(item.titleOrdinal) +
                        " is not available: the question icon stands in for it");
            }
        } else if (item.classOrdinal == DLG_CLASS_STATIC && (kind == SS_LEFT || kind == SS_CENTER)) {
            c.kind = Control::Kind::text;
        } else {
            why = "control " + std::to_string(c.id) + " is of a class or style the layer does not draw";
            return false;
        }
        d.controls.push_back(std::move(c));
    }
    // The dialog's default button: the first with BS_DEFPUSHBUTTON, else IDOK.
    for (const Control& c : d.controls) {
        if (c.kind == Control::Kind::button && c.defaultButton) {
            d.defaultId = c.id;
            break;
        }
    }
    return true;
}

// Finds the dialog and checks that the caller is on the thread that owns its window. On failure
// the result is null and `error` says why; the caller decides whether to set it as the last error.
std::shared_ptr<Dialog> ownDialog(HWND window, DWORD* error) {
    auto d = dialogOf(window);
    if (!d) {
        *error = ERROR_INVALID_WINDOW_HANDLE;
        return nullptr;
    }
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
        *error = ERROR_ACCESS_DENIED;  // a dialog is changed on its own thread
        return nullptr;
    }
    return d;
}

// The pointer outlives the local shared pointer because the registry also holds the dialog, and
// only runModal, on this same thread, takes it out. Null means that the last error has been set.
Control* ownControl(HWND window, int id) {
    DWORD error = 0;
    auto d = ownDialog(window, &error);
    Control* c = d ? d->control(id) : nullptr;
    if (!c) SetLastError(d ? ERROR_CONTROL_ID_NOT_FOUND : error);
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Dialog records

Control* Dialog::control(int id) {
    // If several controls share an id, as labels with -1 often do, the first in template order is
    // found.
    for (Control& c : controls) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

int Dialog::indexAt(POINT p) const {
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const RECT& r = controls[i].rect;
        // The right and bottom edges are outside: a control from x = 10 to 60 is hit at 59 but not
        // at 60. Where controls overlap, the earlier one wins.
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return static_cast<int>(i);
    }
    return -1;
}

std::shared_ptr<Dialog> dialogOf(HWND window) {
    std::lock_guard guard(registry().lock);
    auto it = registry().byWindow.find(window);
    return it == registry().byWindow.end() ? nullptr : it->second;
}

void setModalDriverForTest(std::function<void(HWND box)> driver) {
    std::lock_guard guard(registry().lock);
    registry().driver = std::move(driver);
}

// Returns an empty string when a box can be shown, otherwise the reason for the log. The order
// matters: cheap checks come first, and the display is opened only once they have passed.
std::string whyNoBox() {
    if (closeRequested()) return "the program is closing";
    // A test driver can answer a box that nobody sees, so with one installed the checks for test
    // runs and missing displays are skipped. A display and fonts are still required.
    if (!testDriver()) {
        if (underTest()) return "the program runs under test";
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
            return std::string("the video driver ") + driver + " shows nothing";
        if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) return "there is no display";
    }
    // The thread that opens the display keeps it: only the main thread may be the first.
    if (!window::displayThreadId() && !isMainThread()) return "the display is not open yet";
    if (!window::ensureDisplay()) return "the display cannot be opened";
    if (!Font::atSize(k_dialogFontPixels) || !Font::atSize(k_controlFontPixels)) return "there is no font to draw with";
    return {};
}

// Creates the window, runs the box until it ends and returns its result, or -1 if no window could
// be made. It blocks the calling thread, which becomes the only one allowed to change the dialog.
INT_PTR runModal(const std::shared_ptr<Dialog>& d, const std::string& caption, DWORD style, DWORD exStyle,
                 int clientWidth, int clientHeight, bool initialise) {
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    // The frame extends past the client area on all sides, so left and top come out negative and
    // the full size is the difference of the edges.
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN), screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const HWND previous = GetForegroundWindow();
    // Created hidden even if the template asks for WS_VISIBLE, so the user does not see the
    // controls change during WM_INITDIALOG. The position is centred, but never left of or above
    // the screen, so a box larger than the screen keeps its top left corner in view.
    const HWND window = window::createWindowOfClass(dialogClass(), exStyle, caption, style & ~WS_VISIBLE,
                                                    std::max((screenWidth - width) / 2, 0),
                                                    std::max((screenHeight - height) / 2, 0), width, height, nullptr);
    if (!window) {
        logLine("the window of a dialog could not be made");
        return -1;
    }
    d->window = window;
    {
        std::lock_guard guard(registry().lock);
        // Must come before WM_INITDIALOG: EndDialog, SetDlgItemTextW and the other calls find the
        // dialog through this entry.
        registry().byWindow[window] = d;
    }
    // A nonzero answer asks for the default focus, which goes to the first tab stop. On zero the
    // focus is left as it is.
    if (initialise && d->proc && d->proc(window, WM_INITDIALOG, 0, d->param)) {
        d->focus = -1;
        moveFocus(*d, 1);
    }
    window::modalBoxShown(window);
    // The procedure may already have called EndDialog while initialising. The box is then never
    // shown and the loop does not run, but the cleanup below still does.
    if (!d->ended) {
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        invalidate(*d);
        // The title is taken from the window's record, so one changed since creation is logged as
        // it now stands.
        const auto record = window::lookupWindow(window);
        logLine("a box is up: " + (record ? record->title : caption));
    }
    const DWORD wait = window::onDisplayThread() ? 5 : 50;
    // The end flag and the close request are checked between any two messages. The test driver and
    // the wait come only when no message is left for this window.
    while (!d->ended) {
        if (closeRequested()) {
            if (!d->printed.empty()) std::fwrite(d->printed.data(), 1, d->printed.size(), stderr);
            logLine("a box was closed by the program's close request");
            // A close request ends the box without asking the procedure, so the result is the one
            // the dialog's creator set aside for this case.
            d->result = d->closeResult;
            break;
        }
        MSG m;
        if (PeekMessageA(&m, window, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&m);
            continue;
        }
        if (const auto driver = testDriver()) driver(window);
        window::waitForMessage(window, wait);
    }
    window::modalBoxGone(window);
    // A box can end in the middle of a press, for example on a close request; the capture must not
    // stay with a window about to be destroyed.
    if (GetCapture() == window) ReleaseCapture();
    DestroyWindow(window);
    {
        std::lock_guard guard(registry().lock);
        // Removed only after DestroyWindow, so messages sent during the destruction still reach
        // the dialog procedure.
        registry().byWindow.erase(window);
    }
    // The window that was active before comes back. Activated from here, its notifications
    // are posted after those the box's own activation posted, so that a window of another thread
    // sees them in order.
    if (previous && previous != window && IsWindowVisible(previous)) {
        if (const auto w = window::localWindow(previous)) {
            window::runOnDisplayThread([&] {
                if (w->sdl) SDL_RaiseWindow(w->sdl);
            });
            window::activateWindow(previous);
        }
    }
    return d->result;
}

// ---------------------------------------------------------------------------------------------
// Painting

Canvas paintDialog(const Dialog& d, int width, int height) {
    Canvas canvas(width, height, d.background);
    // A negative bandTop means no band; otherwise everything above it is white and the rest keeps
    // the background.
    if (d.bandTop >= 0) canvas.fill(RECT{0, 0, width, d.bandTop}, k_white);
    // The framed button: the focused one, else the default one.
    int framed = -1;
    // The focused button ends the search at once, while the default one is only remembered, since
    // a focused button may still follow. With the focus on a check box, the default button keeps
    // the frame.
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const Control& c = d.controls[i];
        if (c.kind != Control::Kind::button) continue;
        if (static_cast<int>(i) == d.focus) {
            framed = static_cast<int>(i);
            break;
        }
        if (framed < 0 && c.id == d.defaultId) framed = static_cast<int>(i);
    }
    for (std::size_t i = 0; i < d.controls.size(); ++i) {
        const Control& c = d.controls[i];
        const Font& font = *c.font;
        const bool focused = static_cast<int>(i) == d.focus;
        // A press whose pointer has moved off the control is drawn as not pressed, which shows
        // that releasing now does nothing.
        const bool pressed = static_cast<int>(i) == d.pressed && d.pointerInside;
        const RECT& r = c.rect;
        switch (c.kind) {
            case Control::Kind::text: {
                int y = r.top;
                for (const std::u32string& line : font.wrap(c.text, r.right - r.left)) {
                    const int x =
                        (c.style & 0x1F) == SS_CENTER ? r.left + (r.right - r.left - font.width(line)) / 2 : r.left;
                    font.draw(canvas, x, y, line, k_text, r);
                    y += font.height();
                }
                break;
            }
            case Control::Kind::icon:
                drawIcon(canvas, r.left, r.top, c.icon);
                break;
            case Control::Kind::checkBox: {
                // Centres the box vertically in the control: with a height of 20 it starts (20 -
                // 13) / 2 = 3 pixels down.
                const int top = r.top + (r.bottom - r.top - k_checkSize) / 2;
                const RECT box{r.left, top, r.left + k_checkSize, top + k_checkSize};
                canvas.fill(box, pressed ? k_pressedFace : k_white);
                canvas.frame(box, k_boxEdge);
                if (c.checked) {
                    // A tick of two strokes, two pixels thick.
                    const int x0 = box.left + 3, y0 = box.top + 6;
                    // Within the box, the short stroke goes down from (3, 6) to (5, 8) and the
                    // long one up from (6, 7) to (10, 3), so the two meet at the bottom.
                    for (int k = 0; k < 3; ++k) canvas.fill(RECT{x0 + k, y0 + k, x0 + k + 1, y0 + k + 2}, k_text);
                    for (int k = 0; k < 5; ++k)
                        canvas.fill(RECT{x0 + 3 + k, y0 + 1 - k, x0 + 4 + k, y0 + 3 - k}, k_text);
                }
                const int textLeft = box.right + k_checkGap;
                const int textTop = r.top + (r.bottom - r.top - font.height()) / 2;
                font.draw(canvas, textLeft, textTop, c.text, k_text, r);
                if (focused) {
                    canvas.dottedFrame(
                        RECT{textLeft - 2, textTop - 1, std::min<LONG>(textLeft + font.width(c.text) + 2, r.right),
                             textTop + font.height() + 1},
                        k_text);
                }
                break;
            }
            case Control::Kind::button: {
                canvas.fill(r, pressed ? k_pressedFace : k_buttonFace);
                const bool frame = static_cast<int>(i) == framed;
                canvas.frame(r, pressed ? k_pressedEdge : frame ? k_defaultEdge : k_buttonEdge, frame ? 2 : 1);
                const int w = font.width(c.text);
                font.draw(canvas, r.left + (r.right - r.left - w) / 2, r.top + (r.bottom - r.top - font.height()) / 2,
                          c.text, k_text, r);
                if (focused) canvas.dottedFrame(RECT{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3}, k_text);
                break;
            }
        }
    }
    return canvas;
}

}  // namespace win32::dialog

// ---------------------------------------------------------------------------------------------
// The calls

using namespace win32::dialog;

// Shows a dialog from a template in memory and returns the value given to EndDialog, or -1 if it
// could not be shown. The instance and the owner window are not used.
INT_PTR DialogBoxIndirectParamW(HINSTANCE, LPCDLGTEMPLATEW dialogTemplate, HWND, DLGPROC proc, LPARAM param) {
    if (!dialogTemplate || !proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    ParsedTemplate parsed;
    std::string why;
    // The template is checked before the display, so a malformed one gives ERROR_INVALID_PARAMETER
    // even where no box could be shown.
    if (!parseTemplate(dialogTemplate, parsed, why)) {
        logLine("dialog not shown: " + why);
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    why = whyNoBox();
    if (!why.empty()) {
        logLine("dialog not shown: " + why);
        SetLastError(ERROR_NOT_SUPPORTED);
        return -1;
    }
    auto d = std::make_shared<Dialog>();
    d->proc = proc;
    d->param = param;
    // Points to pixels at 96 per inch, rounded to nearest: 8 points give (768 + 36) / 72 = 11.
    // Without DS_SETFONT, or with a size of 0, the layer's own size is used.
    d->font = Font::atSize(parsed.pointSize > 0 ? (parsed.pointSize * 96 + 36) / 72 : k_dialogFontPixels);
    if (!d->font || !buildControls(parsed, *d, why)) {
        // `why` is empty here only when the font was missing, because buildControls gives a reason
        // whenever it fails.
        logLine("dialog not shown: " + (why.empty() ? std::string("there is no font to draw with") : why));
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const DWORD style = parsed.header.style | WS_POPUP;
    const DWORD exStyle = parsed.header.dwExtendedStyle | ((style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0u);
    return runModal(d, win32::window::toUtf8(parsed.title.c_str()), style, exStyle,
                    scaled(parsed.header.cx, d->font->averageWidth(), 4),
                    scaled(parsed.header.cy, d->font->height(), 8), true);
}

// Only marks the dialog as ended. The window still exists when this returns, and the procedure
// runs on to its end; runModal then leaves its loop and destroys it. Calling it twice before that
// keeps the later result.
BOOL EndDialog(HWND window, INT_PTR result) {
    DWORD error = 0;
    auto d = ownDialog(window, &error);
    if (!d) {
        SetLastError(error);
        return FALSE;
    }
    d->ended = true;
    d->result = result;
    return TRUE;
}

BOOL SetDlgItemTextW(HWND window, int id, LPCWSTR text) {
    Control* c = ownControl(window, id);
    if (!c) return FALSE;
    // A null text clears the control. Its rectangle does not change, so longer text has to fit the
    // space the template gave it.
    c->text = codePoints(text ? std::u16string_view(text) : std::u16string_view());
    InvalidateRect(window, nullptr, FALSE);
    return TRUE;
}

// Handles the few messages listed and refuses the rest with ERROR_INVALID_PARAMETER. An answer of
// 0 can mean success, an unchecked box or a failure; the last error is set only for a failure.
LRESULT SendDlgItemMessageW(HWND window, int id, UINT message, WPARAM wParam, LPARAM) {
    Control* c = ownControl(window, id);
    if (!c) return 0;
    switch (message) {
        case WM_SETFONT:
            if (reinterpret_cast<HGDIOBJ>(wParam) != k_ansiVarFont) {
                win32::window::logLine("only the stock ANSI_VAR_FONT can be set on a control");
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            // If the font cannot be had, the control keeps its present one, so its font never
            // becomes null.
            if (auto font = Font::atSize(k_controlFontPixels)) c->font = font;
            InvalidateRect(window, nullptr, FALSE);
            return 0;
        case BM_GETCHECK:
            return c->checked ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            // Any value other than BST_CHECKED, the indeterminate state included, clears the
            // check. No WM_COMMAND is sent, unlike for a click.
            c->checked = wParam == BST_CHECKED;
            InvalidateRect(window, nullptr, FALSE);
            return 0;
    }
    win32::window::logLine("message " + std::to_string(message) + " is not handled by dialog controls");
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

// An unknown window or control also reads as unchecked, with the last error set by ownControl.
UINT IsDlgButtonChecked(HWND window, int id) {
    const Control* c = ownControl(window, id);
    return c && c->checked ? BST_CHECKED : BST_UNCHECKED;
}

// Knows ANSI_VAR_FONT alone. The value is just a token that SendDlgItemMessageW compares against
// for WM_SETFONT; any other object gives null and an error.
HGDIOBJ GetStockObject(int object) {
    if (object == ANSI_VAR_FONT) return k_ansiVarFont;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}
