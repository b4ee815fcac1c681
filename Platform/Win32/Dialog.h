// Dialog boxes: a modal dialog made from an in-memory template (the documented standard layout),
// with static texts, icons, check boxes and push buttons. The dialog is a window of the calling
// thread with a small window of its own on the display, drawn by the layer and driven by the
// pointer and the keyboard: Tab and Shift+Tab (and the arrow keys) move the focus, Space presses
// the focused button or toggles the focused check box, Return presses the focused push button or
// else the default one, Escape and closing the window send IDCANCEL to the dialog procedure.
//
// The template's controls keep their positions in dialog units: a horizontal unit is a quarter of
// the dialog font's average character width, a vertical unit an eighth of its height. The dialog
// font is the layer's own sans font (the template's point size when it has DS_SETFONT).
//
// A dialog cannot be shown without a display, under the test harness (ProcessSettings.h), or
// once the program has been asked to close (SIGINT, SIGTERM): DialogBoxIndirectParamW then
// answers -1 with a log line. A close request that arrives while a dialog is up ends it with
// IDCANCEL. While a dialog or message box is up, the keyboard and the pointer reach no other
// window of the program.
#pragma once

#include "Win32/Types.h"
#include "Win32/Window.h"

// The standard template layout, packed on 16-bit boundaries: the header, then the menu, class
// and title (each a 0x0000 word, a 0xFFFF word and an ordinal, or zero-terminated UTF-16 text),
// then, with DS_SETFONT, a point size and a face name; each item starts on a 32-bit boundary
// with its header, class, title and a word counting the creation data bytes that follow.
#pragma pack(push, 2)
struct DLGTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
};
struct DLGITEMTEMPLATE {
    DWORD style;
    DWORD dwExtendedStyle;
    short x;
    short y;
    short cx;
    short cy;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(DLGTEMPLATE) == 18 && sizeof(DLGITEMTEMPLATE) == 18);
typedef const DLGTEMPLATE* LPCDLGTEMPLATEW;

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
#define DS_SETFONT 0x40u
#define DS_MODALFRAME 0x80u
#define DS_CENTER 0x800u

// Window styles of controls.
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u

// Predefined control classes (the ordinal after 0xFFFF in an item's class).
#define DLG_CLASS_BUTTON 0x0080
#define DLG_CLASS_STATIC 0x0082

// Button styles and states.
#define BS_PUSHBUTTON 0x0u
#define BS_DEFPUSHBUTTON 0x1u
#define BS_CHECKBOX 0x2u
#define BS_AUTOCHECKBOX 0x3u
#define BST_UNCHECKED 0u
#define BST_CHECKED 1u
#define BN_CLICKED 0

// Static styles.
#define SS_LEFT 0x0u
#define SS_CENTER 0x1u
#define SS_ICON 0x3u

// Messages.
#define WM_SETFONT 0x0030
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1

// Stock objects.
#define ANSI_VAR_FONT 12

#define ERROR_CONTROL_ID_NOT_FOUND 1421u

// Runs a modal dialog from a template on the calling thread and answers the value given to
// EndDialog; -1 (with ERROR_INVALID_PARAMETER for a malformed template) when it cannot be shown.
// The procedure gets WM_INITDIALOG (lParam = `param`; answering TRUE gives the focus to the first
// control with WS_TABSTOP), then WM_COMMAND (MAKEWPARAM(id, BN_CLICKED)) for each button pressed.
// `owner` may be null. Any thread; the display thread runs the window's drawing and events.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC dialogProc,
                                LPARAM param);
// Ends a dialog of this thread with a result; its window is destroyed when the procedure returns.
BOOL EndDialog(HWND dialog, INT_PTR result);

// The caption of a window of this process (a dialog's too).
BOOL SetWindowTextW(HWND window, LPCWSTR text);
// The text of a dialog's control.
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
// WM_SETFONT (a stock font), BM_GETCHECK and BM_SETCHECK to a dialog's control.
LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// BST_CHECKED or BST_UNCHECKED.
UINT IsDlgButtonChecked(HWND dialog, int id);

// ANSI_VAR_FONT; null for any other stock object (ERROR_INVALID_PARAMETER).
HGDIOBJ GetStockObject(int object);
