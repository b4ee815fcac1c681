/*
 * Links Windows and the engine on the main thread. pumpMessages invalidates the window when a
 * frame is due and dispatches a limited number of queued messages; windowProc finds the module
 * stored with the window and hands the message to handleMessage, which calls the graphics, input,
 * application, main-loop or key-listener service. m_pressedKeys ties key-down, repeat and key-up
 * together, and m_sinceFrameMs is shared by the pump and WM_PAINT. Services are looked up anew for
 * each message and may be absent.
 */
#include "Modules/Core/FPlatformSpecificModuleWindows.h"

#include "Graph/FGraphicsService.h"
#include "Graph/FInputService.h"
#include "Modules/Core/FApplicationService.h"
#include "Modules/Core/FProcessModule.h"
#include "Modules/Core/FSingleInstance.h"
#include "Utilities/FDebug.h"
#include "Utilities/FLog.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

constexpr std::uint8_t k_leftShiftScanCode = 0x2A;

// Bits 16 to 23 hold the scan code. The extended-key bit 24 is dropped, so keys that differ only
// in it, such as the two Ctrl keys (0x1D), share one entry in m_pressedKeys.
std::uint8_t scanCodeOf(LPARAM lParam) { return static_cast<std::uint8_t>((lParam >> 16) & 0xFF); }

std::uint16_t specialKeyCode(UINT virtualKey) {
    switch (virtualKey) {
        case VK_RETURN:
        case VK_EXECUTE:
            return FKeyCode::k_enter;
        case VK_ESCAPE:
            return FKeyCode::k_escape;
        case VK_LEFT:
            return FKeyCode::k_left;
        case VK_RIGHT:
            return FKeyCode::k_right;
        case VK_UP:
            return FKeyCode::k_up;
        case VK_DOWN:
            return FKeyCode::k_down;
        case VK_PRIOR:
            return FKeyCode::k_pageUp;
        case VK_NEXT:
            return FKeyCode::k_pageDown;
        case VK_BACK:
            return FKeyCode::k_backspace;
        case VK_DELETE:
            return FKeyCode::k_delete;
        case VK_INSERT:
            return FKeyCode::k_insert;
        case VK_SHIFT:
            return FKeyCode::k_shift;
        case VK_CONTROL:
            return FKeyCode::k_control;
        case VK_MENU:
            return FKeyCode::k_alt;
        case VK_TAB:
            return FKeyCode::k_tab;
        default:
            // Relies on both the virtual keys and the engine codes being consecutive: VK_F5 is 4
            // past VK_F1 and gives 0xE00F + 4 = 0xE013.
            if (virtualKey >= VK_F1 && virtualKey <= VK_F12)
                return static_cast<std::uint16_t>(FKeyCode::k_f1 + (virtualKey - VK_F1));
            return 0;
    }
}

// The text of a copy-data payload: at most its announced bytes, up to the first terminator.
FString payloadText(const COPYDATASTRUCT& data) {
    FString text;
    if (!data.lpData) return text;
    const auto* bytes = static_cast<const std::uint8_t*>(data.lpData);
    // Joins two bytes into one UTF-16 unit, low byte first, so the payload needs no alignment. An
    // odd last byte is ignored: with cbData 5 the loop reads at 0 and 2 and ends at 4.
    for (DWORD at = 0; at + 1 < data.cbData; at += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (unit == u'\0') break;
        text.push_back(unit);
    }
    return text;
}

}  // namespace

