// Keyboard: the US layout's virtual keys and scan codes, the key states, and the characters keys
// give (ToUnicode).
#include "Win32/WindowInternal.h"

#include <array>

namespace win32::window {

namespace {

// One row ties a physical key to what a key message reports for it. Virtual keys and scan codes
// both repeat between rows, so neither identifies a key alone: Enter and the keypad's Enter share
// VK_RETURN and 0x1C and differ only in `extended`.
struct KeyEntry {
    SDL_Scancode key;
    BYTE virtualKey;
    BYTE scanCode;
    bool extended;
    // 0 means that NumLock does not change the key.
    BYTE withoutNumLock;  // keypad keys: the editing key they are while NumLock is off
};

// Row order is free, since entryFor indexes by `key`, but a key listed twice would keep its last
// row. Shift, Control and Alt carry their generic virtual key here, and sidedKey works out the
// side from the other columns.
constexpr KeyEntry k_keys[] = {
    {SDL_SCANCODE_A, 'A', 0x1E, false, 0},
    {SDL_SCANCODE_B, 'B', 0x30, false, 0},
    {SDL_SCANCODE_C, 'C', 0x2E, false, 0},
    {SDL_SCANCODE_D, 'D', 0x20, false, 0},
    {SDL_SCANCODE_E, 'E', 0x12, false, 0},
    {SDL_SCANCODE_F, 'F', 0x21, false, 0},
    {SDL_SCANCODE_G, 'G', 0x22, false, 0},
    {SDL_SCANCODE_H, 'H', 0x23, false, 0},
    {SDL_SCANCODE_I, 'I', 0x17, false, 0},
    {SDL_SCANCODE_J, 'J', 0x24, false, 0},
    {SDL_SCANCODE_K, 'K', 0x25, false, 0},
    {SDL_SCANCODE_L, 'L', 0x26, false, 0},
    {SDL_SCANCODE_M, 'M', 0x32, false, 0},
    {SDL_SCANCODE_N, 'N', 0x31, false, 0},
    {SDL_SCANCODE_O, 'O', 0x18, false, 0},
    {SDL_SCANCODE_P, 'P', 0x19, false, 0},
    {SDL_SCANCODE_Q, 'Q', 0x10, false, 0},
    {SDL_SCANCODE_R, 'R', 0x13, false, 0},
    {SDL_SCANCODE_S, 'S', 0x1F, false, 0},
    {SDL_SCANCODE_T, 'T', 0x14, false, 0},
    {SDL_SCANCODE_U, 'U', 0x16, false, 0},
    {SDL_SCANCODE_V, 'V', 0x2F, false, 0},
    {SDL_SCANCODE_W, 'W', 0x11, false, 0},
    {SDL_SCANCODE_X, 'X', 0x2D, false, 0},
    {SDL_SCANCODE_Y, 'Y', 0x15, false, 0},
    {SDL_SCANCODE_Z, 'Z', 0x2C, false, 0},
    {SDL_SCANCODE_1, '1', 0x02, false, 0},
    {SDL_SCANCODE_2, '2', 0x03, false, 0},
    {SDL_SCANCODE_3, '3', 0x04, false, 0},
    {SDL_SCANCODE_4, '4', 0x05, false, 0},
    {SDL_SCANCODE_5, '5', 0x06, false, 0},
    {SDL_SCANCODE_6, '6', 0x07, false, 0},
    {SDL_SCANCODE_7, '7', 0x08, false, 0},
    {SDL_SCANCODE_8, '8', 0x09, false, 0},
    {SDL_SCANCODE_9, '9', 0x0A, false, 0},
    {SDL_SCANCODE_0, '0', 0x0B, false, 0},
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false, 0},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false, 0},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false, 0},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false, 0},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false, 0},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS, 0x0C, false, 0},
    {SDL_SCANCODE_EQUALS, VK_OEM_PLUS, 0x0D, false, 0},
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4, 0x1A, false, 0},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6, 0x1B, false, 0},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5, 0x2B, false, 0},
    {SDL_SCANCODE_NONUSHASH, VK_OEM_5, 0x2B, false, 0},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1, 0x27, false, 0},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7, 0x28, false, 0},
    {SDL_SCANCODE_GRAVE, VK_OEM_3, 0x29, false, 0},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA, 0x33, false, 0},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD, 0x34, false, 0},
    {SDL_SCANCODE_SLASH, VK_OEM_2, 0x35, false, 0},
    {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102, 0x56, false, 0},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false, 0},
    {SDL_SCANCODE_F1, VK_F1, 0x3B, false, 0},
    {SDL_SCANCODE_F2, VK_F2, 0x3C, false, 0},
    {SDL_SCANCODE_F3, VK_F3, 0x3D, false, 0},
    {SDL_SCANCODE_F4, VK_F4, 0x3E, false, 0},
    {SDL_SCANCODE_F5, VK_F5, 0x3F, false, 0},
    {SDL_SCANCODE_F6, VK_F6, 0x40, false, 0},
    {SDL_SCANCODE_F7, VK_F7, 0x41, false, 0},
    {SDL_SCANCODE_F8, VK_F8, 0x42, false, 0},
    {SDL_SCANCODE_F9, VK_F9, 0x43, false, 0},
    {SDL_SCANCODE_F10, VK_F10, 0x44, false, 0},
    {SDL_SCANCODE_F11, VK_F11, 0x57, false, 0},
    {SDL_SCANCODE_F12, VK_F12, 0x58, false, 0},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT, 0x37, true, 0},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL, 0x46, false, 0},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false, 0},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true, 0},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true, 0},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true, 0},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true, 0},
    {SDL_SCANCODE_END, VK_END, 0x4F, true, 0},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true, 0},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true, 0},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true, 0},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true, 0},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true, 0},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true, 0},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE, 0x35, true, 0},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY, 0x37, false, 0},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT, 0x4A, false, 0},
    {SDL_SCANCODE_KP_PLUS, VK_ADD, 0x4E, false, 0},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true, 0},
    {SDL_SCANCODE_KP_1, VK_NUMPAD1, 0x4F, false, VK_END},
    {SDL_SCANCODE_KP_2, VK_NUMPAD2, 0x50, false, VK_DOWN},
    {SDL_SCANCODE_KP_3, VK_NUMPAD3, 0x51, false, VK_NEXT},
    {SDL_SCANCODE_KP_4, VK_NUMPAD4, 0x4B, false, VK_LEFT},
    {SDL_SCANCODE_KP_5, VK_NUMPAD5, 0x4C, false, VK_CLEAR},
    {SDL_SCANCODE_KP_6, VK_NUMPAD6, 0x4D, false, VK_RIGHT},
    {SDL_SCANCODE_KP_7, VK_NUMPAD7, 0x47, false, VK_HOME},
    {SDL_SCANCODE_KP_8, VK_NUMPAD8, 0x48, false, VK_UP},
    {SDL_SCANCODE_KP_9, VK_NUMPAD9, 0x49, false, VK_PRIOR},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, 0x52, false, VK_INSERT},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL, 0x53, false, VK_DELETE},
    {SDL_SCANCODE_APPLICATION, VK_APPS, 0x5D, true, 0},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false, 0},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false, 0},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false, 0},
    {SDL_SCANCODE_LGUI, VK_LWIN, 0x5B, true, 0},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true, 0},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false, 0},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true, 0},
    {SDL_SCANCODE_RGUI, VK_RWIN, 0x5C, true, 0},
};

