// The Direct3D object and the device: creation, capabilities, lost devices and resets,
// reference counts, clearing, resources and their locks, draw-call checks, GDI text.
#include "Direct3D9/D3DX9.h"
#include "Direct3D9/Gdi.h"
#include "Support/DeviceFixture.h"
#include "Support/WindowTesting.h"

#include <atomic>
#include <limits>
#include <thread>
#include <utility>

namespace d3d9test {
namespace {

// Each test gets a fresh IDirect3D9 object and makes its own devices, which it must release
// itself. The adapter is reset on both sides of a test, so tests here change its settings without
// putting them back: FullScreenCanBeRefused, for one, ends with the refusal still switched on.
class Direct3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        d3d9testing::resetAdapter();
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
    }
    void TearDown() override {
        m_d3d->Release();
        d3d9testing::resetAdapter();
    }

    // Takes the parameters by value, so whatever CreateDevice writes back lands in the copy and a
    // caller can pass the same struct again. A test that wants to see the completed values, or to
    // pass no window, has to call CreateDevice itself.
    HRESULT create(DWORD flags, D3DPRESENT_PARAMETERS params, IDirect3DDevice9** device) {
        return m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, fakeWindow(), flags, &params, device);
    }

    IDirect3D9* m_d3d = nullptr;
};

// The accepted version is covered by SetUp, which needs an object from D3D_SDK_VERSION before any
// test body runs.
TEST_F(Direct3DTest, OnlyTheDocumentedSdkVersionGivesAnObject) { EXPECT_EQ(Direct3DCreate9(31), nullptr); }

TEST_F(Direct3DTest, AdapterReportsDesktopModeCapsAndFormats) {
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(m_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_X8R8G8B8);
    EXPECT_GT(mode.RefreshRate, 0u);
    // There is a single adapter, so index 1 is already out of range.
    EXPECT_EQ(m_d3d->GetAdapterDisplayMode(1, &mode), D3DERR_INVALIDCALL);

    D3DCAPS9 caps{};
    ASSERT_EQ(m_d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps), D3D_OK);
    EXPECT_TRUE(caps.DevCaps & (1u << 19));  // hardware rasterization
    // Taking the smaller of the two limits makes the check fail if either width or height drops
    // below 2048.
    EXPECT_GE(std::min(caps.MaxTextureWidth, caps.MaxTextureHeight), 2048u);

    EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                       D3DFMT_D16),
              D3D_OK);
    EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1), D3D_OK);
    // Support is answered per format: DXT1 is offered as a texture, A4R4G4B4 is not. The answer is
    // "not available" rather than "invalid call", since the question itself is well formed.
    EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_A4R4G4B4),
              D3DERR_NOTAVAILABLE);

    // No multisampling of any kind.
    DWORD levels = 99;
    EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONMASKABLE,
                                                &levels),
              D3DERR_NOTAVAILABLE);
    // Asking for no multisampling is the one request that succeeds, and it reports a single
    // quality level. The 99 put in beforehand shows that the 1 was really written.
    EXPECT_EQ(m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, D3DMULTISAMPLE_NONE, &levels),
              D3D_OK);
    EXPECT_EQ(levels, 1u);
}

TEST_F(Direct3DTest, DeviceCreationAnswersEachVertexProcessingAttempt) {
    // Hardware and mixed vertex processing are not offered; software vertex processing is.
    struct Case {
        DWORD flags;
        HRESULT expected;
    };
    // Two kinds of refusal are kept apart. A well-formed request for something not offered, such
    // as software processing combined with a pure device, gives D3DERR_NOTAVAILABLE. Flags that
    // name no vertex processing mode, or two at once, give D3DERR_INVALIDCALL.
    const Case cases[] = {
        {0x44, D3DERR_NOTAVAILABLE},
        {0x84, D3DERR_NOTAVAILABLE},
        {0x24, D3D_OK},
        {D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE, D3DERR_NOTAVAILABLE},
        {D3DCREATE_MULTITHREADED, D3DERR_INVALIDCALL},
        {D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DERR_INVALIDCALL}};
    for (const Case& k : cases) {
        // Starting from a non-null value that is never dereferenced proves that a failed creation
        // stores null. With a null start the check below would pass even if CreateDevice left the
        // pointer alone. Other tests in this file use the same trick.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
        EXPECT_EQ(create(k.flags, windowedParams(800, 600), &device), k.expected) << std::hex << k.flags;
        if (SUCCEEDED(k.expected)) {
            ASSERT_NE(device, nullptr);
            device->Release();
        } else {
            EXPECT_EQ(device, nullptr);
        }
    }
}