FPlatformSpecificModuleWindows::FPlatformSpecificModuleWindows() {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &windowProc;
    windowClass.hInstance = nullptr;  // the executable
    windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(1));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = k_windowClassName;
    if (!RegisterClassExA(&windowClass)) F_RAISE(19, "RegisterClassEx (NULL)");

    ANIMATIONINFO animation{sizeof animation, 0};
    // Changed only if it was on, and the flag records that, so the destructor does not switch on
    // what the user had off. Without SPIF_UPDATEINIFILE the change is not written to the user's
    // profile.
    if (SystemParametersInfoA(SPI_GETANIMATION, sizeof animation, &animation, 0) && animation.iMinAnimate) {
        m_windowAnimationWasOn = true;
        animation.iMinAnimate = 0;
        SystemParametersInfoA(SPI_SETANIMATION, sizeof animation, &animation, SPIF_SENDCHANGE);
    }
    BOOL screenSaverActive = FALSE;
    if (SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &screenSaverActive, 0) && screenSaverActive) {
        m_screenSaverWasActive = true;
        SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, 0);
    }
}

FPlatformSpecificModuleWindows::~FPlatformSpecificModuleWindows() {
    if (m_windowAnimationWasOn) {
        ANIMATIONINFO animation{sizeof animation, 1};
        SystemParametersInfoA(SPI_SETANIMATION, sizeof animation, &animation, SPIF_SENDCHANGE);
    }
    if (m_screenSaverWasActive) SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
    // Windows refuses to unregister a class that still has a window, so the window has to be
    // destroyed before this module.
    UnregisterClassA(k_windowClassName, nullptr);
}

LRESULT CALLBACK FPlatformSpecificModuleWindows::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The creation parameter is the module pointer. Messages that arrive before WM_CREATE, such as
    // WM_NCCREATE, find no pointer and go to the default procedure.
    if (message == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create ? create->lpCreateParams : nullptr));
    }
    auto* module = reinterpret_cast<FPlatformSpecificModuleWindows*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    LRESULT result = 0;
    if (module && module->handleMessage(window, message, wParam, lParam, result)) return result;
    return DefWindowProcA(window, message, wParam, lParam);
}

