// The D3DX 9 subset the engine uses: textures from PNG files in memory, empty textures, and
// surface loads from pixels in memory. Written from the documented interface. Any thread.
#pragma once

#include "Direct3D9/D3D9.h"

#define D3DX_DEFAULT static_cast<UINT>(-1)
#define D3DX_DEFAULT_NONPOW2 static_cast<UINT>(-2)
#define D3DX_FROM_FILE static_cast<UINT>(-3)
#define D3DFMT_FROM_FILE static_cast<D3DFORMAT>(static_cast<DWORD>(-3))

#define D3DX_FILTER_NONE 1u
#define D3DX_FILTER_POINT 2u
#define D3DX_FILTER_LINEAR 3u
#define D3DX_FILTER_TRIANGLE 4u
#define D3DX_FILTER_BOX 5u

#define D3DXERR_INVALIDDATA MAKE_D3DHRESULT(2905)  // 0x88760B59

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
};

struct D3DXIMAGE_INFO {
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

// A texture from a PNG file in memory. Width and height D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2,
// D3DX_FROM_FILE or 0 take the file's size (other sizes resample to the nearest pixel); format
// D3DFMT_UNKNOWN or D3DFMT_FROM_FILE gives A8R8G8B8 for images with transparency and X8R8G8B8
// for others; MipLevels 0 or D3DX_DEFAULT makes a full chain, each level a 2x2 box average of
// the one above. A non-zero ColorKey makes pixels of that exact colour transparent black.
// Data that is not a PNG image gives D3DXERR_INVALIDDATA.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize, UINT Width,
                                            UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                            DWORD Filter, DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture);

// The same with every choice left to the file: full chain, managed pool.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                          IDirect3DTexture9** ppTexture);

// An empty texture; formats the device cannot hold are replaced by the nearest it can
// (24-bit and 16-bit colour by X8R8G8B8, others with alpha by A8R8G8B8).
HRESULT D3DXCreateTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture);

// Copies pixels (A8R8G8B8, X8R8G8B8 or R8G8B8 rows `SrcPitch` bytes apart) into a 32-bit
// surface; a source rectangle of another size than the destination is resampled to the
// nearest pixel. Palettes are not used.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY* pDestPalette,
                                  const RECT* pDestRect, LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcPitch,
                                  const PALETTEENTRY* pSrcPalette, const RECT* pSrcRect, DWORD Filter,
                                  D3DCOLOR ColorKey);
