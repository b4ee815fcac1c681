// The graphics module over the software device, headless: window and device creation, the
// frame on every paint message, lost devices and desktop format changes, window modes and
// sizes, materials drawn through the frame and the statistics overlay.
#include "Support/Engine/GraphModuleTesting.h"

#include "Graph/F2DRenderer.h"
#include "Graph/FMaterialDX9.h"
#include "Images/FImage.h"
#include "Modules/Core/FPlatformSpecificModuleWindows.h"
#include "Modules/Core/FProcessModule.h"
#include "Modules/Input/FInputModule.h"
#include "Support/GoldenImage.h"
#include "Support/WindowTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace graphtest;

namespace {

constexpr std::uint32_t k_rgb = 0x00FFFFFFu;

// A w x h image of format 9 whose pixel in column x and row y from the top is colour(x, y)
// (0xAARRGGBB).
template <class Colour>
FImageRef bgraImage(int w, int h, Colour colour) {
    FPixelBuffer pixels = allocatePixels(static_cast<std::size_t>(w) * h * 4);
    auto* words = reinterpret_cast<std::uint32_t*>(pixels.get());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) words[(h - 1 - y) * w + x] = colour(x, y);
    FImageRef image = makeSharedPtr<FImage>();
    image->setPixels({w, h}, k_pixelFormatBGRA, std::move(pixels), w * 4, 1.0f);
    return image;
}

// Draws an image's material over a logical rectangle (y down) through the frame's 2D states, as
// the 2D renderer places vertices: its vertex offset added, y measured from the bottom, and the
// texture's rows running upwards.
void drawMaterial(FGraphDX9Module& module, const FImageRef& image, const FRect& rect) {
    const auto* material = static_cast<const FMaterialDX9*>(image->getMaterial().get());
    ASSERT_NE(material, nullptr);
    struct Vertex {
        float x, y, z;
        D3DCOLOR colour;
        float u, v;
    };
    const FPointF offset = module.vertexOffset();
    const float height = static_cast<float>(module.logicalSize().y);
    auto vertex = [&](std::int32_t x, std::int32_t y, float u, float v) {
        return Vertex{
            static_cast<float>(x) + offset.x, height - static_cast<float>(y) + offset.y, 0.0f, 0xFFFFFFFFu, u, v};
    };
    const Vertex quad[4] = {vertex(rect.left, rect.top, 0, 1), vertex(rect.right, rect.top, 1, 1),
                            vertex(rect.right, rect.bottom, 1, 0), vertex(rect.left, rect.bottom, 0, 0)};
    IDirect3DDevice9* device = module.device();
    device->SetFVF(FGraphDX9Module::k_quadFvf);
    device->SetTexture(0, material->texture());
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(Vertex)), D3D_OK);
    device->SetTexture(0, nullptr);
}

d3d9testing::Picture crop(const d3d9testing::Picture& picture, int width, int height) {
    d3d9testing::Picture part{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) part.pixels.push_back(picture.at(x, y));
    return part;
}

// A Reset returns every device state to its default, so a state that survives shows that the
// device was not reset.
constexpr DWORD k_sentinel = 0x12345678u;
void markDevice(IDirect3DDevice9* device) { device->SetRenderState(D3DRS_TEXTUREFACTOR, k_sentinel); }
bool wasReset(IDirect3DDevice9* device) {
    DWORD value = 0;
    device->GetRenderState(D3DRS_TEXTUREFACTOR, &value);
    return value != k_sentinel;
}

using GraphDX9Module = GraphModuleTest;

TEST_F(GraphDX9Module, StartsAFixedWindowAndAnOpaqueBlackLogicalSizedBackBuffer) {
    FGraphDX9Module& module = start();
    ASSERT_NE(module.window(), nullptr);
    EXPECT_EQ(graphics()->window(), module.window());
    EXPECT_EQ(module.windowMode(), 1);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(module.window(), GWL_STYLE)),
              static_cast<DWORD>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_EQ(clientSize(), (FPoint{800, 600}));
    EXPECT_EQ(graphics()->logicalSize(), (FPoint{800, 600}));
    EXPECT_EQ(graphics()->fittedRectangle(), (FRect{0, 0, 800, 600}));
    EXPECT_FALSE(graphics()->isFullScreen());

    const D3DPRESENT_PARAMETERS& p = module.presentParameters();
    EXPECT_EQ(p.BackBufferWidth, 800u);
    EXPECT_EQ(p.BackBufferHeight, 600u);
    EXPECT_TRUE(p.Windowed);
    EXPECT_EQ(p.SwapEffect, D3DSWAPEFFECT_COPY);  // the device has no multisampling
    EXPECT_EQ(p.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(p.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
    ASSERT_NE(module.quadBuffer(), nullptr);
    D3DVERTEXBUFFER_DESC quad{};
    module.quadBuffer()->GetDesc(&quad);
    EXPECT_EQ(quad.Size, 96u);
    EXPECT_EQ(quad.FVF, 0x142u);
    EXPECT_EQ(quad.Pool, D3DPOOL_MANAGED);

    EXPECT_TRUE(module.hardwareRasterization());
    EXPECT_TRUE(module.supportsDepth16());
    EXPECT_EQ(module.maxTextureSize(), 4096);
    EXPECT_STREQ(FGraphDX9Module::featuresText(), "DirectX features\nEnd of DirectX features");
    EXPECT_EQ(FGraphDX9Module::sdkVersion(), 32);

    EXPECT_EQ(m_stage.created, 1);
    EXPECT_EQ(m_stage.device, module.device());
    EXPECT_EQ(m_stage.callQueue, &m_scene);
    EXPECT_EQ(m_scene.context, module.renderer());  // the frame context of every screen update and draw

    const d3d9testing::Picture back = picture();
    ASSERT_EQ(back.width, 800);
    ASSERT_EQ(back.height, 600);
    EXPECT_EQ(back.at(0, 0) & k_rgb, 0u);
    EXPECT_EQ(back.at(799, 599) & k_rgb, 0u);
}

TEST_F(GraphDX9Module, DrawsAFrameOnEveryPaintOnceTheCallQueueWasDrained) {
    FGraphDX9Module& module = start();
    paint();
    EXPECT_EQ(presents(), 0u);
    EXPECT_EQ(module.frameCount(), 0u);
    EXPECT_EQ(m_scene.calls, "");

    graphics()->afterDrain();
    // Something drawn before the frame: the frame's clear paints over it.
    device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808080u, 1.0f, 0);
    paint();
    EXPECT_EQ(presents(), 1u);
    EXPECT_EQ(module.frameCount(), 1u);
    EXPECT_EQ(m_scene.calls, "ud");
    EXPECT_EQ(m_stage.ticks, 1);
    EXPECT_EQ(picture().at(400, 300), 0xFF000000u);

    paint();
    paint();
    EXPECT_EQ(presents(), 3u);
    EXPECT_EQ(module.frameCount(), 3u);
    EXPECT_EQ(m_scene.calls, "ududud");
    EXPECT_EQ(m_stage.ticks, 3);
}

