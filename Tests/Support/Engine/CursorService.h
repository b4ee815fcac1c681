// An input service that only remembers the cursor it was last asked to show: a stand-in for the
// input module in tests of what hands the mouse its image. It publishes itself in the input slot
// of the test's engine.
#pragma once

#include "Graph/FInputService.h"
#include "Modules/Input/FCursor.h"
#include "Utilities/FSharedPtr.h"

class CursorService final : public FInputService {
public:
    void update(std::uint32_t, bool) override {}
    void drawCursor(const FSharedPtr<F2DRenderer>&) override {}
    void setCursorEnabled(bool) override {}
    void setCursor(const FSharedPtr<FCursor>& cursor) override { shown = cursor; }
    void setCursorVisible(bool) override {}
    void setCursorVisibleNow(bool) override {}
    bool handleWindowMessage(HWND, UINT, WPARAM, LPARAM) override { return false; }
    void onHoverFeedback(std::int32_t, std::int32_t) override {}

    FSharedPtr<FCursor> shown;
};