// Finds a key's row through an array indexed by scancode, filled from k_keys on the first call.
// Keys without a row keep the null the array starts with, so callers must test the answer.
const KeyEntry* entryFor(SDL_Scancode key) {
    static const auto table = [] {
        std::array<const KeyEntry*, SDL_NUM_SCANCODES> t{};
        for (const KeyEntry& e : k_keys) t[e.key] = &e;
        return t;
    }();
    // The scancode is used as an index, so values outside the array have to be turned away first.
    return key >= 0 && key < SDL_NUM_SCANCODES ? table[key] : nullptr;
}

// The left or right key behind a generic Shift, Control or Alt.
BYTE sidedKey(BYTE virtualKey, BYTE scanCode, bool extended) {
    switch (virtualKey) {
        case VK_SHIFT:
            // Neither Shift key is extended, so only the right one's scan code 0x36 tells them
            // apart; any other scan code counts as the left.
            return scanCode == 0x36 ? VK_RSHIFT : VK_LSHIFT;
        case VK_CONTROL:
            // Both Control keys have scan code 0x1D, and both Alt keys 0x38, so here the extended
            // flag decides.
            return extended ? VK_RCONTROL : VK_LCONTROL;
        case VK_MENU:
            return extended ? VK_RMENU : VK_LMENU;
    }
    // Keys that are already sided, such as VK_RSHIFT, pass through as they are.
    return virtualKey;
}