TEST_F(GraphDX9Module, LostDeviceSkipsFramesAndANotResetDeviceIsResetWithoutDrawing) {
    FGraphDX9Module& module = startDrawing();
    paint();
    ASSERT_EQ(presents(), 1u);

    d3d9testing::setDeviceState(device(), D3DERR_DEVICELOST);
    paint();
    paint();
    EXPECT_EQ(presents(), 1u);
    EXPECT_EQ(module.frameCount(), 1u);

    markDevice(device());
    d3d9testing::setDeviceState(device(), D3DERR_DEVICENOTRESET);
    paint();
    EXPECT_TRUE(wasReset(device()));
    EXPECT_EQ(presents(), 1u);
    EXPECT_EQ(module.frameCount(), 1u);
    EXPECT_EQ(device()->TestCooperativeLevel(), D3D_OK);

    paint();
    EXPECT_EQ(presents(), 2u);
    EXPECT_EQ(module.frameCount(), 2u);
}

TEST_F(GraphDX9Module, AChangedDesktopFormatResetsTheDeviceOnceWithTheNewFormat) {
    FGraphDX9Module& module = startDrawing();
    paint();
    d3d9testing::setDesktopFormat(D3DFMT_R5G6B5);
    markDevice(device());
    paint();
    EXPECT_TRUE(wasReset(device()));
    EXPECT_EQ(presents(), 1u);
    EXPECT_EQ(module.presentParameters().BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(module.desktopFormat(), D3DFMT_R5G6B5);

    markDevice(device());
    paint();
    EXPECT_FALSE(wasReset(device()));
    EXPECT_EQ(presents(), 2u);
    EXPECT_EQ(module.frameCount(), 2u);
}

// The display: its size, and where the 800 by 600 picture goes on it with its proportions kept.
FPoint displaySize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }
FRect fittedOnDisplay() { return FGraphWindows::fitLogicalScreen({800, 600}, displaySize().x, displaySize().y); }

// A display whose modes have no full screen for the picture: the adapter refuses it, or the
// display is smaller than the picture.
enum class NoFullScreen { refused, smallDisplay };
void withoutFullScreen(NoFullScreen why) {
    if (why == NoFullScreen::refused) d3d9testing::refuseFullScreen(true);
    if (why == NoFullScreen::smallDisplay) d3d9testing::setDesktopSize(640, 480);
}

// The window that takes full screen's place: the framed 800 by 600, or on a display of 640 by 480
// as much of it as fits (the frame takes 6 by 29), the picture fitted into it.
FPoint windowWithoutFullScreen(NoFullScreen why) {
    return why == NoFullScreen::refused ? FPoint{800, 600} : FPoint{634, 451};
}

// The window lies on the display's usable area.
void expectOnTheDisplay(HWND window, FPoint display) {
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_GE(outer.left, 0);
    EXPECT_GE(outer.top, 0);
    EXPECT_LE(outer.right, display.x);
    EXPECT_LE(outer.bottom, display.y);
}

TEST_F(GraphDX9Module, FullScreenRefusedAtStartEndsInAFixedWindowOf800By600) {
    for (NoFullScreen why : {NoFullScreen::refused, NoFullScreen::smallDisplay}) {
        SCOPED_TRACE(static_cast<int>(why));
        d3d9testing::resetAdapter();
        withoutFullScreen(why);
        LogLines log;
        FGraphDX9Module& module = start(0);
        EXPECT_EQ(module.windowMode(), 1);
        EXPECT_FALSE(graphics()->isFullScreen());
        const FPoint client = windowWithoutFullScreen(why);
        EXPECT_EQ(clientSize(), client);
        // The log names the window the game runs in (on a small display, as large as fits).
        const std::vector<std::string> lines = log.lines();
        const std::string named =
            "full screen refused; a window of " + std::to_string(client.x) + " by " + std::to_string(client.y);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind(named, 0) == 0;
        })) << named;
        EXPECT_EQ(graphics()->fittedRectangle(), FGraphWindows::fitLogicalScreen({800, 600}, client.x, client.y));
        expectOnTheDisplay(module.window(), displaySize());
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(module.window(), GWL_STYLE)),
                  static_cast<DWORD>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
        EXPECT_EQ(GetWindowLongA(module.window(), GWL_EXSTYLE), 0);
        EXPECT_TRUE(module.presentParameters().Windowed);
        EXPECT_EQ(picture().width, 800);
        const HWND window = module.window();
        m_module.reset();
        if (IsWindow(window)) DestroyWindow(window);
    }
}