TEST_F(Direct3DTest, PresentationParametersAreCheckedAndCompleted) {
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params = windowedParams(800, 600);
    params.BackBufferFormat = D3DFMT_UNKNOWN;
    params.BackBufferCount = 0;
    // Called directly and not through create(), because the completed format and count have to be
    // read back from this very struct.
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, fakeWindow(), 0x24, &params, &device), D3D_OK);
    EXPECT_EQ(params.BackBufferFormat, D3DFMT_X8R8G8B8);  // the desktop's
    EXPECT_EQ(params.BackBufferCount, 1u);
    device->Release();

    // The struct is built anew before each attempt, so each call fails for its own fault and not
    // for one left over from the previous call.
    D3DPRESENT_PARAMETERS bad = windowedParams(800, 600);
    bad.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE;
    EXPECT_EQ(create(0x24, bad, &device), D3DERR_INVALIDCALL);
    bad = windowedParams(800, 600);
    bad.hDeviceWindow = nullptr;
    // Both the focus window and hDeviceWindow are null here, which leaves the device no window at
    // all. create() cannot express this, as it passes fakeWindow().
    EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x24, &bad, &device), D3DERR_INVALIDCALL);
    bad = windowedParams(800, 600);
    // A colour format is no use as a depth buffer, so it is turned down when the device is
    // created.
    bad.AutoDepthStencilFormat = D3DFMT_A8R8G8B8;
    EXPECT_EQ(create(0x24, bad, &device), D3DERR_INVALIDCALL);
}