// Sets a key down or up in a 256-byte state, keeping the generic modifiers in step with their sides.
void setKey(BYTE* state, BYTE key, bool down) {
    // Bit 7 is the down state and bit 0 the toggle. The toggle survives both press and release:
    // 0x01 becomes 0x81 when pressed and 0x01 again when released.
    state[key] = static_cast<BYTE>((state[key] & 0x01) | (down ? 0x80 : 0));
    auto both = [&](BYTE generic, BYTE left, BYTE right) {
        // The generic key is down while either side is: with both Shifts held, releasing the left
        // one leaves VK_RSHIFT at 0x80, so VK_SHIFT stays down.
        state[generic] = static_cast<BYTE>((state[generic] & 0x01) | ((state[left] | state[right]) & 0x80));
    };
    // The generic entries are recomputed from their sides after every change, so setting VK_SHIFT
    // itself down is undone here. Callers must pass the sided key.
    both(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
    both(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
    both(VK_MENU, VK_LMENU, VK_RMENU);
}

std::mutex& asyncLock() {
    // The mutex is never destroyed, so it can still be locked while static objects are torn down
    // at exit.
    static std::mutex* lock = new std::mutex;
    return *lock;
}
// Shared by all threads and guarded by asyncLock(). Its toggle bits are the source of the toggles
// in every thread's t_sync.
BYTE g_async[256];
// Each thread has its own copy, starting with every key up, so it needs no lock.
thread_local BYTE t_sync[256];

// Takes the toggle bit of the three lock keys from g_async and keeps the down bit of `state`: 0x80
// in `state` with 0x01 in g_async gives 0x81.
void copyToggles(BYTE* state) {
    std::lock_guard guard(asyncLock());
    for (BYTE key : {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL}) {
        state[key] = static_cast<BYTE>((state[key] & 0x80) | (g_async[key] & 0x01));
    }
}

// The character a key gives with a US layout, or 0.
char16_t characterOf(UINT key, const BYTE* state) {
    // The modifiers are read from their generic entries, so a state that sets only VK_LSHIFT
    // counts as unshifted. Caps Lock is read from its toggle bit, not from whether the key is
    // held.
    const bool shift = state[VK_SHIFT] & 0x80;
    const bool control = state[VK_CONTROL] & 0x80;
    const bool alt = state[VK_MENU] & 0x80;
    const bool caps = state[VK_CAPITAL] & 0x01;
    if (control && alt) return 0;  // no AltGr characters on this layout
    if (key >= 'A' && key <= 'Z') {
        // Control with a letter gives its control code whatever Shift and Caps Lock say: 'C' gives
        // 3.
        if (control) return static_cast<char16_t>(key - 'A' + 1);
        // Shift and Caps Lock cancel each other: either one alone gives 'A', both together give
        // 'a'.
        return static_cast<char16_t>((shift != caps) ? key : key - 'A' + 'a');
    }
    // Every path with Control held returns from this block, so the digits and the table below are
    // reached only without it. Some keys differ from their plain character: Enter gives 0x0A here
    // and '\r' below, Backspace 0x7F here and 0x08 below.
    if (control) {
        switch (key) {
            case VK_OEM_4:
                return 0x1B;
            case VK_OEM_5:
                return 0x1C;
            case VK_OEM_6:
                return 0x1D;
            case VK_BACK:
                return 0x7F;
            case VK_RETURN:
                return 0x0A;
            case VK_SPACE:
                return u' ';
            case VK_ESCAPE:
                return 0x1B;
            case VK_CANCEL:
                return 0x03;
        }
        return 0;
    }
    // The string starts with the shifted 0, so the digit is its index: '2' gives index 2, '@'.
    if (key >= '0' && key <= '9') return shift ? u")!@#$%^&*("[key - '0'] : static_cast<char16_t>(key);
    // Keypad digits ignore Shift. With NumLock off, mapScancode has already turned these keys into
    // editing keys, which give no character.
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return static_cast<char16_t>(u'0' + (key - VK_NUMPAD0));
    struct Punctuation {
        UINT key;
        char16_t plain, shifted;
    };
    static constexpr Punctuation k_punctuation[] = {
        {VK_OEM_1, u';', u':'},      {VK_OEM_PLUS, u'=', u'+'}, {VK_OEM_COMMA, u',', u'<'}, {VK_OEM_MINUS, u'-', u'_'},
        {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},    {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},
        {VK_OEM_5, u'\\', u'|'},     {VK_OEM_6, u']', u'}'},    {VK_OEM_7, u'\'', u'"'},    {VK_OEM_102, u'\\', u'|'},
        {VK_SPACE, u' ', u' '},      {VK_RETURN, u'\r', u'\r'}, {VK_TAB, u'\t', u'\t'},     {VK_BACK, 0x08, 0x08},
        {VK_ESCAPE, 0x1B, 0x1B},     {VK_CANCEL, 0x03, 0x03},   {VK_MULTIPLY, u'*', u'*'},  {VK_ADD, u'+', u'+'},
        {VK_SUBTRACT, u'-', u'-'},   {VK_DECIMAL, u'.', u'.'},  {VK_DIVIDE, u'/', u'/'},
    };
    for (const Punctuation& p : k_punctuation) {
        if (p.key == key) return shift ? p.shifted : p.plain;
    }
    return 0;
}

}  // namespace

// The keypad's 7 with NumLock off becomes VK_HOME but keeps scan code 0x47 without the extended
// flag, which still tells it from the separate Home key.
KeyMapping mapScancode(SDL_Scancode scancode, bool numLock) {
    const KeyEntry* e = entryFor(scancode);
    if (!e) return KeyMapping{0, 0, false};
    const BYTE key = (!numLock && e->withoutNumLock) ? e->withoutNumLock : e->virtualKey;
    return KeyMapping{key, e->scanCode, e->extended};
}

BYTE sidedKeyOf(const KeyMapping& key) { return sidedKey(key.virtualKey, key.scanCode, key.extended); }

// Changes only the calling thread's state, so it has to run on the thread that takes the message.
// Messages not listed leave the state alone.
void updateKeyState(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP: {
            const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
            // The message names the generic modifier; its side comes from the scan code in bits 16
            // to 23 of lParam and the extended flag in bit 24. VK_CONTROL with lParam 0x011D0001
            // gives 0x1D and extended, so VK_RCONTROL.
            const BYTE key =
                sidedKey(static_cast<BYTE>(wParam), static_cast<BYTE>((lParam >> 16) & 0xFF), (lParam >> 24) & 1);
            setKey(t_sync, key, down);
            break;
        }
        case WM_LBUTTONDOWN:
            setKey(t_sync, VK_LBUTTON, true);
            break;
        case WM_LBUTTONUP:
            setKey(t_sync, VK_LBUTTON, false);
            break;
        case WM_RBUTTONDOWN:
            setKey(t_sync, VK_RBUTTON, true);
            break;
        case WM_RBUTTONUP:
            setKey(t_sync, VK_RBUTTON, false);
            break;
        case WM_MBUTTONDOWN:
            setKey(t_sync, VK_MBUTTON, true);
            break;
        case WM_MBUTTONUP:
            setKey(t_sync, VK_MBUTTON, false);
            break;
    }
}