// Full screen covers the whole display at the display's own size; the picture is fitted to it.
TEST_F(GraphDX9Module, FullScreenCoversTheDisplayWithTheFittedPicture) {
    FGraphDX9Module& module = startDrawing(0);
    EXPECT_EQ(module.windowMode(), 0);
    EXPECT_TRUE(graphics()->isFullScreen());
    EXPECT_FALSE(module.presentParameters().Windowed);
    EXPECT_NE(module.presentParameters().FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(module.window(), GWL_STYLE)),
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(module.window(), GWL_EXSTYLE)), static_cast<DWORD>(WS_EX_TOPMOST));
    EXPECT_EQ(clientSize(), displaySize());
    EXPECT_EQ(module.clientSize(), displaySize());
    EXPECT_EQ(graphics()->fittedRectangle(), fittedOnDisplay());
    paint();
    EXPECT_EQ(presents(), 1u);
    EXPECT_EQ(picture().width, 800);  // the back buffer keeps the logical size
}

TEST_F(GraphDX9Module, ResizingKeepsTheBackBufferAtTheLogicalSize) {
    FGraphDX9Module& module = startDrawing(2);
    module.resizeClient(1024, 768);
    EXPECT_EQ(clientSize(), (FPoint{1024, 768}));
    EXPECT_EQ(graphics()->fittedRectangle(), (FRect{0, 0, 1024, 768}));
    paint();
    EXPECT_EQ(presents(), 1u);
    EXPECT_EQ(picture().width, 800);
    EXPECT_EQ(picture().height, 600);

    markDevice(device());
    module.resizeClient(1024, 768);  // the current size
    EXPECT_FALSE(wasReset(device()));
}

TEST_F(GraphDX9Module, ResizingAFullScreenWindowDoesNothing) {
    FGraphDX9Module& module = start(0);
    markDevice(device());
    module.resizeClient(640, 480);
    EXPECT_FALSE(wasReset(device()));
    EXPECT_EQ(clientSize(), displaySize());
    EXPECT_EQ(graphics()->fittedRectangle(), fittedOnDisplay());
}

TEST_F(GraphDX9Module, AChangeToTheCurrentModeOrToThePopUpDoesNothing) {
    FGraphDX9Module& module = start(1);
    for (std::int32_t mode : {1, 3}) {
        markDevice(device());
        module.changeWindowMode(mode);
        EXPECT_FALSE(wasReset(device())) << mode;
        EXPECT_EQ(module.windowMode(), 1) << mode;
    }
}

TEST_F(GraphDX9Module, ModeChangesRestyleTheWindowAndComeBackToTheSavedWindow) {
    FGraphDX9Module& module = startDrawing(2);
    module.resizeClient(640, 480);

    module.changeWindowMode(0);
    EXPECT_TRUE(graphics()->isFullScreen());
    EXPECT_FALSE(module.presentParameters().Windowed);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(module.window(), GWL_STYLE)),
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE));
    EXPECT_EQ(clientSize(), displaySize());
    EXPECT_EQ(graphics()->fittedRectangle(), fittedOnDisplay());

    module.changeWindowMode(1);
    EXPECT_EQ(module.windowMode(), 1);
    EXPECT_TRUE(module.presentParameters().Windowed);
    EXPECT_EQ(module.presentParameters().FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(module.window(), GWL_STYLE)),
              static_cast<DWORD>(WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX));
    EXPECT_EQ(clientSize(), (FPoint{640, 480}));  // the windowed size from before full screen
    EXPECT_EQ(graphics()->fittedRectangle(), (FRect{0, 0, 640, 480}));
    paint();
    EXPECT_EQ(presents(), 1u);
    EXPECT_EQ(picture().width, 800);
    // Shown all along: a window manager would carry out a minimise after the change is over.
    EXPECT_EQ(minimizedCount(), 0);
    EXPECT_TRUE(IsWindowVisible(module.window()));
    EXPECT_FALSE(IsIconic(module.window()));
    EXPECT_EQ(GetForegroundWindow(), module.window());
}

