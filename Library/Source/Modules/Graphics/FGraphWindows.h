// FGraphWindows: the part of the graphics module that does not depend on Direct3D. It holds the
// window record, the logical screen size and where the picture lies in the client area, the
// vertex offset of the 2D renderer, the frame counter, the graphics lock, cursor clipping and the
// video-memory tier, and it publishes the graphics service.
// FGraphDX9Module supplies the window and device operations.
#pragma once

#include "Graph/FGraphicsService.h"
#include "Graph/FPoint.h"
#include "Graph/FRect.h"
#include "Modules/Core/FModule.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FSyncWindows.h"
#include "Win32/Windows.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class F2DRenderer;
class FImage;

class FGraphWindows : public FModule {
public:
    static constexpr std::int32_t k_logicalWidth = 800;
    static constexpr std::int32_t k_logicalHeight = 600;
    static constexpr std::int32_t k_defaultVideoMemory = 64 * 1024 * 1024;

    // Main thread. Publishes the graphics service.
    FGraphWindows();
    // Main thread. Clears the graphics slot.
    ~FGraphWindows() override;

    FGraphicsService& service() { return *m_service; }

    // --- Window operations the Direct3D module supplies ---------------------------------------
    // Main thread (posted by the service).
    virtual void resizeClient(std::int32_t width, std::int32_t height) = 0;
    virtual void changeWindowMode(std::int32_t mode) = 0;
    virtual void showWindow() = 0;
    virtual void destroyWindow() = 0;
    // Any thread.
    virtual void createImageMaterial(const FSharedPtr<FImage>& image) = 0;
    // Caller's thread: false when the device could not be reset to the new size.
    virtual bool setLogicalSize(std::int32_t width, std::int32_t height) = 0;
    // Main thread, on every paint message.
    virtual void renderFrame() = 0;
    // Main thread: the display changed size or usable area (see FGraphicsService).
    virtual void displayChanged() {}

    // --- Window record and screen --------------------------------------------------------------
    // Any thread. The window record: the handle (null until the window exists) and the mode the
    // window is in (1 until the window exists, whatever mode it is to be created in).
    HWND window() const { return m_window.load(std::memory_order_acquire); }
    std::int32_t windowMode() const { return m_windowMode.load(std::memory_order_acquire); }
    // Any thread: the mode the window is created in; 1 until set through the service.
    std::int32_t requestedMode() const { return m_requestedMode.load(std::memory_order_acquire); }
    // The logical width (x) and height (y).
    const FPoint& logicalSize() const { return m_logicalSize; }
    const FPoint& clientSize() const { return m_clientSize; }
    const FRect& fittedRectangle() const { return m_fittedRectangle; }
    bool isFullScreen() const;
    bool isWideScreen() const;

    // Any thread: the client size becomes `width` by `height` and the fitted rectangle the part
    // of the client area where the back buffer is shown: the largest of the logical screen's
    // proportions, centred (the whole client area when it has them, or nearly).
    void layout(std::int32_t width, std::int32_t height);
    // The fitted rectangle of a logical screen in a client area of `width` by `height`; the
    // whole client area when either is empty. Any thread.
    static FRect fitLogicalScreen(const FPoint& logical, std::int32_t width, std::int32_t height);

    // --- Frames --------------------------------------------------------------------------------
    // Any thread: frames that reached the end of their scene.
    std::uint32_t frameCount() const { return m_frameCount.load(std::memory_order_acquire); }
    // Any thread: frames are drawn once the call queue has been drained once.
    bool isDrawingEnabled() const { return m_drawingEnabled.load(std::memory_order_acquire); }
    // Main thread: the 2D renderer's vertex offset (x added to x, y to logical height - y).
    FPointF vertexOffset() const { return m_vertexOffset; }
    // Any thread: a new handle to the 2D renderer; empty once the window is destroyed.
    FSharedPtr<F2DRenderer> renderer() const;

    // --- Cursor --------------------------------------------------------------------------------
    // Main thread (posted by the service): keeps the cursor in a rectangle of the logical screen
    // (y down), placed at the client area's origin without scaling. Raises when the window's
    // client area cannot be read.
    void clipCursor(const FRect& logical);
    // Main thread (posted by the service).
    void releaseCursorClip();
    // Any thread.
    void minimize();