TEST_F(Direct3DTest, FullScreenCanBeRefused) {
    D3DPRESENT_PARAMETERS full = windowedParams(800, 600);
    full.Windowed = FALSE;
    full.FullScreen_RefreshRateInHz = 60;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(create(0x24, full, &device), D3D_OK);

    d3d9testing::refuseFullScreen(true);
    // Reset takes a pointer it may write through. The copy keeps `full` as it was for the creation
    // attempt at the end of the test.
    D3DPRESENT_PARAMETERS again = full;
    EXPECT_EQ(device->Reset(&again), D3DERR_NOTAVAILABLE);
    // A failed Reset costs the device its working state: it stays in "not reset" until some Reset
    // succeeds. The windowed one below brings it back, so a caller can fall back to a window
    // without making a new device.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    D3DPRESENT_PARAMETERS windowed = windowedParams(800, 600);
    EXPECT_EQ(device->Reset(&windowed), D3D_OK);
    EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
    device->Release();

    IDirect3DDevice9* refused = reinterpret_cast<IDirect3DDevice9*>(1);
    // The refusal is still in force and applies to creation as well as to Reset, while a windowed
    // device can still be made.
    EXPECT_EQ(create(0x24, full, &refused), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(create(0x24, windowedParams(800, 600), &device), D3D_OK);
    device->Release();
}

// Full screen never changes the display's mode: a display smaller than the back buffer offers
// none for it.
TEST_F(Direct3DTest, FullScreenLargerThanTheDisplayIsRefused) {
    d3d9testing::setDesktopSize(640, 480);
    D3DPRESENT_PARAMETERS full = windowedParams(800, 600);
    full.Windowed = FALSE;
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(create(0x24, full, &device), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, nullptr);

    // The size limit concerns full screen alone: a windowed 800 by 600 back buffer is accepted on
    // the 640 by 480 display.
    ASSERT_EQ(create(0x24, windowedParams(800, 600), &device), D3D_OK);
    EXPECT_EQ(device->Reset(&full), D3DERR_NOTAVAILABLE);
    // Exactly the display's size is allowed, so the limit is inclusive. It also shows that a
    // device can go straight from a refused Reset to a successful one.
    D3DPRESENT_PARAMETERS fits = windowedParams(640, 480);
    fits.Windowed = FALSE;
    EXPECT_EQ(device->Reset(&fits), D3D_OK);
    device->Release();
}

// Release returns the count that is left, and the test uses those return values as its probe. The
// steps build on each other, so adding or dropping a reference anywhere shifts the numbers that
// follow.
TEST_F(Direct3DTest, ReferenceCounts) {
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(create(0x24, windowedParams(64, 64), &device), D3D_OK);
    EXPECT_EQ(m_d3d->AddRef(), 3u);  // ours, the device's and this one
    EXPECT_EQ(m_d3d->Release(), 2u);

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Asking for 0 levels gives the full chain down to one pixel: 8, 4, 2, 1 makes four levels.
    EXPECT_EQ(texture->GetLevelCount(), 4u);

    // A level's surface shares the texture's count.
    IDirect3DSurface9* level = nullptr;
    // The texture starts at 1 and handing out the level raises the shared count to 2. AddRef then
    // gives 3, Release 2, and releasing the level leaves 1.
    ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
    EXPECT_EQ(texture->AddRef(), 3u);
    EXPECT_EQ(texture->Release(), 2u);
    EXPECT_EQ(level->Release(), 1u);

    // Binding holds a reference, so a texture released while bound stays usable.
    device->SetTexture(0, texture);
    // The binding had raised the count to 2, so giving up our own reference leaves the device's.
    // From here on the texture lives through the binding, and GetTexture has to add a reference
    // that is released again below.
    EXPECT_EQ(texture->Release(), 1u);
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    EXPECT_EQ(bound, texture);
    EXPECT_EQ(bound->Release(), 1u);
    device->SetTexture(0, nullptr);  // the last reference goes

    // A resource does not keep its device, and GetDevice adds a reference.
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    IDirect3DDevice9* owner = nullptr;
    ASSERT_EQ(buffer->GetDevice(&owner), D3D_OK);
    EXPECT_EQ(owner, device);
    // GetDevice raised the device's count to 2 and this takes it back to 1. Had the buffer held a
    // reference of its own, 2 would be left here and the device could not reach 0 further down.
    EXPECT_EQ(owner->Release(), 1u);

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    EXPECT_EQ(back->Release(), 1u);  // the device keeps its own

    EXPECT_EQ(device->Release(), 0u);
    // A resource may outlive its device. It must then report failure instead of handing out a
    // pointer to a device that is gone, and it still has to be released by its owner.
    EXPECT_EQ(buffer->GetDevice(&owner), D3DERR_INVALIDCALL);  // outlived its device
    EXPECT_EQ(buffer->Release(), 0u);
}

// --- A running device ------------------------------------------------------------------------

using Device = DeviceTest;

TEST_F(Device, LostAndNotResetStatesComeFromTheInjectedResult) {
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(d3d9testing::presentCount(m_device), 1u);

    d3d9testing::setDeviceState(m_device, D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3DPRESENT_PARAMETERS params = windowedParams(32, 32);
    // Reset is accepted once the state has moved from "lost" to "not reset". A caller therefore
    // polls TestCooperativeLevel and waits for that change before trying.
    EXPECT_EQ(m_device->Reset(&params), D3DERR_DEVICELOST);  // too early

    d3d9testing::setDeviceState(m_device, D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Present says D3DERR_DEVICELOST in both states, so it cannot tell a caller whether a reset is
    // possible yet. TestCooperativeLevel is the call that tells them apart.
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    // Still 1 from the first frame: the two failed calls are not counted as presented.
    EXPECT_EQ(d3d9testing::presentCount(m_device), 1u);

    EXPECT_EQ(m_device->Reset(&params), D3D_OK);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(Device, ResetTakesTheNewFormatAndSizeAndRestoresDefaultStates) {
    // The desktop changes format while the device exists. The new format reaches the back buffer
    // because the test asks the adapter for it and passes it to Reset.
    d3d9testing::setDesktopFormat(D3DFMT_R5G6B5);
    D3DDISPLAYMODE mode{};
    ASSERT_EQ(m_d3d->GetAdapterDisplayMode(0, &mode), D3D_OK);
    EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);

    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    D3DPRESENT_PARAMETERS params = windowedParams(40, 20);
    params.BackBufferFormat = mode.Format;
    ASSERT_EQ(m_device->Reset(&params), D3D_OK);

    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
    EXPECT_EQ(desc.Width, 40u);
    EXPECT_EQ(desc.Height, 20u);
    HDC dc = nullptr;  // the statistics text still has somewhere to go
    ASSERT_EQ(back->GetDC(&dc), D3D_OK);
    EXPECT_TRUE(TextOutA(dc, 0, 0, "ram", 3));
    EXPECT_EQ(back->ReleaseDC(dc), D3D_OK);

    // While the back buffer is held a reset is refused.
    EXPECT_EQ(m_device->Reset(&params), D3DERR_INVALIDCALL);
    back->Release();
    EXPECT_EQ(m_device->Reset(&params), D3D_OK);

    // The variable starts at the opposite of the expected default, and then carries the 0 into the
    // lighting check, which expects 1. Both reads must therefore really write their result.
    DWORD value = 1;
    m_device->GetRenderState(D3DRS_ALPHABLENDENABLE, &value);
    EXPECT_EQ(value, 0u);
    m_device->GetRenderState(D3DRS_LIGHTING, &value);
    EXPECT_EQ(value, 1u);
    // No viewport was set in this test, so the reset itself must have fitted it to the new 40 by
    // 20 back buffer.
    D3DVIEWPORT9 viewport{};
    m_device->GetViewport(&viewport);
    EXPECT_EQ(viewport.Width, 40u);
    EXPECT_EQ(viewport.Height, 20u);
    EXPECT_EQ(d3d9testing::backBuffer(m_device).width, 40);
}

TEST_F(Device, ClearIsLimitedToTheViewport) {
    const D3DVIEWPORT9 viewport{4, 4, 8, 8, 0.0f, 1.0f};
    ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000u, 1.0f, 0), D3D_OK);
    // A rectangle reaching out of the viewport is cut to it.
    const D3DRECT rect{10, 0, 32, 6};
    // The rectangle covers x 10 to 31 and y 0 to 5, the viewport x 4 to 11 and y 4 to 11. What
    // they share is x 10 to 11 and y 4 to 5, so just four pixels turn green.
    ASSERT_EQ(m_device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0), D3D_OK);
    const auto pic = picture();
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            std::uint32_t expected = 0;
            if (x >= 4 && x < 12 && y >= 4 && y < 12) expected = (x >= 10 && y < 6) ? 0x00FF00u : 0xFF0000u;
            // The top byte is masked off because the colour channels alone matter here. Pixels
            // outside the viewport must still be black, which shows that neither clear leaked out.
            ASSERT_EQ(pic.at(x, y) & 0xFFFFFFu, expected) << x << ", " << y;
        }
    }
    // One rectangle is announced but none is given, so the count and the pointer contradict each
    // other.
    EXPECT_EQ(m_device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    // The viewport would end at x = 30 + 8 = 38, past the 32 pixel wide back buffer. It is
    // refused, not cut down as a clear rectangle would be.
    const D3DVIEWPORT9 tooWide{30, 0, 8, 8, 0, 1};
    EXPECT_EQ(m_device->SetViewport(&tooWide), D3DERR_INVALIDCALL);
}