TEST_F(GraphDX9Module, FullScreenRefusedOnAModeChangeGoesBackToAWindow) {
    for (NoFullScreen why : {NoFullScreen::refused, NoFullScreen::smallDisplay}) {
        SCOPED_TRACE(static_cast<int>(why));
        d3d9testing::resetAdapter();
        FGraphDX9Module& module = startDrawing(1);
        withoutFullScreen(why);
        module.changeWindowMode(0);
        EXPECT_EQ(module.windowMode(), 1);
        EXPECT_TRUE(module.presentParameters().Windowed);
        EXPECT_EQ(device()->TestCooperativeLevel(), D3D_OK);
        const FPoint client = windowWithoutFullScreen(why);
        EXPECT_EQ(clientSize(), client);
        EXPECT_EQ(graphics()->fittedRectangle(), FGraphWindows::fitLogicalScreen({800, 600}, client.x, client.y));
        expectOnTheDisplay(module.window(), displaySize());
        paint();
        EXPECT_EQ(presents(), 1u);
        // The display that refused full screen is not asked again: the device is left as it is.
        markDevice(device());
        module.changeWindowMode(0);
        EXPECT_FALSE(wasReset(device()));
        EXPECT_EQ(module.windowMode(), 1);
        EXPECT_EQ(clientSize(), client);
        const HWND window = module.window();
        m_module.reset();
        if (IsWindow(window)) DestroyWindow(window);
    }
}

// A window never larger than the display's usable area: where the framed 800 by 600 window does
// not fit (a display smaller than it, or one lower, as a small laptop's), the client area is as
// large as fits, its frame on the display (the window manager's, where the display tells it),
// with the picture fitted into it and clicks mapped to it; back on a display it fits, it has its
// 800 by 600 again.
TEST_F(GraphDX9Module, AWindowIsAsLargeAsTheDisplayLetsItBe) {
    struct Case {
        FPoint display;
        std::int32_t from;  // the mode the window comes from: 1 is the window the module starts in
        FPoint client;
        RECT managerFrame;  // empty: no window manager
    } cases[] = {{{640, 480}, 1, {634, 451}, {}},
                 {{1024, 600}, 1, {800, 571}, {}},
                 {{1024, 600}, 0, {800, 571}, {}},
                 {{1280, 1024}, 0, {800, 600}, {}},
                 {{640, 480}, 1, {630, 451}, {5, 24, 5, 5}},
                 {{1024, 600}, 0, {800, 566}, {5, 29, 5, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.display.x) + "x" + std::to_string(c.display.y) + " from mode " +
                     std::to_string(c.from) + " in a frame " + std::to_string(c.managerFrame.left) + "," +
                     std::to_string(c.managerFrame.top));
        d3d9testing::resetAdapter();
        d3d9testing::setDesktopSize(static_cast<UINT>(c.display.x), static_cast<UINT>(c.display.y));
        const win32::window::TestWindowManager manager{c.managerFrame, true};
        win32::window::setWindowManagerForTest(c.managerFrame.top > 0 ? &manager : nullptr);
        struct NoManager {
            ~NoManager() { win32::window::setWindowManagerForTest(nullptr); }
        } noManagerAfter;
        FGraphDX9Module& module = startDrawing(c.from);
        if (c.from != 1) module.changeWindowMode(1);
        ASSERT_EQ(module.windowMode(), 1);
        EXPECT_EQ(clientSize(), c.client);
        EXPECT_EQ(module.clientSize(), c.client);
        expectOnTheDisplay(module.window(), c.display);
        const FRect fitted = graphics()->fittedRectangle();
        EXPECT_EQ(fitted, FGraphWindows::fitLogicalScreen({800, 600}, c.client.x, c.client.y));
        // A click lands on the point of the picture under it (a scaled picture has fewer pixels
        // than the logical screen: within one).
        struct Click {
            FPoint at, lands;
        } clicks[] = {{{fitted.left, fitted.top}, {0, 0}},
                      {fitted.center(), {400, 300}},
                      {{fitted.right - 1, fitted.bottom - 1}, {799, 599}}};
        for (const Click& click : clicks) {
            FPoint logical;
            ASSERT_TRUE(
                FInputModule::logicalPosition(fitted, graphics()->logicalSize(), click.at.x, click.at.y, logical));
            EXPECT_NEAR(logical.x, click.lands.x, 1);
            EXPECT_NEAR(logical.y, click.lands.y, 1);
        }
        paint();
        EXPECT_EQ(presents(), 1u);
        EXPECT_EQ(picture().width, 800);

        // The display grows (it is plugged into a larger one): the next window is 800 by 600 again.
        d3d9testing::setDesktopSize(1280, 1024);
        module.changeWindowMode(0);
        module.changeWindowMode(1);
        EXPECT_EQ(clientSize(), (FPoint{800, 600}));
        const HWND window = module.window();
        m_module.reset();
        if (IsWindow(window)) DestroyWindow(window);
    }
}

// Back from full screen the window goes where the player put it, even partly off the display;
// after the display changed size it is moved onto it.
TEST_F(GraphDX9Module, AWindowComesBackWhereThePlayerPutItUnlessTheDisplayChanged) {
    d3d9testing::setDesktopSize(1024, 600);
    FGraphDX9Module& module = startDrawing(1);
    SetWindowPos(module.window(), nullptr, 150, -20, 0, 0, SWP_NOZORDER | SWP_NOSIZE);  // dragged up
    module.changeWindowMode(0);
    module.changeWindowMode(1);
    RECT outer{};
    GetWindowRect(module.window(), &outer);
    EXPECT_EQ(outer.left, 150);
    EXPECT_EQ(outer.top, -20);

    module.changeWindowMode(0);
    d3d9testing::setDesktopSize(900, 560);
    module.changeWindowMode(1);
    EXPECT_EQ(clientSize(), (FPoint{800, 531}));
    expectOnTheDisplay(module.window(), {900, 560});
}

