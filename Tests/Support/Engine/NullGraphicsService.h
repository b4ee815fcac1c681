// A graphics service that does nothing: the base of stand-ins for the graphics module in tests of
// the modules that use it. Stand-ins override what they observe.
#pragma once

#include "Graph/F2DRenderer.h"
#include "Graph/FGraphicsService.h"

// Commands are ignored and queries give fixed answers, so no call changes what a later one
// returns; a test that needs a window, a renderer or a remembered size overrides those methods.
class NullGraphicsService : public FGraphicsService {
public:
    void resizeClient(std::int32_t, std::int32_t) override {}
    void setWindowMode(std::int32_t) override {}
    void showWindow() override {}
    void destroyWindow() override {}
    void minimize() override {}
    void createImageMaterial(const FSharedPtr<FImage>&) override {}
    void clipCursor(const FRect&) override {}
    void releaseCursorClip() override {}
    void setVertexOffset(float, float) override {}
    void layout(std::int32_t, std::int32_t) override {}
    // Accepts the size without storing it: after 1024 by 768 logicalSize still gives 800 by 600.
    bool setLogicalSize(std::int32_t, std::int32_t) override { return true; }
    FSharedPtr<F2DRenderer> renderer() override { return {}; }
    std::int32_t windowMode() override { return 1; }
    // Returned by reference, so an override needs a field that outlives the call, not a local.
    const FPoint& logicalSize() override { return m_logicalSize; }
    bool isWideScreen() override { return false; }
    const FRect& fittedRectangle() override { return m_fittedRectangle; }
    bool isFullScreen() override { return false; }
    HWND window() override { return nullptr; }
    void renderFrame() override {}
    void lock() override {}
    void unlock() override {}
    void waitForLock() override {}
    void tick(std::uint32_t) override {}
    void afterDrain() override {}
    void beforeDrain() override {}

private:
    FPoint m_logicalSize{800, 600};
    FRect m_fittedRectangle;
};