TEST_F(Device, ClearOfAMissingDepthBufferFails) {
    createDevice(16, 16, false);
    // Naming the missing depth buffer makes the whole call fail even though the target could be
    // cleared. Callers must leave D3DCLEAR_ZBUFFER out when there is no depth buffer.
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3D_OK);
}

TEST_F(Device, TextureCreationAndLocking) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(64, 32, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // The chain halves both sides, never going below 1: 64x32, 32x16, 16x8, 8x4, 4x2, 2x1, 1x1.
    // That makes seven levels numbered 0 to 6, so level 2 is 16x8 and level 7 is the first that
    // does not exist.
    EXPECT_EQ(texture->GetLevelCount(), 7u);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(texture->GetLevelDesc(2, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 16u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(texture->GetLevelDesc(7, &desc), D3DERR_INVALIDCALL);

    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    EXPECT_EQ(locked.Pitch, 16 * 8);  // 16 blocks of 8 bytes
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // already locked
    EXPECT_EQ(texture->UnlockRect(0), D3D_OK);
    EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
    // The right edge is exclusive, so 64 would still fit and 65 is one pixel too far.
    const RECT outside{0, 0, 65, 4};
    EXPECT_EQ(texture->LockRect(0, &locked, &outside, 0), D3DERR_INVALIDCALL);
    // DXT1 stores blocks of 4 by 4 pixels and a lock has to start on a block's edge. The left edge
    // at 2 falls inside a block.
    const RECT unaligned{2, 0, 8, 4};
    EXPECT_EQ(texture->LockRect(0, &locked, &unaligned, 0), D3DERR_INVALIDCALL);
    texture->Release();

    struct Bad {
        UINT w, h, levels;
        DWORD usage;
        D3DFORMAT format;
    };
    // Each row breaks one rule: a width of zero, five levels where 8x8 has four, a format not
    // offered for textures, a DXT1 width that is no multiple of 4, a render target, and a width
    // beyond the device's limit.
    for (const Bad& b : {Bad{0, 8, 1, 0, D3DFMT_A8R8G8B8}, Bad{8, 8, 5, 0, D3DFMT_A8R8G8B8},
                         Bad{8, 8, 1, 0, D3DFMT_R5G6B5}, Bad{6, 8, 1, 0, D3DFMT_DXT1},
                         Bad{8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8}, Bad{8192, 8, 1, 0, D3DFMT_A8R8G8B8}}) {
        IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_EQ(m_device->CreateTexture(b.w, b.h, b.levels, b.usage, b.format, D3DPOOL_MANAGED, &t, nullptr),
                  D3DERR_INVALIDCALL)
            << b.w << "x" << b.h;
        EXPECT_EQ(t, nullptr);
    }
}

// A texture is locked to be filled only where a device allows it: a dynamic texture cannot be
// managed, and in the default pool only a dynamic one locks. D3DX fills a texture of any pool.
TEST_F(Device, TexturesLockOnlyInThePoolsThatAllowIt) {
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(1);
    EXPECT_EQ(m_device->CreateTexture(8, 8, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, nullptr);
    const struct {
        DWORD usage;
        D3DPOOL pool;
        HRESULT lock;
    } cases[] = {{0, D3DPOOL_MANAGED, D3D_OK},
                 {D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, D3D_OK},
                 {0, D3DPOOL_DEFAULT, D3DERR_INVALIDCALL},
                 {0, D3DPOOL_SYSTEMMEM, D3D_OK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "usage " << c.usage << ", pool " << c.pool);
        // Two levels are made so that both routes to a lock are tried, level 1 through the texture
        // and level 0 through its surface. Each route must follow the same rule for the pool.
        ASSERT_EQ(m_device->CreateTexture(8, 8, 2, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture, nullptr), D3D_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(1, &locked, nullptr, 0), c.lock);
        if (c.lock == D3D_OK) {
            EXPECT_EQ(texture->UnlockRect(1), D3D_OK);
        }
        IDirect3DSurface9* level = nullptr;
        ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
        EXPECT_EQ(level->LockRect(&locked, nullptr, 0), c.lock);
        if (c.lock == D3D_OK) {
            EXPECT_EQ(level->UnlockRect(), D3D_OK);
        }
        // D3DX loads into the level whatever the pool.
        const std::uint32_t red = 0xFFFF0000u;
        // The source is a single 32-bit pixel, hence the one by one rectangle and the pitch of 4
        // bytes.
        const RECT one{0, 0, 1, 1};
        // This must also succeed for the default pool texture without the dynamic flag, whose
        // LockRect was refused just above. D3DX therefore cannot depend on the public lock to
        // reach the pixels.
        EXPECT_EQ(D3DXLoadSurfaceFromMemory(level, nullptr, nullptr, &red, D3DFMT_A8R8G8B8, 4, nullptr, &one,
                                            D3DX_FILTER_NONE, 0),
                  D3D_OK);
        level->Release();
        texture->Release();
    }
}

TEST_F(Device, BufferLocksStayInsideTheBuffer) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(96, 0, 0x142, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);  // the whole buffer
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    // Offset and size may reach the end of the buffer exactly: 90 + 6 = 96. One byte more, 90 + 7
    // = 97, is refused.
    EXPECT_EQ(buffer->Lock(90, 6, &data, 0), D3D_OK);
    EXPECT_EQ(buffer->Unlock(), D3D_OK);
    EXPECT_EQ(buffer->Lock(90, 7, &data, 0), D3DERR_INVALIDCALL);
    // A size of 0 does not excuse a bad offset: 97 already lies past the 96 bytes.
    EXPECT_EQ(buffer->Lock(97, 0, &data, 0), D3DERR_INVALIDCALL);
    // The refused locks above left nothing locked, so there is nothing to unlock.
    EXPECT_EQ(buffer->Unlock(), D3DERR_INVALIDCALL);
    D3DVERTEXBUFFER_DESC desc{};
    buffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, 96u);
    EXPECT_EQ(desc.FVF, 0x142u);
    buffer->Release();

    // Buffers of one vertex component carry that component's format.
    for (DWORD fvf : {D3DFVF_XYZ, D3DFVF_NORMAL, D3DFVF_DIFFUSE, D3DFVF_TEX1, 0u}) {
        ASSERT_EQ(m_device->CreateVertexBuffer(48, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK)
            << fvf;
        buffer->Release();
    }
    // A D3DFVF_XYZ vertex is three floats, 12 bytes, so 4 bytes cannot hold even one.
    EXPECT_EQ(m_device->CreateVertexBuffer(4, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &buffer, nullptr), D3DERR_INVALIDCALL);

    IDirect3DIndexBuffer9* indices = nullptr;
    // An index buffer takes index formats only; a colour format is refused.
    EXPECT_EQ(m_device->CreateIndexBuffer(12, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &indices, nullptr),
              D3DERR_INVALIDCALL);
}

TEST_F(Device, DrawsThatWouldReadOutsideTheirDataFail) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(3 * sizeof(TVertex), 0, kTVertexFvf, D3DPOOL_MANAGED, &buffer, nullptr),
              D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // nothing bound
    m_device->SetStreamSource(0, buffer, 0, sizeof(TVertex));
    // The buffer holds three vertices, just enough for one triangle from vertex 0. Starting at 1
    // would need a fourth, and so would a strip of two triangles.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
    // One vertex is well within the buffer, so it is the primitive type itself that is refused.
    EXPECT_EQ(m_device->DrawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL);

    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(m_device->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    std::uint16_t* idx = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, reinterpret_cast<void**>(&idx), 0), D3D_OK);
    idx[0] = 0, idx[1] = 1, idx[2] = 7;  // 7 lies past the vertices given
    indices->Unlock();
    m_device->SetIndices(indices);
    // A bad index is handled differently from a bad range. The declared range, vertices 0 to 2,
    // fits the buffer, so the call succeeds and the triangle that uses index 7 is left out.
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1), D3D_OK);  // skipped, no harm
    // Starting at index 1 needs indices 1 to 3, but the 6-byte buffer holds three 16-bit ones, 0
    // to 2. The next call declares four vertices where the buffer has three. Both fail as a whole.
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 1, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 1), D3DERR_INVALIDCALL);

    // Vertex ranges beyond what the device takes are refused before anything is read.
    const std::uint16_t memoryIndices[3] = {0, 1, 2};
    const TVertex tri[3] = {};
    // The array has three vertices while the call claims 0xFFFFFFFF. The count must be judged
    // before use, since the device cannot know how long memory given by pointer really is.
    EXPECT_EQ(m_device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 0xFFFFFFFFu, 1, memoryIndices, D3DFMT_INDEX16,
                                               tri, sizeof(TVertex)),
              D3DERR_INVALIDCALL);

    // Drawing from memory leaves stream 0 unbound.
    EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TVertex)), D3D_OK);
    IDirect3DVertexBuffer9* stream = reinterpret_cast<IDirect3DVertexBuffer9*>(1);
    UINT offset = 1, stride = 1;
    m_device->GetStreamSource(0, &stream, &offset, &stride);
    EXPECT_EQ(stream, nullptr);
    // Reaching 0 proves that drawing from memory also dropped the reference held by the stream
    // binding, not merely the pointer that GetStreamSource reports.
    EXPECT_EQ(buffer->Release(), 0u);
    m_device->SetIndices(nullptr);
    indices->Release();
}

