/*
 * Holds the window-side state of the graphics module and lets other threads reach it through a
 * nested service. Calls that resize, restyle, show or clip pass through post, which hands them to
 * the main loop or runs them in place when there is none; queries and the remaining calls run on
 * the caller's thread, apart from destroyWindow, which waits for the main thread. The fitted
 * rectangle reflects the logical and client sizes as they were when layout last ran. The renderer
 * handle and the cursor slots each have their own lock, held while handles are copied or replaced
 * but not while anything is drawn.
 */
#include "Modules/Graphics/FGraphWindows.h"

#include "Graph/F2DRenderer.h"
#include "Modules/Core/FBoundCall.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Core/FProcessModule.h"
#include "Utilities/FDebug.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The service posts what changes the window to the main thread and answers the rest at once.
class FGraphWindows::Service final : public FGraphicsService {
public:
    explicit Service(FGraphWindows& module) : m_module(module) {}

    const FBuiltInImages* builtInImages() override { return &m_module.m_builtInImages; }
    std::uint32_t statisticsOverlay() override {
        const FEngine* engine = getEngine();
        return engine ? engine->m_statisticsSwitch.load() : 0;
    }

    void resizeClient(std::int32_t width, std::int32_t height) override {
        post(&FGraphWindows::resizeClient, width, height);
    }
    void setWindowMode(std::int32_t mode) override {
        // Only the four modes have a window style.
        if (mode < 0 || mode > 3) return;
        // Before the window exists only the mode to create it in changes; the record keeps its 1.
        if (!m_module.window()) {
            m_module.m_requestedMode.store(mode, std::memory_order_release);
            return;
        }
        post(&FGraphWindows::changeWindowMode, mode);
    }
    void showWindow() override { post(&FGraphWindows::showWindow); }
    void displayChanged() override { m_module.displayChanged(); }
    void destroyWindow() override;
    void minimize() override { m_module.minimize(); }
    void createImageMaterial(const FSharedPtr<FImage>& image) override { m_module.createImageMaterial(image); }
    void clipCursor(const FRect& rectangle) override { post(&FGraphWindows::clipCursor, rectangle); }
    void releaseCursorClip() override { post(&FGraphWindows::releaseCursorClip); }
    void setVertexOffset(float x, float y) override { m_module.setVertexOffset(x, y); }
    void layout(std::int32_t width, std::int32_t height) override { m_module.layout(width, height); }
    bool setLogicalSize(std::int32_t width, std::int32_t height) override {
        return m_module.setLogicalSize(width, height);
    }
    FSharedPtr<F2DRenderer> renderer() override { return m_module.renderer(); }
    std::int32_t windowMode() override { return m_module.windowMode(); }
    const FPoint& logicalSize() override { return m_module.logicalSize(); }
    bool isWideScreen() override { return m_module.isWideScreen(); }
    const FRect& fittedRectangle() override { return m_module.fittedRectangle(); }
    bool isFullScreen() override { return m_module.isFullScreen(); }
    HWND window() override { return m_module.window(); }
    void renderFrame() override { m_module.renderFrame(); }
    void lock() override { m_module.m_graphicsLock.wait(); }
    void unlock() override { m_module.m_graphicsLock.set(); }
    // Takes the lock and gives it back at once: the caller learns that the former holder is done,
    // but leaves without holding the lock itself.
    void waitForLock() override {
        m_module.m_graphicsLock.wait();
        m_module.m_graphicsLock.set();
    }
    void tick(std::uint32_t) override {}
    // Nothing sets the flag back to false, so later drains merely repeat the store.
    void afterDrain() override { m_module.m_drawingEnabled.store(true, std::memory_order_release); }
    void beforeDrain() override {}

private:
    // Hands the call to the main thread's job queue; without a main loop it runs at once.
    template <class... Params, class... Values>
    void post(void (FGraphWindows::*member)(Params...), Values&&... values) {
        FBoundCall* job = makeBoundCall(&m_module, member, std::forward<Values>(values)...);
        if (const FServiceUse<FMainLoopService> loop(FEngine::k_slotMainLoop); loop) {
            loop->post(job);
            return;
        }
        // Without a loop the caller takes the job through both steps itself, so the operation has
        // already run when post returns. With a loop it may still be pending at that point.
        job->invoke();
        job->finish();
    }

    // The module owns the service, so the reference holds for the service's whole life.
    FGraphWindows& m_module;
};

