// The D3DX 9 subset the engine uses: textures from PNG and DDS files in memory, empty textures, and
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

// A texture from a PNG or DDS file in memory. Width and height D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2,
// D3DX_FROM_FILE or 0 take the file's size (other sizes resample to the nearest pixel); format
// D3DFMT_UNKNOWN or D3DFMT_FROM_FILE gives A8R8G8B8 for images with transparency and X8R8G8B8
// for others; MipLevels 0 or D3DX_DEFAULT makes a full chain, each level a 2x2 box average of
// the one above. A non-zero ColorKey makes pixels of that exact colour transparent black.
// A DDS file (DdsFile.h) gives a texture of its own size with the file's levels: DXT1 blocks stay
// a DXT1 texture, other formats are decoded into A8R8G8B8, or X8R8G8B8 when they have no alpha
// (palette formats have it: their entries' fourth byte).
// Data that is neither gives D3DXERR_INVALIDDATA.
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

// ---------------------------------------------------------------------------------------------
// Effects. The layer has no shader compiler and the device no shaders: D3DXCreateEffectFromFileA
// gives the one effect the 3D back end draws with (the file named "Effect_1.fxo" is recognised by
// name and not read), knowing its techniques and parameters by name. Each pass sets the nearest
// fixed-function states from the parameters (transforms, light 0, material colours with the
// opacity as alpha, texture stages, the UV transform, alpha blending). One thread at a time.

typedef const char* D3DXHANDLE;

struct D3DXVECTOR4 {
    float x, y, z, w;
};
struct D3DXMATRIX : D3DMATRIX {};
struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};
struct ID3DXInclude;

struct ID3DXBuffer : IUnknown {
    virtual LPVOID GetBufferPointer() = 0;
};

struct ID3DXEffectPool : IUnknown {};

struct ID3DXEffect : IUnknown {
    // Null for a name the effect does not have. Parameters have no parents here.
    virtual D3DXHANDLE GetTechniqueByName(LPCSTR name) = 0;
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) = 0;
    virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
    // Every technique has one pass; BeginPass and CommitChanges set the device's states.
    virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
    virtual HRESULT BeginPass(UINT pass) = 0;
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;
    // Values by parameter handle (or name); an unknown one fails with D3DERR_INVALIDCALL.
    virtual HRESULT SetBool(D3DXHANDLE parameter, BOOL value) = 0;
    virtual HRESULT SetFloat(D3DXHANDLE parameter, FLOAT value) = 0;
    virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* value) = 0;
    virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* value) = 0;
    virtual HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT GetBool(D3DXHANDLE parameter, BOOL* value) = 0;
    virtual HRESULT GetFloat(D3DXHANDLE parameter, FLOAT* value) = 0;
    virtual HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* value) = 0;
    virtual HRESULT GetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9** texture) = 0;
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
};

HRESULT D3DXCreateEffectPool(ID3DXEffectPool** pool);
// Fails with D3DXERR_INVALIDDATA and a text in `errors` for any other file name than the one effect.
HRESULT D3DXCreateEffectFromFileA(IDirect3DDevice9* device, LPCSTR file, const D3DXMACRO* defines,
                                  ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                                  ID3DXBuffer** errors);