TEST_F(Device, ResourcesMayBeMadeAndReleasedOnOtherThreadsWhileDrawing) {
    // Image materials are made and dropped on worker threads; the main thread draws and holds
    // the textures it has bound.
    std::atomic<bool> stop{false};
    // Whoever holds a pointer taken from here owns one reference to the texture. Every transfer
    // goes through exchange, so no two threads can take the same pointer and each texture is
    // released once by its taker.
    std::atomic<IDirect3DTexture9*> handOver{nullptr};
    std::vector<std::thread> workers;
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < 200 && !stop; ++i) {
                IDirect3DTexture9* texture =
                    makeTexture(16, 16, [&](UINT x, UINT y) { return 0xFF000000u | (x + y + w) * 0x010101u; });
                if (w == 0) {
                    // A texture the main thread has not fetched yet is replaced and released here,
                    // so unclaimed ones do not pile up.
                    if (IDirect3DTexture9* old = handOver.exchange(texture)) old->Release();
                } else {
                    texture->Release();
                }
            }
        });
    }
    // The stage passes its first argument through, which is the texture by default. The pixels
    // read at the end then show the texture's own values without the vertex colour mixed in.
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    while (!handOver.load()) std::this_thread::yield();  // every run binds at least one
    int bound = 0;
    for (int frame = 0; frame < 200; ++frame) {
        // Putting null in takes the texture over together with its reference. When nothing new has
        // arrived, the frame is drawn with the texture bound earlier.
        if (IDirect3DTexture9* texture = handOver.exchange(nullptr)) {
            m_device->SetTexture(0, texture);
            texture->Release();  // the binding keeps it
            ++bound;
        }
        drawRect(0, 0, 16, 16, 0xFFFFFFFFu);
    }
    // The workers are joined before the slot is emptied for the last time. In the other order
    // worker 0 could put in one more texture that nobody would release.
    stop = true;
    for (auto& t : workers) t.join();
    if (IDirect3DTexture9* texture = handOver.exchange(nullptr)) texture->Release();
    // The last frame shows the texture bound last, whole: worker 0's grey ramp x + y.
    EXPECT_GE(bound, 1);
    // Worker 0 writes x + y into each colour channel, so (5, 3) must read 0x080808 and (15, 15)
    // 0x1E1E1E. A texture handed over before it was completely filled would show up here.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 3}, std::pair{15, 15}})
        EXPECT_EQ(pixel(x, y), static_cast<std::uint32_t>(x + y) * 0x010101u) << x << "," << y;
    m_device->SetTexture(0, nullptr);
}

