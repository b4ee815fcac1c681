// Feeds arbitrary bytes, as a DDS file, to D3DX's texture reader on a headless device: every
// pixel format, level count and size its header can state. Each input must become a texture
// (every level decoded) or be refused with an error result, never crash, read past the data or
// allocate without limit.
#include "Direct3D9/D3D9.h"
#include "Direct3D9/D3DX9.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

IDirect3DDevice9* makeDevice() {
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return nullptr;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 8;
    params.BackBufferHeight = 8;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.BackBufferCount = 1;
    params.SwapEffect = D3DSWAPEFFECT_COPY;
    // No window system knows this window: what the device shows stays in memory.
    params.hDeviceWindow = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
    params.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, params.hDeviceWindow, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                      &params, &device);
    return device;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static IDirect3DDevice9* const device = makeDevice();
    if (!device) return 0;
    // Inputs without the signature get it, so that every input reaches the DDS reader.
    std::vector<std::uint8_t> file;
    if (size < 4 || std::memcmp(data, "DDS ", 4) != 0) file.assign({'D', 'D', 'S', ' '});
    file.insert(file.end(), data, data + size);
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    if (SUCCEEDED(D3DXCreateTextureFromFileInMemoryEx(device, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &texture)))
        texture->Release();
    return 0;
}
