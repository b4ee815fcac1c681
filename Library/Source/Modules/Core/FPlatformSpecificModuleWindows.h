// The Windows platform module: registers the program's window class, owns its window procedure,
// which turns window messages into calls on the other modules' services, pumps the main thread's
// message queue for the main loop and translates virtual keys into engine key codes. The window
// itself is made by the graphics module with this class and this module as its creation
// parameter.
//
// Threads: everything here runs on the main thread, which owns the window.
#pragma once

#include "Modules/Core/FEngine.h"
#include "Modules/Core/FModule.h"
#include "Win32/Windows.h"

#include <cstdint>
#include <map>

// Engine key codes of the keys that are not characters.
namespace FKeyCode {
constexpr std::uint16_t k_enter = 0xE001;
constexpr std::uint16_t k_escape = 0xE002;
constexpr std::uint16_t k_left = 0xE003;
constexpr std::uint16_t k_right = 0xE004;
constexpr std::uint16_t k_up = 0xE005;
constexpr std::uint16_t k_down = 0xE006;
constexpr std::uint16_t k_pageUp = 0xE007;
constexpr std::uint16_t k_pageDown = 0xE008;
constexpr std::uint16_t k_backspace = 0xE009;
constexpr std::uint16_t k_delete = 0xE00A;
constexpr std::uint16_t k_insert = 0xE00B;
constexpr std::uint16_t k_shift = 0xE00C;
constexpr std::uint16_t k_control = 0xE00D;
constexpr std::uint16_t k_alt = 0xE00E;
constexpr std::uint16_t k_f1 = 0xE00F;  // to F12 at 0xE01A
constexpr std::uint16_t k_tab = 0xE021;
constexpr std::uint16_t k_shiftTab = 0xE022;
}  // namespace FKeyCode

// The keys that are down: scan code to the engine key code given at key-down.
using FPressedKeys = std::map<std::uint8_t, std::uint16_t>;

class FPlatformService : public FEngineInterface {
public:
    FPlatformService() : FEngineInterface(FEngine::k_slotPlatform) {}

    // Main thread, once per main-loop turn with the milliseconds the turn moved on: asks for a
    // frame once the turns have moved on 13 ms or more since the last frame, and handles the
    // waiting window messages.
    virtual void pumpMessages(std::uint32_t elapsedMs) = 0;
    // Main thread.
    virtual FPressedKeys getPressedKeys() = 0;
    // Application thread, after the application handled the window being minimised or restored.
    // Nothing to do on this platform.
    virtual void minimized() {}
    virtual void restored() {}
};

class FPlatformSpecificModuleWindows : public FModule {
public:
    // Shortest time between two frames the pump asks for: the main loop's turn.
    static constexpr std::uint32_t k_framePeriodMs = 13;

    // Main thread. Registers the window class and switches window animation and the screen saver
    // off for the run; publishes the platform service.
    FPlatformSpecificModuleWindows();
    // Main thread. Restores what construction switched off and unregisters the class.
    ~FPlatformSpecificModuleWindows() override;

    int startGroup() const override { return 3; }

    // The window class's procedure. Main thread.
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The engine key code of a key: the character it types, or the code of a special key; 0 when
    // it gives none. Main thread (it reads the thread's keyboard state).
    static std::uint16_t translateKey(UINT virtualKey, LPARAM lParam);

    void pumpMessages(std::uint32_t elapsedMs);
    const FPressedKeys& pressedKeys() const { return m_pressedKeys; }
    FPlatformService& service() { return m_service; }

private:
    class Service : public FPlatformService {
    public:
        explicit Service(FPlatformSpecificModuleWindows& module) : m_module(module) {}
        void pumpMessages(std::uint32_t elapsedMs) override { m_module.pumpMessages(elapsedMs); }
        FPressedKeys getPressedKeys() override { return m_module.m_pressedKeys; }

    private:
        FPlatformSpecificModuleWindows& m_module;
    };

    // True when the message was handled; `result` is then the procedure's answer.
    bool handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void keyDown(WPARAM virtualKey, LPARAM lParam);
    void keyUp(LPARAM lParam);
    // The window lost the keyboard: every key still down goes up, in scan-code order.
    void releaseHeldKeys();
    LRESULT commandLineReceived(HWND window, LPARAM lParam);

    Service m_service{*this};
    // The milliseconds the main loop's turns told the pump since the last frame was asked for or
    // drawn. Counted in the turns' time, not read from the clock when the frame is done: a frame
    // that takes part of a turn to draw must not push the next one a whole turn later.
    std::uint32_t m_sinceFrameMs = 0;
    FPressedKeys m_pressedKeys;
    bool m_windowAnimationWasOn = false;
    bool m_screenSaverWasActive = false;
};