TEST_F(GraphDX9Module, WindowModeSetBeforeStartIsTheModeTheWindowIsCreatedIn) {
    m_module = std::make_unique<FGraphDX9Module>();
    graphics()->setWindowMode(2);
    EXPECT_EQ(m_module->window(), nullptr);
    EXPECT_EQ(graphics()->windowMode(), 1);  // the window record keeps its mode until the window exists
    EXPECT_EQ(m_module->requestedMode(), 2);
    m_module->start();
    EXPECT_EQ(graphics()->windowMode(), 2);
    EXPECT_EQ(m_module->windowMode(), 2);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(m_module->window(), GWL_STYLE)),
              static_cast<DWORD>(WS_VISIBLE | WS_OVERLAPPEDWINDOW));
}

TEST_F(GraphDX9Module, PostedOperationsRunOnTheMainLoopsTurn) {
    FProcessModule process(makeSharedString(u""));
    FGraphDX9Module& module = start(2);
    std::thread([] { graphics()->resizeClient(700, 500); }).join();
    EXPECT_EQ(clientSize(), (FPoint{800, 600}));
    getService<FMainLoopService>(FEngine::k_slotMainLoop)->runPendingJobs();
    EXPECT_EQ(clientSize(), (FPoint{700, 500}));
    EXPECT_EQ(module.clientSize(), (FPoint{700, 500}));
}

TEST_F(GraphDX9Module, DestroyingTheWindowFromAnotherThreadWaitsForTheMainThread) {
    FProcessModule process(makeSharedString(u""));
    FGraphDX9Module& module = start();
    const HWND window = module.window();
    std::thread application([] { graphics()->destroyWindow(); });
    auto* loop = getService<FMainLoopService>(FEngine::k_slotMainLoop);
    EXPECT_TRUE(eventually([&] {
        loop->runPendingJobs();
        return !IsWindow(window);
    }));
    application.join();
    EXPECT_FALSE(graphics()->renderer());
}

TEST_F(GraphDX9Module, AnImageMaterialIsDrawnWithAlphaBlending) {
    FGraphDX9Module& module = startDrawing();
    const FImageRef opaque = bgraImage(8, 8, [](int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(x * 32) << 16 | static_cast<std::uint32_t>(y * 32) << 8 | 0x80u;
    });
    const FImageRef translucent = bgraImage(8, 8, [](int x, int y) {
        const std::uint32_t alpha = static_cast<std::uint32_t>(x * 36);  // 0 (dropped by the alpha test) to 252
        return alpha << 24 | ((x + y) % 2 ? 0xFFFFFFu : 0x2060FFu);
    });
    graphics()->createImageMaterial(opaque);
    graphics()->createImageMaterial(translucent);
    m_scene.onDraw = [&] {
        drawMaterial(module, opaque, {4, 4, 20, 20});
        drawMaterial(module, translucent, {12, 10, 28, 26});
    };
    paint();
    ASSERT_EQ(presents(), 1u);
    const d3d9testing::Picture back = picture();
    EXPECT_TRUE(d3d9test::matchesGolden(crop(back, 32, 32), "Graph/blended_materials.png"));
    EXPECT_EQ(back.at(0, 0) & k_rgb, 0u);
    EXPECT_EQ(back.at(400, 300) & k_rgb, 0u);
}

TEST_F(GraphDX9Module, MaterialsDroppedOnAWorkerAreReleasedInTheNextFrame) {
    FGraphDX9Module& module = startDrawing();
    const FImageRef image = bgraImage(4, 4, [](int, int) { return 0xFFFFFFFFu; });
    graphics()->createImageMaterial(image);
    ASSERT_EQ(module.deviceObjects().size(), 1u);
    std::thread([&] { image->releasePixels(); }).join();
    EXPECT_EQ(module.releaseQueue().size(), 1u);
    paint();
    EXPECT_EQ(module.releaseQueue().size(), 0u);
}

TEST_F(GraphDX9Module, DestroyingTheWindowReleasesDeviceObjectsAndEndsFrames) {
    FGraphDX9Module& module = startDrawing();
    const FImageRef image = bgraImage(4, 4, [](int, int) { return 0xFFFFFFFFu; });
    graphics()->createImageMaterial(image);
    const HWND window = module.window();

    graphics()->destroyWindow();  // from the main thread: at once
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(image->getMaterial()->isValid());
    EXPECT_EQ(module.deviceObjects().size(), 0u);
    EXPECT_EQ(module.releaseQueue().size(), 0u);
    EXPECT_EQ(module.quadBuffer(), nullptr);
    EXPECT_FALSE(graphics()->renderer());
    EXPECT_FALSE(m_scene.context);

    graphics()->renderFrame();
    EXPECT_EQ(presents(), 0u);
    graphics()->destroyWindow();  // a second time: nothing
}

TEST_F(GraphDX9Module, TheStatisticsOverlayIsWrittenIntoTheBackBufferBeforeItIsPresented) {
    FakeClock clock(5000);
    FGraphDX9Module& module = startDrawing();
    m_engine.m_memoryCounters[0] = 1234567;
    m_engine.m_memoryCounters[1] = 2000000;
    for (int i = 0; i < 30; ++i) {
        paint();
        clock.advance(34);  // 30 frames in 1020 ms
    }
    EXPECT_EQ(module.statisticsText(), "ram:1,234,567 peak:2,000,000 vram:0 peak:0 fps:30");

    paint();
    EXPECT_EQ(picture().at(1, 3) & k_rgb, 0u);  // no overlay while the switch is off
    int white = 0;
    m_engine.m_statisticsSwitch = 1;
    paint();
    const d3d9testing::Picture back = picture();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 400; ++x) white += (back.at(x, y) & k_rgb) == k_rgb;
    EXPECT_GT(white, 100);
    EXPECT_EQ(back.at(400, 300) & k_rgb, 0u);
}