    // --- Device cursors ------------------------------------------------------------------------
    // Four slots, one per pointer device 0 to 3 (others are ignored): an image drawn at the
    // device's position less its hot spot, while visible. Any thread.
    static constexpr int k_cursorSlots = 4;
    void setDeviceCursorPosition(int slot, const FPoint& position);
    // The image (null: none) and the hot spot: the image's pivot, truncated.
    void setDeviceCursorImage(int slot, const FImageRef& image);
    void setDeviceCursorVisible(int slot, bool visible);
    // Main thread, inside a frame: draws every visible slot that has an image, in slot order,
    // whole, at scale 1, opaque white. The renderer handle is consumed.
    void drawDeviceCursors(FSharedPtr<F2DRenderer> renderer);

    // --- Built-in images -----------------------------------------------------------------------
    // Any thread once the module started.
    const FBuiltInImages& builtInImages() const { return m_builtInImages; }

    // The screen rectangle of a cursor clip: the logical rectangle (y down), flipped against the
    // logical height, moved to the client area's screen origin and down by the difference of
    // the client and logical heights. Any thread.
    static RECT cursorClipRectangle(const FRect& logical, std::int32_t logicalHeight, const POINT& clientOrigin,
                                    std::int32_t clientHeight);

    // --- Video memory --------------------------------------------------------------------------
    // Any thread: bytes of video memory and their tier 0 to 5, read once at construction.
    std::int32_t videoMemory() const { return m_videoMemory; }
    std::int32_t videoMemoryTier() const { return m_videoMemoryTier; }
    // The video memory from the sizes the video controllers report: the largest that is not 0,
    // at most 2147483647; 64 MiB when none reports a size. Any thread.
    static std::int32_t videoMemoryFromReports(const std::vector<std::uint32_t>& reported);
    // The tier of a byte count: up to 12 MiB 0, 32 MiB 1, 68 MiB 2, 132 MiB 3, 260 MiB 4, above 5.
    static std::int32_t videoMemoryTierOf(std::int32_t bytes);

protected:
    // Main thread: the window record, the logical size, the frame counter, the vertex offset and
    // the renderer handle.
    void setWindow(HWND window) { m_window.store(window, std::memory_order_release); }
    void setWindowMode(std::int32_t mode) { m_windowMode.store(mode, std::memory_order_release); }
    void setLogicalSizeField(std::int32_t width, std::int32_t height) { m_logicalSize = {width, height}; }
    void countFrame() { m_frameCount.fetch_add(1, std::memory_order_acq_rel); }
    void setVertexOffset(float x, float y) { m_vertexOffset = {x, y}; }
    void dropRenderer();
    // The thread that built the module: the main thread.
    DWORD mainThreadId() const { return m_mainThreadId; }

    // Main thread: takes the 2D renderer (made by the derived module once it exists).
    void createRenderer(F2DRenderer* renderer);
    // Main thread, at start: decodes the built-in images.
    void createBuiltIns() { createBuiltInImages(m_builtInImages); }

private:
    class Service;
    friend class Service;

    std::unique_ptr<FGraphicsService> m_service;
    mutable FMutexWindows m_rendererLock;  // the handle is read by any thread
    FSharedPtr<F2DRenderer> m_renderer;
    FPoint m_logicalSize;
    std::atomic<bool> m_drawingEnabled{false};
    std::atomic<HWND> m_window{nullptr};
    std::atomic<std::int32_t> m_windowMode{1};
    std::atomic<std::int32_t> m_requestedMode{1};
    FPointF m_vertexOffset{-0.5f, 0.5f};
    FPoint m_clientSize;
    FRect m_fittedRectangle;
    std::atomic<std::uint32_t> m_frameCount{0};
    std::int32_t m_videoMemory;
    std::int32_t m_videoMemoryTier;
    FEventWindows m_graphicsLock{true};
    DWORD m_mainThreadId;
    struct DeviceCursor {
        FImageRef image;
        FPoint hotSpot;
        FPoint position;
        bool visible = true;
    };
    mutable FMutexWindows m_cursorLock;
    DeviceCursor m_cursors[k_cursorSlots];
    FBuiltInImages m_builtInImages;
};
