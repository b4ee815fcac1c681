// The input service: what the rest of the engine asks of the input module (Modules/Input/FInputModule.h):
// the cursor shown over the window and the window's mouse messages. The input module publishes it
// in the engine's input slot while it exists.
#pragma once

#include "Utilities/FEngineServices.h"
#include "Utilities/FSharedPtr.h"
#include "Win32/Windows.h"

#include <cstdint>

class F2DRenderer;
class FCursor;

class FInputService : public FEngineInterface {
public:
    FInputService() : FEngineInterface(FEngineServices::k_slotInput) {}

    // Main thread, after every pump of the window's messages. Nothing to do in this program.
    virtual void update(std::uint32_t elapsedMs, bool flag) = 0;
    // Main thread, while the frame is drawn: shows the held cursor when it is enabled, visible,
    // the pointer is inside the window and the cursor changed since the last frame.
    virtual void drawCursor(const FSharedPtr<F2DRenderer>& renderer) = 0;
    // Any thread: the cursor is shown at all.
    virtual void setCursorEnabled(bool enabled) = 0;
    // Any thread: the cursor to show from the next frame on.
    virtual void setCursor(const FSharedPtr<FCursor>& cursor) = 0;
    // Any thread: hides or shows the cursor from the next frame on (both forms are the same).
    virtual void setCursorVisible(bool visible) = 0;
    virtual void setCursorVisibleNow(bool visible) = 0;
    // Main thread, from the window procedure before its own handling: true when the message was
    // a mouse message this module took.
    virtual bool handleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Application thread: the pointer of a device (0 to 3) came over a button whose skin carries
    // a hover number above 0. A device that can answer it (a pad's feedback) would; the mouse of
    // this program cannot, so the input module does nothing with it.
    virtual void onHoverFeedback(std::int32_t device, std::int32_t number) = 0;
};