TEST_F(Device, HostileVertexValuesDrawWithoutHarm) {
    // Pre-transformed positions, float colours and texture coordinates, with NaN, infinities
    // and huge values in every place.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                          {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0, 32, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    m_device->SetVertexDeclaration(declaration);
    IDirect3DTexture9* texture = makeTexture(3, 5, [](UINT x, UINT y) { return 0xFF000000u | (x * 80 + y); });
    m_device->SetTexture(0, texture);
    m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float values[] = {nan, inf, -inf, 1e30f, -1e30f, 1e-30f, 0.0f};
    // The layout has to match the declaration above byte for byte: four floats of position at 0,
    // four of colour at 16 and two of texture coordinates at 32, 40 bytes in all.
    struct V {
        float x, y, z, rhw, r, g, b, a, u, v;
    };
    for (DWORD filter : {D3DTEXF_POINT, D3DTEXF_LINEAR}) {
        m_device->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        for (float bad : values) {
            for (int slot = 0; slot < 10; ++slot) {
                V tri[3] = {{1, 1, 0.5f, 1, 1, 0, 0, 1, 0, 0},
                            {30, 2, 0.5f, 0.5f, 0, 1, 0, 1, 2, 0},
                            {3, 29, 0.5f, 2, 0, 0, 1, 1, 0, 3}};
                // The slot number picks one of the ten floats, and slot % 3 spreads the bad values
                // over the three vertices. Slot 4, for example, spoils the red of vertex 1, and
                // slot 9 the v of vertex 0.
                reinterpret_cast<float*>(&tri[slot % 3])[slot] = bad;
                // The draws have to return normally and report success; no pixels are compared.
                // Two filters, seven values and ten slots give 140 cases, each drawn as a triangle
                // and as a line.
                EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V)), D3D_OK);
                EXPECT_EQ(m_device->DrawPrimitiveUP(D3DPT_LINELIST, 1, tri, sizeof(V)), D3D_OK);
            }
        }
    }
    m_device->SetTexture(0, nullptr);
    texture->Release();
    m_device->SetVertexDeclaration(nullptr);
    declaration->Release();
}

TEST_F(Device, SceneBracketsPair) {
    EXPECT_EQ(m_device->EndScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->BeginScene(), D3D_OK);
    // Scenes do not nest. The refused call leaves the open scene as it is, so the one EndScene
    // below still closes it.
    EXPECT_EQ(m_device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->EndScene(), D3D_OK);
}

