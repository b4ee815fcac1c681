// The graphics service: how the other modules use the graphics module (its window and display
// modes, the logical screen and where it lies in the client area, cursor clipping, the 2D
// renderer, image materials and the frame). The graphics module publishes it in the engine's
// graphics slot while it exists.
//
// Operations that change the window or the device are posted to the main thread (the process
// module's job queue) and run there between frames; the others run on the caller's thread.
#pragma once

#include "Graph/FPoint.h"
#include "Graph/FRect.h"
#include "Images/FBuiltInImages.h"
#include "Utilities/FEngineServices.h"
#include "Utilities/FSharedPtr.h"
#include "Win32/Windows.h"

#include <cstdint>

class F2DRenderer;
class FImage;

class FGraphicsService : public FEngineInterface {
public:
    FGraphicsService() : FEngineInterface(FEngineServices::k_slotGraphics) {}

    // Any thread; posted: gives the window this client size (windowed modes only).
    virtual void resizeClient(std::int32_t width, std::int32_t height) = 0;
    // Any thread: before the window exists, the mode it will be created in (0 full screen,
    // 1 fixed window, 2 resizable window, 3 screen-covering pop-up); afterwards the change of
    // mode is posted (modes 0 to 2).
    virtual void setWindowMode(std::int32_t mode) = 0;
    // Any thread; posted.
    virtual void showWindow() = 0;
    // Any thread but the main thread, which runs it at once: posts the destruction of the
    // window and waits until the main thread has run it.
    virtual void destroyWindow() = 0;
    // Any thread.
    virtual void minimize() = 0;
    // Any thread: builds the image's material and attaches it to the image.
    virtual void createImageMaterial(const FSharedPtr<FImage>& image) = 0;
    // Any thread; posted: keeps the cursor inside a rectangle of the logical screen (y down).
    virtual void clipCursor(const FRect& rectangle) = 0;
    // Any thread; posted.
    virtual void releaseCursorClip() = 0;
    // Main thread: what the 2D renderer adds to x and to (logical height - y) of every vertex.
    virtual void setVertexOffset(float x, float y) = 0;
    // Any thread: computes where the logical screen lies in a client area of this size.
    virtual void layout(std::int32_t clientWidth, std::int32_t clientHeight) = 0;
    // Caller's thread: a new logical size; the device is reset to it. False when the reset failed.
    virtual bool setLogicalSize(std::int32_t width, std::int32_t height) = 0;
    // Any thread: a new handle to the module's 2D renderer (empty once the window is gone).
    virtual FSharedPtr<F2DRenderer> renderer() = 0;
    // Any thread.
    virtual std::int32_t windowMode() = 0;
    // Any thread: the logical screen's width (x) and height (y); 800 by 600 once started.
    virtual const FPoint& logicalSize() = 0;
    // Any thread: the logical screen is wider than 4:3.
    virtual bool isWideScreen() = 0;
    // Any thread: where the logical screen lies in the client area, in client coordinates;
    // empty before the first layout.
    virtual const FRect& fittedRectangle() = 0;
    // Any thread: mode 0 with a logical screen of at least 800 by 600.
    virtual bool isFullScreen() = 0;
    // Any thread: the program's window, null before it exists.
    virtual HWND window() = 0;
    // Main thread, on every paint message: draws and presents a frame.
    virtual void renderFrame() = 0;
    // Any thread: the graphics lock, offered to callers; the module itself never takes it.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Any thread: waits until the graphics lock is free.
    virtual void waitForLock() = 0;
    // Main thread, every main-loop step. Nothing to do.
    virtual void tick(std::uint32_t elapsedMs) = 0;
    // Main thread, by the call-queue executor after and before every drain. Frames are drawn
    // once the first drain has run.
    virtual void afterDrain() = 0;
    virtual void beforeDrain() = 0;
    // Main thread (the window procedure): the display changed size, or the part of it windows may
    // take did, or the frame around windows. A window no longer wholly on that part is put back on
    // it, as large as fits.
    virtual void displayChanged() {}
    // Any thread: the built-in images, made when the module started (null before).
    virtual const FBuiltInImages* builtInImages() { return nullptr; }
    // Any thread: the engine's statistics-overlay setting (0 off; at 2 the widgets outline their
    // rectangles as they draw).
    virtual std::uint32_t statisticsOverlay() { return 0; }
};

// Any thread: the statistics-overlay setting through the published graphics service (0 without).
std::uint32_t statisticsOverlaySetting();

// The setting at which widgets outline themselves.
constexpr std::uint32_t k_overlayOutlines = 2;