// The program's own window class and procedure: the platform module's pump asks for frames and
// its procedure draws them.
class GraphOnPlatform : public EngineTest {
protected:
    void TearDown() override {
        m_graphics.reset();
        m_engine.modules().clear();
        win32::window::setWindowManagerForTest(nullptr);
        d3d9testing::resetAdapter();
        EngineTest::TearDown();
    }

    // The module started in a window and drawing; its window.
    HWND startInAWindow() {
        m_engine.addModule(&m_platform);
        m_graphics = std::make_unique<FGraphDX9Module>();
        m_graphics->start();
        graphics()->afterDrain();
        EXPECT_EQ(m_graphics->windowMode(), 1);
        return m_graphics->window();
    }

    // Turns of the platform module's pump, 20 ms of the clock apart.
    void turns(int count) {
        for (int i = 0; i < count; ++i) {
            m_clock.advance(20);
            m_platform.pumpMessages(20);
        }
    }

    testsupport::ScopedUserEnvironment m_environment;
    FakeClock m_clock{100};
    FakeScene m_scene;
    FPlatformSpecificModuleWindows m_platform;
    std::unique_ptr<FGraphDX9Module> m_graphics;
};

TEST_F(GraphOnPlatform, ThePumpsPaintMessagesDrawFramesOnceTheQueueWasDrained) {
    m_engine.addModule(&m_platform);
    m_graphics = std::make_unique<FGraphDX9Module>();
    m_graphics->start();
    ASSERT_NE(m_graphics->window(), nullptr);
    IDirect3DDevice9* device = m_graphics->device();
    turns(3);
    EXPECT_EQ(d3d9testing::presentCount(device), 0u);
    graphics()->afterDrain();
    turns(3);
    EXPECT_EQ(d3d9testing::presentCount(device), 3u);
    EXPECT_EQ(m_scene.calls, "ududud");
    // The still scene's drawn frames are shown and wait for the refresh; its repeats are paced
    // by the pump alone.
    const unsigned repeats = d3d9testing::repeatedFrameCount(device);
    EXPECT_GE(repeats, 1u);
    EXPECT_EQ(d3d9testing::refreshWaitCount(device), 3u - repeats);
}

// A click lands on the point drawn under it after every change of window mode: the picture is
// fitted to the client area, which in full screen is the whole display (although the move into
// full screen reports the client area inside the frame of the window style it leaves).
TEST_F(GraphOnPlatform, ThePictureIsFittedToTheClientAreaAfterEveryModeChange) {
    m_engine.addModule(&m_platform);
    m_graphics = std::make_unique<FGraphDX9Module>();
    m_graphics->start();
    ASSERT_EQ(m_graphics->windowMode(), 1);
    for (std::int32_t mode : {0, 1, 0, 2, 1}) {
        m_graphics->changeWindowMode(mode);
        m_platform.pumpMessages(20);
        RECT client{};
        ASSERT_TRUE(GetClientRect(m_graphics->window(), &client));
        const FRect fitted = graphics()->fittedRectangle();
        EXPECT_EQ(fitted, FGraphWindows::fitLogicalScreen({800, 600}, client.right, client.bottom)) << "mode " << mode;
        if (mode == 0) {
            EXPECT_EQ(client.right, GetSystemMetrics(SM_CXSCREEN));
            EXPECT_EQ(client.bottom, GetSystemMetrics(SM_CYSCREEN));
        }
        FPoint logical;
        ASSERT_TRUE(FInputModule::logicalPosition(fitted, graphics()->logicalSize(), fitted.right - 1,
                                                  fitted.bottom - 1, logical));
        EXPECT_EQ(logical, (FPoint{799, 599})) << "mode " << mode;
    }
}

// The display a full-screen window covers changes size, or something outside resizes the window
// (a window manager, a display smaller than the picture): the picture is fitted to the new client
// area with its proportions kept and centred, and clicks are mapped to it; the log names the
// window's new size with the next frame.
TEST_F(GraphOnPlatform, AFullScreenWindowResizedFromOutsideMapsClicksToItsFittedPicture) {
    m_engine.addModule(&m_platform);
    m_graphics = std::make_unique<FGraphDX9Module>();
    graphics()->setWindowMode(0);
    m_graphics->start();
    ASSERT_TRUE(m_graphics->isFullScreen());
    graphics()->afterDrain();
    m_platform.pumpMessages(20);  // the window shows, covering the display
    LogLines log;
    struct Case {
        int width, height;
        FRect fitted;
    } cases[] = {{1280, 600, {240, 0, 1040, 600}}, {640, 800, {0, 160, 640, 640}}, {640, 480, {0, 0, 640, 480}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        windowtest::displayResizes(m_graphics->window(), c.width, c.height);
        m_platform.pumpMessages(20);
        ASSERT_EQ(graphics()->fittedRectangle(), c.fitted);
        FPoint logical;
        ASSERT_TRUE(
            FInputModule::logicalPosition(c.fitted, graphics()->logicalSize(), c.fitted.left, c.fitted.top, logical));
        EXPECT_EQ(logical, (FPoint{0, 0}));
        ASSERT_TRUE(FInputModule::logicalPosition(c.fitted, graphics()->logicalSize(), c.fitted.center().x,
                                                  c.fitted.center().y, logical));
        EXPECT_EQ(logical, (FPoint{400, 300}));
        graphics()->renderFrame();
        const std::string named = "window mode 0: client area " + std::to_string(c.width) + " by " +
                                  std::to_string(c.height) + ", picture " + std::to_string(c.fitted.width()) + " by " +
                                  std::to_string(c.fitted.height()) + " at " + std::to_string(c.fitted.left) + "," +
                                  std::to_string(c.fitted.top);
        const std::vector<std::string> lines = log.lines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.rfind(named, 0) == 0; }),
                  1);
    }
}