bool FPlatformSpecificModuleWindows::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                   LRESULT& result) {
    auto* graphics = getService<FGraphicsService>(FEngine::k_slotGraphics);
    // Without graphics every message gets the default handling, WM_CREATE and WM_CLOSE included.
    if (!graphics) return false;
    if (auto* input = getService<FInputService>(FEngine::k_slotInput)) {
        if (input->handleWindowMessage(window, message, wParam, lParam)) return true;
    }
    auto* application = getService<FApplicationService>(FEngine::k_slotApplication);

    switch (message) {
        case WM_CREATE:
            return true;

        case WM_KILLFOCUS:
            // The keys still down are released where the keyboard has gone (a box, another
            // program): the game hears of them now, and their next press is a press, not a repeat.
            releaseHeldKeys();
            return true;

        case WM_DESTROY:
            PostQuitMessage(0);
            return true;

        case WM_SIZE:
            // In full screen, minimising and restoring are reported from WM_ACTIVATE instead, so
            // this branch only updates the layout.
            if (graphics->isFullScreen()) {
                // Full screen covers the display, whatever its size: the picture is fitted to it.
                if (wParam != SIZE_MINIMIZED && GET_X_LPARAM(lParam) > 0 && GET_Y_LPARAM(lParam) > 0)
                    graphics->layout(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                return true;
            }
            if (wParam == SIZE_MINIMIZED) {
                if (application) application->minimized();
                return true;
            }
            if (wParam == SIZE_RESTORED && application) application->restored();
            // A restored window may have a new size too (after being maximised, or dragged).
            if (GET_X_LPARAM(lParam) > 0 && GET_Y_LPARAM(lParam) > 0)
                graphics->layout(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return true;

        case WM_DISPLAYCHANGE:
            graphics->displayChanged();
            return true;

        case WM_SETTINGCHANGE:
            // The part of the display windows may take, or the frame around them, changed.
            if (wParam != SPI_SETWORKAREA && wParam != SPI_SETNONCLIENTMETRICS) return false;
            graphics->displayChanged();
            return true;

        case WM_ACTIVATE:
            if (!application) return true;
            if (graphics->isFullScreen()) {
                // The high word is non-zero while the window is minimised, so restored is called
                // only for an activation that finds the window open.
                if (LOWORD(wParam) == WA_INACTIVE) {
                    application->minimized();
                } else if (HIWORD(wParam) == 0) {
                    application->restored();
                }
            } else if (LOWORD(wParam) == WA_INACTIVE) {
                application->deactivated();
            } else {
                application->activated();
            }
            return true;

        case WM_PAINT:
            graphics->renderFrame();
            if (HWND graphicsWindow = graphics->window()) {
                // Windows keeps sending WM_PAINT until the area is validated. The count restarts
                // too, so a paint that Windows asked for itself also puts off the pump's next
                // request.
                ValidateRect(graphicsWindow, nullptr);
                m_sinceFrameMs = 0;
            }
            return true;

        case WM_CLOSE:
            if (application) {
                application->closeRequest();
            } else {
                DestroyWindow(window);
            }
            return true;

        case WM_COPYDATA:
            if (application) result = commandLineReceived(window, lParam);
            return true;

        case WM_KEYDOWN:
            keyDown(wParam, lParam);
            return true;

        case WM_SYSKEYDOWN:
            if (wParam == VK_F4) return false;  // Alt+F4 closes through the default procedure
            keyDown(wParam, lParam);
            return true;

        // A key pressed with Alt may come up after Alt and so arrive as the other kind of message;
        // both are matched by scan code.
        case WM_KEYUP:
        case WM_SYSKEYUP:
            keyUp(lParam);
            return true;

        case WM_SIZING:
        case WM_MOVING:
            // Windows runs a modal loop while the window moves; main-thread jobs keep running.
            if (auto* mainLoop = getService<FMainLoopService>(FEngine::k_slotMainLoop)) mainLoop->runPendingJobs();
            return true;

        case WM_POWERBROADCAST:
            if (!application) return true;
            if (wParam == PBT_APMSUSPEND || wParam == PBT_APMSTANDBY) {
                application->suspending();
                return true;
            }
            return false;

        default:
            return false;
    }
}

LRESULT FPlatformSpecificModuleWindows::commandLineReceived(HWND window, LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // Any process of the user can send copy-data: only a command line is taken, and another tag
    // is refused (answered 1) rather than raised as an error, so that a stray message from
    // another program cannot end the game.
    if (!data || data->dwData != k_commandLineCopyDataTag) {
        F_LOG(Warn) << "ignored a copy-data message with tag "
                    << (data ? static_cast<unsigned long long>(data->dwData) : 0ull);
        return 1;
    }
    // The payload is valid only while this message is being handled, so the application gets a
    // string of its own, built by payloadText.
    if (auto* application = getService<FApplicationService>(FEngine::k_slotApplication)) {
        application->commandLineReceived(makeSharedString(payloadText(*data)));
    }
    SetForegroundWindow(window);
    ShowWindow(window, SW_RESTORE);
    return 0;
}

void FPlatformSpecificModuleWindows::keyDown(WPARAM virtualKey, LPARAM lParam) {
    auto* listener = getService<FKeyListener>(FEngine::k_slotKeyListener);
    // Nothing is recorded without a listener, so a key still held when one appears is reported as
    // a new press at its next auto-repeat.
    if (!listener) return;
    const std::uint8_t scan = scanCodeOf(lParam);
    // A scan code already in the map means auto-repeat. The repeat reports the code stored at the
    // first press, even if Shift has changed since.
    if (auto held = m_pressedKeys.find(scan); held != m_pressedKeys.end()) {
        listener->keyRepeat(held->second);
        return;
    }
    std::uint16_t code = translateKey(static_cast<UINT>(virtualKey), lParam);
    if (virtualKey == VK_TAB && m_pressedKeys.count(k_leftShiftScanCode)) code = FKeyCode::k_shiftTab;
    m_pressedKeys[scan] = code;
    listener->keyDown(code);
}

void FPlatformSpecificModuleWindows::keyUp(LPARAM lParam) {
    auto* listener = getService<FKeyListener>(FEngine::k_slotKeyListener);
    if (!listener) return;
    const auto held = m_pressedKeys.find(scanCodeOf(lParam));
    if (held == m_pressedKeys.end()) return;  // went down before the window had the keyboard
    // The stored code is used, not a new translation: if a key went down as "a" and Shift was
    // pressed since, its release still reports "a".
    const std::uint16_t code = held->second;
    m_pressedKeys.erase(held);
    listener->keyUp(code);
}

void FPlatformSpecificModuleWindows::releaseHeldKeys() {
    // The map is emptied first, even with no listener, so a late key-up for one of these keys
    // finds no entry and is not reported a second time.
    const FPressedKeys held = std::exchange(m_pressedKeys, {});
    auto* listener = getService<FKeyListener>(FEngine::k_slotKeyListener);
    if (!listener) return;
    for (const auto& [scan, code] : held) listener->keyUp(code);
}

std::uint16_t FPlatformSpecificModuleWindows::translateKey(UINT virtualKey, LPARAM lParam) {
    BYTE keyboard[256];
    if (!GetKeyboardState(keyboard)) F_RAISE(19, "GetKeyboardState (0)");
    WCHAR typed[4] = {};
    const int count = ToUnicode(virtualKey, scanCodeOf(lParam), keyboard, typed, 4, 0);
    // Special keys win over typed text: Enter, Escape, Tab and Backspace also type control
    // characters, which would otherwise be returned as their codes.
    if (const std::uint16_t special = specialKeyCode(virtualKey)) return special;
    // A dead key makes ToUnicode return a negative count, which gives 0 here. When an earlier dead
    // key cannot combine, two characters come back and the last belongs to this key: an acute
    // accent followed by x gives x.
    return count >= 1 && count <= 4 ? static_cast<std::uint16_t>(typed[count - 1]) : 0;
}

void FPlatformSpecificModuleWindows::pumpMessages(std::uint32_t elapsedMs) {
    auto* graphics = getService<FGraphicsService>(FEngine::k_slotGraphics);
    if (HWND window = graphics ? graphics->window() : nullptr) {
        // A main-loop turn lasts a frame period, so every turn asks for a frame; pumps told less
        // ask once their time adds up to a period.
        if (elapsedMs >= k_framePeriodMs - m_sinceFrameMs) {
            // The surplus is dropped, not carried over: turns of 5, 5 and 5 ms count 5, then 10,
            // then ask for a frame because 5 >= 13 - 10, and counting restarts from 0.
            m_sinceFrameMs = 0;
            InvalidateRect(window, nullptr, FALSE);
        } else {
            // Reached only when the sum stays below 13, which keeps the unsigned subtraction above
            // from wrapping.
            m_sinceFrameMs += elapsedMs;
        }
    }

    // The high word has a bit for each kind of message now waiting. Key, mouse move and paint make
    // 3 kinds and 6 passes; an empty queue still gets 2. The limit keeps a flood of messages from
    // holding up the main loop, and the rest wait for the next pump.
    const int kinds = std::popcount(static_cast<unsigned>(HIWORD(GetQueueStatus(QS_ALLINPUT))));
    const int passes = std::max(2, 2 * kinds);
    for (int pass = 0; pass < passes; ++pass) {
        MSG message;
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) break;
        if (message.message == WM_QUIT) {
            if (auto* mainLoop = getService<FMainLoopService>(FEngine::k_slotMainLoop)) mainLoop->requestQuit();
            return;
        }
        // Not translated: characters come from translateKey.
        DispatchMessageA(&message);
    }

    // Comes after the dispatch, so input has already been offered this pump's messages. A quit
    // message returns earlier and skips it.
    if (auto* input = getService<FInputService>(FEngine::k_slotInput)) input->update(elapsedMs, true);
}