TEST_F(Device, StatesReadBackAndOutOfRangeStatesFail) {
    EXPECT_EQ(m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1), D3DERR_INVALIDCALL);
    // Stages run from 0 to 7 and samplers from 0 to 15, so 8 and 16 are the first values out of
    // range.
    EXPECT_EQ(m_device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), D3DERR_INVALIDCALL);
    EXPECT_EQ(m_device->SetSamplerState(16, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    D3DMATRIX m{};
    EXPECT_EQ(m_device->SetTransform(D3DTS_WORLDMATRIX(1), &m), D3DERR_INVALIDCALL);

    // The two elements sit at places that are not mirror images of each other, so a matrix stored
    // transposed would lose the 5 at row 4, column 3.
    m._11 = 2;
    m._43 = 5;
    ASSERT_EQ(m_device->SetTransform(D3DTS_PROJECTION, &m), D3D_OK);
    D3DMATRIX back{};
    m_device->GetTransform(D3DTS_PROJECTION, &back);
    EXPECT_EQ(back._11, 2.0f);
    EXPECT_EQ(back._43, 5.0f);

    // The vertex format and a declaration replace each other.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
    m_device->SetVertexDeclaration(declaration);
    DWORD fvf = 1;
    m_device->GetFVF(&fvf);
    // Setting a declaration clears the vertex format to 0, and SetFVF below clears the declaration
    // in turn. At most one of them describes the vertices at a time.
    EXPECT_EQ(fvf, 0u);
    m_device->SetFVF(0x142);
    IDirect3DVertexDeclaration9* current = reinterpret_cast<IDirect3DVertexDeclaration9*>(1);
    m_device->GetVertexDeclaration(&current);
    EXPECT_EQ(current, nullptr);
    // The count reaches 0 because SetFVF also gave up the device's reference to the declaration.
    EXPECT_EQ(declaration->Release(), 0u);

    // Null is accepted, so code that switches shaders off before drawing gets no error.
    EXPECT_EQ(m_device->SetVertexShader(nullptr), D3D_OK);
    EXPECT_EQ(m_device->SetPixelShader(nullptr), D3D_OK);
}

TEST_F(Device, TextOnTheBackBufferThroughADeviceContext) {
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    HDC dc = nullptr;
    ASSERT_EQ(back->GetDC(&dc), D3D_OK);
    HDC second = nullptr;
    // A surface hands out one device context at a time, and while it is out the surface cannot be
    // locked either.
    EXPECT_EQ(back->GetDC(&second), D3DERR_INVALIDCALL);
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(back->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);  // not while drawing text

    // Both setters return the previous value, which exposes the defaults of a new context: black
    // text on an opaque background.
    EXPECT_EQ(SetTextColor(dc, RGB(255, 255, 255)), RGB(0, 0, 0));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    EXPECT_TRUE(TextOutA(dc, 1, 2, "fps:0", 5));
    ASSERT_EQ(back->ReleaseDC(dc), D3D_OK);
    EXPECT_EQ(back->ReleaseDC(dc), D3DERR_INVALIDCALL);

    // White ink on the black background, only inside the five character cells.
    const auto pic = picture();
    int ink = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const std::uint32_t p = pic.at(x, y) & 0xFFFFFFu;
            ASSERT_TRUE(p == 0 || p == 0xFFFFFFu);
            if (p) {
                ++ink;
                // The cells are 6 pixels wide and 8 high. Five of them starting at (1, 2) cover x
                // 1 to 30 and y 2 to 9.
                EXPECT_TRUE(x >= 1 && x < 31 && y >= 2 && y < 10) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(ink, 20);

    // In opaque mode the cells are filled behind the text.
    ASSERT_EQ(back->GetDC(&dc), D3D_OK);
    // A space draws no ink, so what is seen is pure background. The context is a new one, and its
    // mode is opaque again with a white background, despite TRANSPARENT having been set on the one
    // before.
    EXPECT_TRUE(TextOutA(dc, 20, 20, " ", 1));
    ASSERT_EQ(back->ReleaseDC(dc), D3D_OK);
    EXPECT_EQ(pixel(22, 23), 0xFFFFFFu);

    // A context that is gone, or text past the surface's edges, does no harm.
    EXPECT_FALSE(TextOutA(dc, 0, 0, "x", 1));
    EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
    EXPECT_EQ(SetBkMode(dc, OPAQUE), 0);
    ASSERT_EQ(back->GetDC(&dc), D3D_OK);
    // The text starts 3 pixels left of the surface and runs past its right and bottom edges. It is
    // clipped and still counts as success, while a null string with a length of 3 is refused.
    EXPECT_TRUE(TextOutA(dc, -3, 28, "clipped text", 12));
    EXPECT_FALSE(TextOutA(dc, 0, 0, nullptr, 3));
    ASSERT_EQ(back->ReleaseDC(dc), D3D_OK);
    back->Release();
}

// --- A device on a window of the display ------------------------------------------------------

class DeviceOnAWindow : public windowtest::WindowTest {
protected:
    void SetUp() override {
        windowtest::WindowTest::SetUp();
        d3d9testing::resetAdapter();
        m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_d3d, nullptr);
        showAndSettle();
    }
    void TearDown() override {
        // The device goes before the object that made it and before the base class tears down, so
        // a full screen device can still give the window its place back.
        if (m_device) m_device->Release();
        m_d3d->Release();
        windowtest::WindowTest::TearDown();
    }

    D3DPRESENT_PARAMETERS params(bool windowed) const {
        D3DPRESENT_PARAMETERS p = windowedParams(800, 600);
        p.hDeviceWindow = m_window;
        p.Windowed = windowed ? TRUE : FALSE;
        return p;
    }
    POINT client() const {
        RECT r{};
        GetClientRect(m_window, &r);
        // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
        return {r.right, r.bottom};
    }

    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

// Full screen covers the whole display at its own size; a windowed reset, or the device's end,
// gives the window back its place.
TEST_F(DeviceOnAWindow, FullScreenCoversTheDisplayUntilAWindowedResetOrTheDeviceGoes) {
    const POINT screen{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Measured before any device exists, as this is the size that must come back later.
    const POINT own = client();
    D3DPRESENT_PARAMETERS p = params(false);
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, 0x24, &p, &m_device), D3D_OK);
    EXPECT_EQ(client().x, screen.x);
    EXPECT_EQ(client().y, screen.y);

    p = params(true);
    ASSERT_EQ(m_device->Reset(&p), D3D_OK);
    EXPECT_EQ(client().x, own.x);
    EXPECT_EQ(client().y, own.y);

    d3d9testing::refuseFullScreen(true);
    p = params(false);
    EXPECT_EQ(m_device->Reset(&p), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(client().x, own.x);  // a refused reset leaves the window as it was
    d3d9testing::refuseFullScreen(false);
    // The refused Reset did not spoil the device: once full screen is allowed again, the same
    // parameters work without a windowed reset in between.
    ASSERT_EQ(m_device->Reset(&p), D3D_OK);
    EXPECT_EQ(client().x, screen.x);

    m_device->Release();
    // Without this TearDown would release the device a second time.
    m_device = nullptr;
    EXPECT_EQ(client().x, own.x);
    EXPECT_EQ(client().y, own.y);
}

// With the copy swap effect the back buffer can be shown over a rectangle of the client area,
// black around it; a frame that repeats the last one is shown again when the rectangle moved.
TEST_F(DeviceOnAWindow, PresentShowsTheBackBufferOverAGivenRectangle) {
    D3DPRESENT_PARAMETERS p = params(true);
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, 0x24, &p, &m_device), D3D_OK);
    SDL_Window* sdl = SDL_GetWindowFromID(win32::window::sdlWindowId(m_window));
    ASSERT_NE(sdl, nullptr);
    // Reads what the window shows, not the back buffer. The surface is fetched anew for each
    // pixel, since SDL makes an earlier one invalid when the window is resized. SDL_GetRGB takes
    // care of the channel order, so the result is 0xRRGGBB; the offset counts on 4 bytes per
    // pixel.
    auto pixel = [&](int x, int y) {
        SDL_Surface* surface = SDL_GetWindowSurface(sdl);
        Uint8 r, g, b;
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        SDL_GetRGB(*reinterpret_cast<const Uint32*>(row + x * 4), surface->format, &r, &g, &b);
        return (r << 16) | (g << 8) | b;
    };
    // Every frame is the same plain red, so two calls in a row differ in nothing but the target
    // rectangle. That makes the second frame below a repeat that must be shown nevertheless.
    auto frame = [&](const RECT* area) {
        m_device->BeginScene();
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000u, 1.0f, 0);
        m_device->EndScene();
        return m_device->Present(nullptr, area, nullptr, nullptr);
    };
    // The two areas meet at (160, 120) without overlapping. The probe at (10, 10) lies in the
    // first and (200, 200) in the second, so the probes swap colours when the area moves.
    const RECT left{0, 0, 160, 120}, right{160, 120, 320, 240};
    ASSERT_EQ(frame(&left), D3D_OK);
    EXPECT_EQ(pixel(10, 10), 0xFF0000);
    EXPECT_EQ(pixel(200, 200), 0);
    ASSERT_EQ(frame(&right), D3D_OK);
    EXPECT_EQ(pixel(10, 10), 0);
    EXPECT_EQ(pixel(200, 200), 0xFF0000);

    // Left and right are both 10, which leaves no width to show anything in.
    const RECT empty{10, 10, 10, 20};
    EXPECT_EQ(frame(&empty), D3DERR_INVALIDCALL);
    p = params(true);
    // A target rectangle needs the copy swap effect. With discard even the area that worked before
    // is refused, and presenting to the whole client area still works.
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    ASSERT_EQ(m_device->Reset(&p), D3D_OK);
    EXPECT_EQ(frame(&left), D3DERR_INVALIDCALL);
    EXPECT_EQ(frame(nullptr), D3D_OK);
}

}  // namespace
}  // namespace d3d9test