// Unlike the posted operations, this one returns only when the window operation has run. The main
// thread calls it directly: if it queued the job and waited, it would block the very thread that
// has to run it.
void FGraphWindows::Service::destroyWindow() {
    auto* loop = getService<FMainLoopService>(FEngine::k_slotMainLoop);
    if (!loop || GetCurrentThreadId() == m_module.mainThreadId()) {
        m_module.destroyWindow();
        return;
    }
    FBoundCall* job = makeBoundCall(&m_module, &FGraphWindows::destroyWindow);
    // The completion must exist before the job is posted, since the main thread may run the job
    // before post returns.
    FSignalWindows& done = job->makeCompletion();
    loop->post(job);
    done.wait(INFINITE);
    // The signal is reached through the job, so the job has to outlive the wait and is deleted
    // here by the waiting thread.
    delete job;
}

// The service receives the module before the later members are set, which works because its
// constructor just stores the reference. The empty report list yields the default of 64 MiB and
// therefore tier 2. The thread id taken here is what Service::destroyWindow compares against, so
// the module has to be built on the main thread.
FGraphWindows::FGraphWindows()
    : m_service(std::make_unique<Service>(*this)),
      // The platform layer offers no query of the video controllers: no adapter reports a size.
      m_videoMemory(videoMemoryFromReports({})),
      m_videoMemoryTier(videoMemoryTierOf(m_videoMemory)),
      m_mainThreadId(GetCurrentThreadId()) {}

FGraphWindows::~FGraphWindows() {
    // Operations still waiting in the main thread's queue must not run on a destroyed module.
    if (m_tracked.load() != 0) {
        if (FEngine* engine = getEngine()) {
            for (FModule* module : engine->modules()) {
                if (auto* process = dynamic_cast<FProcessModule*>(module)) process->removeMessagesFor(this);
            }
        }
    }
    dropRenderer();
    // The service goes before the built-in images, because it hands out a pointer to them.
    m_service.reset();
    destroyBuiltInImages(m_builtInImages);
}

void FGraphWindows::setDeviceCursorPosition(int slot, const FPoint& position) {
    if (slot < 0 || slot >= k_cursorSlots) return;
    FScopedLock guard(m_cursorLock);
    m_cursors[slot].position = position;
}

void FGraphWindows::setDeviceCursorImage(int slot, const FImageRef& image) {
    if (slot < 0 || slot >= k_cursorSlots) return;
    FPoint hotSpot;
    if (image) {
        // The casts cut toward zero: a pivot of (7.9, 3.2) gives the hot spot (7, 3).
        const FImage::Pivot pivot = image->getPivot();
        hotSpot = {static_cast<std::int32_t>(pivot.x), static_cast<std::int32_t>(pivot.y)};
    }
    FScopedLock guard(m_cursorLock);
    // Image and hot spot change under one lock, so drawDeviceCursors cannot pair a new image with
    // the former hot spot.
    m_cursors[slot].image = image;
    m_cursors[slot].hotSpot = hotSpot;
}

void FGraphWindows::setDeviceCursorVisible(int slot, bool visible) {
    if (slot < 0 || slot >= k_cursorSlots) return;
    FScopedLock guard(m_cursorLock);
    m_cursors[slot].visible = visible;
}

void FGraphWindows::drawDeviceCursors(FSharedPtr<F2DRenderer> renderer) {
    if (!renderer) return;
    // Drawing works on copies, so threads that move a cursor do not wait for the renderer, and a
    // slot changed meanwhile takes effect at the next draw.
    DeviceCursor cursors[k_cursorSlots];
    {
        FScopedLock guard(m_cursorLock);
        for (int i = 0; i < k_cursorSlots; ++i) cursors[i] = m_cursors[i];
    }
    // A device at (100, 80) with the hot spot (7, 3) has its image drawn at (93, 77).
    for (const DeviceCursor& cursor : cursors)
        if (cursor.visible && cursor.image)
            drawImageAt(*renderer, cursor.image,
                        {cursor.position.x - cursor.hotSpot.x, cursor.position.y - cursor.hotSpot.y});
}

void FGraphWindows::createRenderer(F2DRenderer* renderer) {
    FSharedPtr<F2DRenderer> handle = FSharedPtr<F2DRenderer>::wrap(renderer);
    FScopedLock guard(m_rendererLock);
    m_renderer = std::move(handle);
}

// The copy is made under the lock, so dropRenderer cannot empty the member halfway through, and
// the caller's handle keeps the renderer alive after a drop.
FSharedPtr<F2DRenderer> FGraphWindows::renderer() const {
    FScopedLock guard(m_rendererLock);
    return m_renderer;
}

void FGraphWindows::dropRenderer() {
    // Declared ahead of the guard and so destroyed after it: if this was the last handle, the
    // renderer is destroyed with the lock already released.
    FSharedPtr<F2DRenderer> dropped;
    FScopedLock guard(m_rendererLock);
    dropped = std::move(m_renderer);
}

bool FGraphWindows::isFullScreen() const {
    return windowMode() == 0 && m_logicalSize.x >= k_logicalWidth && m_logicalSize.y >= k_logicalHeight;
}