// Expects a sided modifier, as sidedKeyOf gives, because setKey recomputes the generic ones.
void setAsyncKey(BYTE key, bool down) {
    std::lock_guard guard(asyncLock());
    setKey(g_async, key, down);
}

// Toggles are set explicitly here; key presses through setAsyncKey never flip them.
void setAsyncToggle(BYTE key, bool on) {
    std::lock_guard guard(asyncLock());
    g_async[key] = static_cast<BYTE>((g_async[key] & 0x80) | (on ? 0x01 : 0));
}

bool asyncKeyDown(BYTE key) {
    std::lock_guard guard(asyncLock());
    return g_async[key] & 0x80;
}

void forgetKeysForTest() {
    std::lock_guard guard(asyncLock());
    // The counter is an int because a BYTE would wrap from 255 to 0 and never end the loop. Only
    // the down bits are cleared, so Caps Lock and the other toggles stay as they were.
    for (int key = 0; key < 256; ++key) {
        g_async[key] &= 0x01;
        t_sync[key] &= 0x01;
    }
}

}  // namespace win32::window

using namespace win32::window;

// The down bits are those of the messages this thread has taken so far, not of the keys held at
// this moment. The caller's buffer must hold 256 bytes.
BOOL GetKeyboardState(BYTE* state) {
    if (!state) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // updateKeyState never changes toggles, so they are fetched from the shared state before the
    // copy.
    copyToggles(t_sync);
    std::copy(t_sync, t_sync + 256, state);
    return TRUE;
}

SHORT GetAsyncKeyState(int key) {
    // Without this check the cast to BYTE would wrap, and 0x141 would answer for 'A' (0x41).
    if (key < 0 || key > 255) return 0;
    // Only the top bit is ever reported, which makes the SHORT negative while the key is down.
    return static_cast<SHORT>(asyncKeyDown(static_cast<BYTE>(key)) ? 0x8000 : 0);
}

// Answers 1 with the character stored, or 0 with the buffer untouched. Bit 15 of the scan code
// marks a key release, which gives no character.
int ToUnicode(UINT key, UINT scanCode, const BYTE* state, LPWSTR buffer, int size, UINT) {
    if (!state || !buffer || size < 1 || (scanCode & 0x8000)) return 0;
    const char16_t c = characterOf(key, state);
    if (!c) return 0;
    buffer[0] = c;
    // A buffer of one character gets no terminator, so callers must go by the returned count.
    if (size > 1) buffer[1] = 0;
    return 1;
}
