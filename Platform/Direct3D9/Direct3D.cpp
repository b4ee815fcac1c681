// The Direct3D object: the adapter's modes, format checks, capabilities and device creation.
#include "Direct3D9/Adapter.h"
#include "Direct3D9/Device.h"
#include "Direct3D9/Log.h"

namespace d3d9 {

namespace {

// Describes a single adapter with a single device type, D3DDEVTYPE_HAL. In the queries a wrong
// adapter or a missing required pointer is an invalid call, while a well-formed request that
// cannot be met is reported as not available, so applications can tell the two apart.
class Direct3D final : public RefCounted<IDirect3D9> {
public:
    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override {
        if (Adapter != D3DADAPTER_DEFAULT || !pMode) return D3DERR_INVALIDCALL;
        *pMode = desktopMode();
        return D3D_OK;
    }

    // Usage is examined before the resource type: depth-stencil first, then render target, and
    // only then plain resources.
    HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                              D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override {
        if (Adapter != D3DADAPTER_DEFAULT || !isDisplayFormat(AdapterFormat)) return D3DERR_INVALIDCALL;
        if (DeviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        if (Usage & D3DUSAGE_DEPTHSTENCIL) {
            return (RType == D3DRTYPE_SURFACE && isDepthFormat(CheckFormat)) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        // Render targets are offered as surfaces only, so asking for a render-target texture is
        // answered as not available.
        if (Usage & D3DUSAGE_RENDERTARGET) {
            return (RType == D3DRTYPE_SURFACE && isBackBufferFormat(CheckFormat)) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        // D3DUSAGE_DYNAMIC is the one flag accepted from here on; any other bit makes the
        // combination unavailable.
        if ((Usage & ~D3DUSAGE_DYNAMIC) != 0) return D3DERR_NOTAVAILABLE;
        if (RType == D3DRTYPE_TEXTURE || RType == D3DRTYPE_SURFACE) {
            return isTextureFormat(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        if (RType == D3DRTYPE_VERTEXBUFFER) return CheckFormat == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (RType == D3DRTYPE_INDEXBUFFER) {
            return (CheckFormat == D3DFMT_INDEX16 || CheckFormat == D3DFMT_INDEX32) ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        return D3DERR_NOTAVAILABLE;
    }

    // No multisampling: only D3DMULTISAMPLE_NONE, with one quality level.
    HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL,
                                       D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) override {
        if (Adapter != D3DADAPTER_DEFAULT) return D3DERR_INVALIDCALL;
        if (DeviceType != D3DDEVTYPE_HAL || MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
        if (!isBackBufferFormat(SurfaceFormat) && !isDepthFormat(SurfaceFormat)) return D3DERR_NOTAVAILABLE;
        // The pointer is optional, and it is written only when the answer is success.
        if (pQualityLevels) *pQualityLevels = 1;
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override {
        if (Adapter != D3DADAPTER_DEFAULT || !pCaps) return D3DERR_INVALIDCALL;
        if (DeviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        *pCaps = deviceCaps();
        return D3D_OK;
    }

    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override {
        // The output pointer is checked first and then cleared, so every later failure leaves the
        // caller with null rather than a stale value.
        if (!ppReturnedDeviceInterface) return D3DERR_INVALIDCALL;
        *ppReturnedDeviceInterface = nullptr;
        if (Adapter != D3DADAPTER_DEFAULT || !pPresentationParameters) return D3DERR_INVALIDCALL;
        if (DeviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;

        const DWORD processing =
            BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                             D3DCREATE_MIXED_VERTEXPROCESSING);
        // Comparing the masked bits with each single flag demands exactly one of them: naming
        // none, or two together, is an invalid call. This comes before the availability test below
        // so that malformed flags get the error for a bad call.
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
            processing != D3DCREATE_MIXED_VERTEXPROCESSING)
            return D3DERR_INVALIDCALL;
        // Vertices are processed in software; the device does not claim hardware transform and
        // lighting, so asking for it (or for a pure device) is answered as unavailable.
        if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING || (BehaviorFlags & D3DCREATE_PUREDEVICE))
            return D3DERR_NOTAVAILABLE;

        // Works on a copy, so the caller's parameters are updated only once checkPresentation has
        // accepted them.
        D3DPRESENT_PARAMETERS params = *pPresentationParameters;
        const HRESULT hr = Device::checkPresentation(params, hFocusWindow);
        if (FAILED(hr)) return hr;
        *pPresentationParameters = params;
        auto* device = new Device(this, hFocusWindow, params);
        // The window mode is applied before the caller receives the device.
        device->applyWindowMode();
        *ppReturnedDeviceInterface = device;
        return D3D_OK;
    }
};

}  // namespace

}  // namespace d3d9

// Answers a version mismatch with null and a log line, so callers must test the result. The object
// is reference counted and is given up through Release, as with other COM interfaces.
IDirect3D9* Direct3DCreate9(UINT SDKVersion) {
    if (SDKVersion != D3D_SDK_VERSION) {
        d3d9::logLine("Direct3DCreate9: SDK version %u is not %u", SDKVersion, D3D_SDK_VERSION);
        return nullptr;
    }
    return new d3d9::Direct3D;
}
