#include "Direct3D9/DdsFile.h"

#include "Direct3D9/Adapter.h"
#include "Direct3D9/Log.h"

#include <algorithm>
#include <cstring>

namespace d3d9 {

namespace {

constexpr UINT kDescriptionSize = 124;
constexpr UINT kPixelFormatSize = 32;
constexpr std::uint32_t kFlagMipMapCount = 0x20000;  // the mip count field is valid
constexpr std::uint32_t kPixelFourCc = 0x4;  // the pixel format is named by its four-character code
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;

std::uint32_t word(const std::uint8_t* bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

UINT fullChain(UINT width, UINT height) {
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size /= 2) ++levels;
    return levels;
}

}  // namespace

bool isDdsData(const void* data, UINT size) { return data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

std::size_t dxt1LevelBytes(UINT width, UINT height) {
    return std::size_t{std::max(1u, (width + 3) / 4)} * std::max(1u, (height + 3) / 4) * 8;
}

bool readDds(const void* data, UINT size, DdsFile* out) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (!isDdsData(data, size) || size < kDdsHeaderSize || word(bytes, 4) != kDescriptionSize ||
        word(bytes, 76) != kPixelFormatSize) {
        logLine("D3DX: DDS texture data has no valid header");
        return false;
    }
    const std::uint32_t flags = word(bytes, 8);
    const UINT height = word(bytes, 12);
    const UINT width = word(bytes, 16);
    const std::uint32_t pixelFlags = word(bytes, 80);
    const std::uint32_t fourCc = word(bytes, 84);
    const std::uint32_t caps2 = word(bytes, 112);
    if ((pixelFlags & kPixelFourCc) == 0 || fourCc != static_cast<std::uint32_t>(D3DFMT_DXT1)) {
        char name[5] = {};
        if (pixelFlags & kPixelFourCc) std::memcpy(name, bytes + 84, 4);
        logLine("D3DX: DDS texture of format '%s' (flags 0x%x) is not read: only DXT1 is", name,
                static_cast<unsigned>(pixelFlags));
        return false;
    }
    if (caps2 & (kCaps2CubeMap | kCaps2Volume)) {
        logLine("D3DX: DDS cube maps and volume textures are not read");
        return false;
    }
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) {
        logLine("D3DX: DDS texture of %ux%u is not a texture size", width, height);
        return false;
    }
    UINT levels = (flags & kFlagMipMapCount) ? word(bytes, 28) : 1;
    if (levels == 0) levels = 1;
    if (levels > fullChain(width, height)) {
        logLine("D3DX: DDS texture of %ux%u announces %u levels", width, height, levels);
        return false;
    }
    std::size_t needed = 0;
    for (UINT i = 0; i < levels; ++i) needed += dxt1LevelBytes(std::max(1u, width >> i), std::max(1u, height >> i));
    if (size - kDdsHeaderSize < needed) {
        logLine("D3DX: DDS texture holds %zu of the %zu bytes of its levels", size - kDdsHeaderSize, needed);
        return false;
    }
    *out = DdsFile{width, height, levels, bytes + kDdsHeaderSize};
    return true;
}

}  // namespace d3d9

HRESULT createTextureFromDds(IDirect3DDevice9* device, const void* data, UINT size, UINT width, UINT height,
                             UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DXIMAGE_INFO* info,
                             IDirect3DTexture9** texture) {
    using namespace d3d9;
    DdsFile file;
    if (!readDds(data, size, &file)) return D3DXERR_INVALIDDATA;
    if (info)
        *info = D3DXIMAGE_INFO{file.width, file.height, 1, file.levels, D3DFMT_DXT1, D3DRTYPE_TEXTURE, D3DXIFF_DDS};
    const auto fileSize = [](UINT asked, UINT own) {
        return asked == 0 || asked == D3DX_DEFAULT || asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE ? own
                                                                                                               : asked;
    };
    // The blocks are copied as they are: no resampling, no other format.
    if (fileSize(width, file.width) != file.width || fileSize(height, file.height) != file.height) {
        logLine("D3DX: a DDS texture is made at its own size only");
        return D3DERR_NOTAVAILABLE;
    }
    if (format != D3DFMT_UNKNOWN && format != D3DFMT_FROM_FILE && format != D3DFMT_DXT1) {
        logLine("D3DX: a DDS texture is made in DXT1 only, not format %u", static_cast<unsigned>(format));
        return D3DERR_NOTAVAILABLE;
    }
    UINT levels = file.levels;
    if (mipLevels != 0 && mipLevels != D3DX_DEFAULT && mipLevels != D3DX_FROM_FILE)
        levels = std::min(levels, mipLevels);

    IDirect3DTexture9* made = nullptr;
    HRESULT hr = device->CreateTexture(file.width, file.height, levels, usage, D3DFMT_DXT1, pool, &made, nullptr);
    if (FAILED(hr)) return hr;
    const std::uint8_t* blocks = file.blocks;
    for (UINT i = 0; i < levels; ++i) {
        const UINT levelWidth = std::max(1u, file.width >> i);
        const UINT levelHeight = std::max(1u, file.height >> i);
        const std::size_t rowBytes = dxt1LevelBytes(levelWidth, 4);
        const UINT rows = std::max(1u, (levelHeight + 3) / 4);
        D3DLOCKED_RECT locked{};
        hr = made->LockRect(i, &locked, nullptr, 0);
        if (FAILED(hr)) {
            made->Release();
            return hr;
        }
        for (UINT row = 0; row < rows; ++row)
            std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(row) * locked.Pitch,
                        blocks + row * rowBytes, rowBytes);
        made->UnlockRect(i);
        blocks += rowBytes * rows;
    }
    *texture = made;
    return D3D_OK;
}