// The display changes size while the game runs (a laptop plugged into another screen, another
// resolution chosen): a window no longer wholly on the display is moved onto it, as large as
// fits, and the log names it; one the display has grown around gets its 800 by 600 back; a
// full-screen window covers the new display with the picture fitted to it. A window once stayed
// where it was, most of it off a display that had shrunk, and a full-screen window kept the old
// display's size.
TEST_F(GraphOnPlatform, TheWindowFollowsADisplayThatChangesSize) {
    d3d9testing::setDesktopSize(1920, 1080);
    const HWND window = startInAWindow();
    SetWindowPos(window, nullptr, 1061, 420, 0, 0, SWP_NOZORDER | SWP_NOSIZE);  // where the player put it
    LogLines log;
    const auto changeTo = [&](FPoint display) {
        d3d9testing::setDesktopSize(static_cast<UINT>(display.x), static_cast<UINT>(display.y));
        win32::window::reportDisplayChangeForTest();
        for (int turn = 0; turn < 3; ++turn) m_platform.pumpMessages(20);
    };
    const auto logged = [&](const std::string& line) {
        const std::vector<std::string> lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(line, 0) == 0; });
    };
    struct Step {
        FPoint display, client;
    } steps[] = {{{1280, 720}, {800, 600}}, {{1024, 600}, {800, 571}}, {{1920, 1080}, {800, 600}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.display.x) + "x" + std::to_string(step.display.y));
        changeTo(step.display);
        RECT outer{}, client{};
        ASSERT_TRUE(GetWindowRect(window, &outer));
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_GE(outer.left, 0);
        EXPECT_GE(outer.top, 0);
        EXPECT_LE(outer.right, step.display.x);
        EXPECT_LE(outer.bottom, step.display.y);
        EXPECT_EQ((FPoint{client.right, client.bottom}), step.client);
        EXPECT_EQ(graphics()->fittedRectangle(),
                  FGraphWindows::fitLogicalScreen({800, 600}, client.right, client.bottom));
        EXPECT_TRUE(logged("window mode 1: client area " + std::to_string(step.client.x) + " by " +
                           std::to_string(step.client.y)));
    }
    RECT before{};
    GetWindowRect(window, &before);

    m_graphics->changeWindowMode(0);
    m_platform.pumpMessages(20);
    changeTo({1280, 720});
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ((FPoint{client.right, client.bottom}), (FPoint{1280, 720}));
    EXPECT_EQ(graphics()->fittedRectangle(), (FRect{160, 0, 1120, 720}));
    graphics()->renderFrame();
    EXPECT_TRUE(logged("window mode 0: client area 1280 by 720, picture 960 by 720 at 160,0"));

    // Back in a window, on the display it has now: where it was, which lies on it.
    m_graphics->changeWindowMode(1);
    RECT after{};
    GetWindowRect(window, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
}

// The display shows the fixed window at another size for moments (a window manager's own size for
// it on its way out of full screen, before the module's placement lands), and the frame metrics
// change meanwhile: the window keeps its 800 by 600, then and at its next return from full screen.
// It once took that size for its own and placed itself at it, the placement landing last: a
// window most of the display large.
TEST_F(GraphOnPlatform, AFixedWindowKeepsItsSizeWhateverTheDisplayShowedItAtOnTheWay) {
    d3d9testing::setDesktopSize(1280, 1024);
    const HWND window = startInAWindow();
    for (int turn = 0; turn < 2; ++turn) m_platform.pumpMessages(20);  // the window shows
    windowtest::displayResizes(window, 1278, 999);
    m_platform.pumpMessages(20);
    PostMessageA(window, WM_SETTINGCHANGE, SPI_SETNONCLIENTMETRICS, 0);
    for (int turn = 0; turn < 3; ++turn) m_platform.pumpMessages(20);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ((FPoint{client.right, client.bottom}), (FPoint{800, 600}));
    for (std::int32_t mode : {0, 1}) {
        m_graphics->changeWindowMode(mode);
        m_platform.pumpMessages(20);
    }
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ((FPoint{client.right, client.bottom}), (FPoint{800, 600}));
}

