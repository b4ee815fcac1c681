// The DDS texture files D3DX reads: a 128-byte header ("DDS ", then the 124-byte surface
// description with its pixel format) followed by the mip chain, largest level first. Only
// DXT1 data is read; other pixel formats, cube maps and volumes are refused.
#pragma once

#include "Direct3D9/D3DX9.h"

#include <cstdint>

namespace d3d9 {

struct DdsFile {
    UINT width = 0;
    UINT height = 0;
    UINT levels = 0;  // 1 or more, each half the size of the one before (at least 1 x 1)
    const std::uint8_t* blocks = nullptr;  // level 0's 4x4 blocks, 8 bytes each; the others follow
};

constexpr std::size_t kDdsHeaderSize = 128;

// Whether the data starts with the DDS signature.
bool isDdsData(const void* data, UINT size);
// Reads the header and checks that the data holds every level it announces; false (with a log
// line) for a damaged file or a format other than DXT1.
bool readDds(const void* data, UINT size, DdsFile* out);
// Bytes of one DXT1 level: 8 per 4x4 block, partial blocks counted whole.
std::size_t dxt1LevelBytes(UINT width, UINT height);

}  // namespace d3d9

// Makes a DXT1 texture of the file's size and levels (or fewer levels when asked) and copies the
// file's blocks into it. Called by D3DXCreateTextureFromFileInMemoryEx for DDS data.
HRESULT createTextureFromDds(IDirect3DDevice9* device, const void* data, UINT size, UINT width, UINT height,
                             UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DXIMAGE_INFO* info,
                             IDirect3DTexture9** texture);