bool FGraphWindows::isWideScreen() const {
    if (m_logicalSize.y == 0) return false;
    // The float quotient lies slightly above the exact 4/3, so 800 by 600 does not count as wide,
    // while 1280 by 720, at about 1.78, does.
    const long double ratio = static_cast<long double>(m_logicalSize.x) / m_logicalSize.y;
    return ratio > static_cast<long double>(4.0f / 3.0f);
}

void FGraphWindows::layout(std::int32_t width, std::int32_t height) {
    m_clientSize = {width, height};
    m_fittedRectangle = fitLogicalScreen(m_logicalSize, width, height);
}

// For a logical 800 by 600 in a client area of 1920 by 1080 the ratios are 2.4 and 1.8. The
// smaller one gives 1440 by 1080, and centring yields left 240, top 0, right 1680, bottom 1080.
FRect FGraphWindows::fitLogicalScreen(const FPoint& logical, std::int32_t width, std::int32_t height) {
    if (logical.x <= 0 || logical.y <= 0 || width <= 0 || height <= 0) return FRect::fromSize(width, height);
    // The logical screen scaled by the smaller of the two ratios; a side that comes within 1 % of
    // the client area's takes it whole, rather than leave a band a few pixels wide.
    const double scale = std::min(static_cast<double>(width) / logical.x, static_cast<double>(height) / logical.y);
    // For a logical 1366 by 768 in 1920 by 1080 the scaled height is about 1079.5, within the
    // tolerance of 10.8, so the side becomes the full 1080.
    const auto side = [scale](std::int32_t logicalSide, std::int32_t clientSide) {
        const double scaled = logicalSide * scale;
        return std::abs(scaled - clientSide) <= clientSide * 0.01 ? clientSide
                                                                  : static_cast<std::int32_t>(std::lround(scaled));
    };
    const std::int32_t w = std::min(side(logical.x, width), width);
    const std::int32_t h = std::min(side(logical.y, height), height);
    // Integer halving puts an odd spare pixel on the right or at the bottom.
    const std::int32_t left = (width - w) / 2;
    const std::int32_t top = (height - h) / 2;
    return {left, top, left + w, top + h};
}

// With a client origin of (10, 20), a client height of 768 and a logical height of 600, a logical
// top of 50 flips to 550 and ends at 20 + 768 - 550 = 238, which is 50 + 20 plus the height
// difference of 168.
RECT FGraphWindows::cursorClipRectangle(const FRect& logical, std::int32_t logicalHeight, const POINT& clientOrigin,
                                        std::int32_t clientHeight) {
    const FRect flipped = logical.flipY(logicalHeight);
    return RECT{clientOrigin.x + flipped.left, clientOrigin.y + clientHeight - flipped.bottom,
                clientOrigin.x + flipped.right, clientOrigin.y + clientHeight - flipped.top};
}

void FGraphWindows::clipCursor(const FRect& logical) {
    WINDOWINFO info{};
    // GetWindowInfo requires the structure's size to be filled in before the call.
    info.cbSize = sizeof info;
    if (!GetWindowInfo(window(), &info)) F_RAISE(13, "GetWindowInfo (NULL)");
    // The origin is read fresh from the window, but the height is the one the last layout call
    // recorded, so layout has to have run for the current client area.
    const RECT clip =
        cursorClipRectangle(logical, m_logicalSize.y, POINT{info.rcClient.left, info.rcClient.top}, m_clientSize.y);
    ClipCursor(&clip);
}

void FGraphWindows::releaseCursorClip() { ClipCursor(nullptr); }

void FGraphWindows::minimize() { ShowWindow(window(), SW_MINIMIZE); }

std::int32_t FGraphWindows::videoMemoryFromReports(const std::vector<std::uint32_t>& reported) {
    std::uint32_t largest = 0;
    for (std::uint32_t size : reported) largest = std::max(largest, size);
    if (largest == 0) return k_defaultVideoMemory;
    // The cap keeps the cast from turning negative: a report of 3221225472 bytes becomes
    // 2147483647.
    return static_cast<std::int32_t>(std::min<std::uint32_t>(largest, std::numeric_limits<std::int32_t>::max()));
}

std::int32_t FGraphWindows::videoMemoryTierOf(std::int32_t bytes) {
    constexpr std::int32_t k_mebibyte = 1024 * 1024;
    constexpr std::int32_t k_limits[] = {12 * k_mebibyte, 32 * k_mebibyte, 68 * k_mebibyte, 132 * k_mebibyte,
                                         260 * k_mebibyte};
    // Each limit belongs to the tier below it. 64 MiB exceeds 12 and 32 but not 68, so the count
    // stops at 2. The test of the tier comes first, which keeps the index inside the array for
    // sizes above the last limit.
    std::int32_t tier = 0;
    while (tier < 5 && bytes > k_limits[tier]) ++tier;
    return tier;
}