// A window minimised while the display shrinks under it comes back onto the display when it shows
// again, as large as fits; it once came back where it had been, most of it off the display.
TEST_F(GraphOnPlatform, AWindowMinimisedWhileTheDisplayShrinksComesBackOntoIt) {
    d3d9testing::setDesktopSize(1920, 1080);
    const HWND window = startInAWindow();
    SetWindowPos(window, nullptr, 1061, 420, 0, 0, SWP_NOZORDER | SWP_NOSIZE);
    ShowWindow(window, SW_MINIMIZE);
    m_platform.pumpMessages(20);
    d3d9testing::setDesktopSize(1024, 600);
    win32::window::reportDisplayChangeForTest();
    for (int turn = 0; turn < 3; ++turn) m_platform.pumpMessages(20);
    ASSERT_TRUE(IsIconic(window));
    ShowWindow(window, SW_RESTORE);
    for (int turn = 0; turn < 3; ++turn) m_platform.pumpMessages(20);
    RECT outer{}, client{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_GE(outer.left, 0);
    EXPECT_GE(outer.top, 0);
    EXPECT_LE(outer.right, 1024);
    EXPECT_LE(outer.bottom, 600);
    EXPECT_EQ((FPoint{client.right, client.bottom}), (FPoint{800, 571}));
}

// The display carries out a size the window already has for the program late, after the still
// picture was shown (a window manager slow to make a window full screen): SDL's window gets a new,
// blank surface and the picture is shown on it, although every frame repeats the one before. The
// repeats were once skipped, and the game stayed black until its picture changed.
TEST_F(GraphOnPlatform, AStillPictureIsShownAgainOnTheSurfaceTheDisplayGaveTheWindowAnew) {
    const HWND window = startInAWindow();
    IDirect3DDevice9* device = m_graphics->device();
    turns(4);
    ASSERT_TRUE(win32::holdsLastPicture(window));
    const unsigned repeats = d3d9testing::repeatedFrameCount(device);
    ASSERT_GE(repeats, 2u);  // the scene stands still

    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    windowtest::displayResizes(window, 640, 480);
    windowtest::displayResizes(window, client.right, client.bottom);
    turns(3);
    RECT now{};
    ASSERT_TRUE(GetClientRect(window, &now));
    EXPECT_EQ((FPoint{now.right, now.bottom}), (FPoint{client.right, client.bottom}));
    EXPECT_TRUE(win32::holdsLastPicture(window));
    EXPECT_LT(d3d9testing::repeatedFrameCount(device), repeats + 3);  // a frame was shown anew
}

// The window manager frames the game's window otherwise than it said it would when asked before
// any window showed (a fixed window's frame, say, for a window it takes for a resizable one): the
// frame the window shows is learnt and announced, and a window it takes off a small display is
// made as large as fits in it. Fitted for the frame named, the window once stayed 6 pixels wider
// and 6 higher than a 640 by 480 display could show.
TEST_F(GraphOnPlatform, AWindowIsFittedAgainToTheFrameItWasGiven) {
    d3d9testing::setDesktopSize(640, 480);
    const win32::window::TestWindowManager manager{{5, 24, 5, 5}, true};
    win32::window::setWindowManagerForTest(&manager);
    const RECT named{2, 21, 2, 2};
    win32::window::setManagerFrameForTest(&named);
    const HWND window = startInAWindow();
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    ASSERT_EQ((FPoint{client.right, client.bottom}), (FPoint{636, 457}));

    windowtest::injectWindowEvent(window, SDL_WINDOWEVENT_EXPOSED);
    for (int turn = 0; turn < 3; ++turn) m_platform.pumpMessages(20);
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ((FPoint{client.right, client.bottom}), (FPoint{630, 451}));
    EXPECT_EQ(graphics()->fittedRectangle(), FGraphWindows::fitLogicalScreen({800, 600}, 630, 451));
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_GE(outer.left, 0);
    EXPECT_GE(outer.top, 0);
    EXPECT_LE(outer.right, 640);
    EXPECT_LE(outer.bottom, 480);
}

// The window manager frames the window anew where it stands, and says so in its own property
// alone (a handle for a window it takes for a resizable one for a moment, on its way out of full
// screen, gone again once its size is fixed): the window is fitted to the frame it has now. Learnt
// only when SDL reported a move or a size, the passing frame stayed, and the window 3 pixels short
// of the display.
TEST_F(GraphOnPlatform, AWindowIsFittedToAFrameTheManagerChangedWhereTheWindowStands) {
    d3d9testing::setDesktopSize(1024, 600);
    win32::window::TestWindowManager manager{{1, 20, 1, 4}, true};
    win32::window::setWindowManagerForTest(&manager);
    const RECT named{1, 20, 1, 4};
    win32::window::setManagerFrameForTest(&named);
    const HWND window = startInAWindow();
    turns(3);  // what SDL had to report of the window's showing is taken
    RECT client{};
    ASSERT_TRUE(GetClientRect(window, &client));
    ASSERT_EQ((FPoint{client.right, client.bottom}), (FPoint{800, 576}));

    // The manager draws the frame without the handle now; the layer still knows the one before.
    manager.frame = RECT{1, 20, 1, 1};
    win32::window::setWindowManagerForTest(&manager);
    win32::window::setManagerFrameForTest(&named);
    win32::window::reportWindowsForTest();
    turns(3);
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ((FPoint{client.right, client.bottom}), (FPoint{800, 579}));
    RECT outer{};
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_EQ(outer.bottom - outer.top, 600);
}

TEST(FrameRate, CountsTheFramesOfTheLastWholeSecond) {
    FFrameRate rate;
    EXPECT_EQ(rate.perSecond(0), 0);
    for (std::uint32_t t = 0; t < 1000; t += 20) rate.frame(t);  // 50 frames in the first second
    EXPECT_EQ(rate.perSecond(999), 0);
    EXPECT_EQ(rate.perSecond(1000), 50);
    rate.frame(1500);
    EXPECT_EQ(rate.perSecond(1999), 50);
    EXPECT_EQ(rate.perSecond(2000), 1);
    EXPECT_EQ(rate.perSecond(5000), 0);  // nothing drawn for seconds
}

}  // namespace
