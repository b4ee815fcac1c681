/*
 * Turns PNG or DDS data in memory into textures, makes empty textures, and copies pixel rectangles
 * from memory into surfaces, all behind D3DX function names. PNG and raw pixels pass through
 * Image, a tightly packed 32-bit buffer that is scaled, colour-keyed, halved for the lower mip
 * levels and then stored into a locked level or surface. DDS data takes its own path, with the
 * file's own levels copied as blocks or decoded straight into the locked memory. Textures and
 * surfaces are cast to the d3d9 classes for lockForUpload, so the device must be this
 * implementation's own. No state is kept between calls.
 */
#include "Direct3D9/D3DX9.h"

#include "Direct3D9/Adapter.h"
#include "Direct3D9/DdsFile.h"
#include "Direct3D9/DxtBlocks.h"
#include "Direct3D9/Log.h"
#include "Direct3D9/Resources.h"

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace d3d9 {

namespace {

// A8R8G8B8 pixels, rows top-down.
struct Image {
    // The three fields change together: pixels holds exactly width * height words with no padding
    // between rows, and the functions below index it on that basis without checking.
    UINT width = 0;
    UINT height = 0;
    std::vector<std::uint32_t> pixels;
};

// The values that ask for the file's own size. D3DX_DEFAULT is among them, so a size is not
// rounded up to a power of two: a 100x60 image gives a 100x60 texture.
bool isFileSize(UINT size) {
    return size == 0 || size == D3DX_DEFAULT || size == D3DX_DEFAULT_NONPOW2 || size == D3DX_FROM_FILE;
}

// Decodes a PNG file; false (with a log line) for anything else or a damaged file.
bool decodePng(const void* data, UINT size, Image* out, bool* transparent) {
    // The length is tested first because png_sig_cmp reads all eight signature bytes.
    if (size < 8 || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) {
        logLine("D3DX: texture data is not a PNG image");
        return false;
    }
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call, or it refuses to read.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) {
        logLine("D3DX: PNG image cannot be read: %s", image.message);
        return false;
    }
    // Tested before the pixel buffer is allocated, so the dimensions in a header cannot ask for
    // more than the largest texture. The header has been read by now, so libpng's state must be
    // freed on this way out.
    if (image.width == 0 || image.height == 0 || image.width > kMaxTextureSize || image.height > kMaxTextureSize) {
        logLine("D3DX: PNG image of %ux%u is larger than the largest texture", image.width, image.height);
        png_image_free(&image);
        return false;
    }
    *transparent = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // This overwrites the format found in the file, so the alpha flag has to be taken before it.
    // libpng then converts whatever the file holds, palettes and greys included, to four bytes a
    // pixel.
    image.format = PNG_FORMAT_BGRA;  // A8R8G8B8 in memory
    out->width = image.width;
    out->height = image.height;
    out->pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    // A row stride of 0 means rows packed without padding, as Image expects. No background colour
    // is needed because the output keeps its alpha.
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
        logLine("D3DX: PNG image is damaged: %s", image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

// Nearest-pixel resampling (a copy when the sizes agree).
Image resample(const Image& source, UINT width, UINT height) {
    if (source.width == width && source.height == height) return source;
    Image out;
    out.width = width;
    out.height = height;
    out.pixels.resize(static_cast<std::size_t>(width) * height);
    for (UINT y = 0; y < height; ++y) {
        // Samples at the centre of each target pixel, in whole numbers. From 4 rows to 2, y = 0
        // gives 1 * 4 / 4 = 1 and y = 1 gives 3 * 4 / 4 = 3; from 2 rows to 4 the picks are 0, 0,
        // 1, 1. As 2y + 1 is less than 2 * height, the result stays below source.height. The
        // 64-bit product cannot overflow.
        const UINT sy = static_cast<UINT>((static_cast<std::uint64_t>(y) * 2 + 1) * source.height / (2ull * height));
        for (UINT x = 0; x < width; ++x) {
            const UINT sx = static_cast<UINT>((static_cast<std::uint64_t>(x) * 2 + 1) * source.width / (2ull * width));
            out.pixels[static_cast<std::size_t>(y) * width + x] =
                source.pixels[static_cast<std::size_t>(sy) * source.width + sx];
        }
    }
    return out;
}

// The next mip level: each pixel the average of (up to) 2x2 pixels above it.
Image halve(const Image& source) {
    Image out;
    // Sizes round down but stop at 1, so an 8x2 image goes to 4x1, 2x1 and 1x1.
    out.width = std::max(1u, source.width / 2);
    out.height = std::max(1u, source.height / 2);
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (UINT y = 0; y < out.height; ++y) {
        // The clamp matters when a side is 1: both indices become 0 and the single row is counted
        // twice. With an odd side above 1 the last row or column is left out: a height of 5 gives
        // 2 rows, made from rows 0 to 3.
        const UINT y0 = std::min(2 * y, source.height - 1), y1 = std::min(2 * y + 1, source.height - 1);
        for (UINT x = 0; x < out.width; ++x) {
            const UINT x0 = std::min(2 * x, source.width - 1), x1 = std::min(2 * x + 1, source.width - 1);
            const std::uint32_t p[4] = {source.pixels[static_cast<std::size_t>(y0) * source.width + x0],
                                        source.pixels[static_cast<std::size_t>(y0) * source.width + x1],
                                        source.pixels[static_cast<std::size_t>(y1) * source.width + x0],
                                        source.pixels[static_cast<std::size_t>(y1) * source.width + x1]};
            std::uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Starting at 2 rounds to nearest instead of down: 1, 1, 2, 2 sums to 8 and gives
                // 2. Four times 255 gives 1022 / 4 = 255, so a channel cannot spill into the next.
                // Alpha is averaged like the colours, which are not weighted by it.
                std::uint32_t sum = 2;
                for (std::uint32_t c : p) sum += (c >> shift) & 0xFF;
                result |= (sum / 4) << shift;
            }
            out.pixels[static_cast<std::size_t>(y) * out.width + x] = result;
        }
    }
    return out;
}

// A key matches on all 32 bits, alpha included, so 0xFFFF00FF replaces opaque magenta but not a
// half-transparent one. Matches become transparent black; a key of 0 means no key.
void applyColourKey(Image& image, D3DCOLOR key) {
    if (key == 0) return;
    std::replace(image.pixels.begin(), image.pixels.end(), key, 0u);
}

// Writes an image into a locked 32-bit area.
void store(const Image& image, const D3DLOCKED_RECT& locked, bool opaque) {
    // Target rows are Pitch bytes apart, which may be more than the image's width, so each row is
    // placed separately. The locked area must be at least as large as the image; nothing here
    // checks it.
    for (UINT y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                     static_cast<std::size_t>(y) * locked.Pitch);
        const std::uint32_t* src = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        for (UINT x = 0; x < image.width; ++x) row[x] = opaque ? (src[x] | 0xFF000000u) : src[x];
    }
}

// A texture from a DDS file, at the file's size, with the file's levels (or fewer when asked).
// DXT1 blocks that fill whole blocks stay a DXT1 texture, as the device holds them; every other
// format is decoded into the 32-bit format the device holds, with alpha when the file's texels
// carry it (a palette's entries do) or a colour key is given. The texels are what a device
// sampling the file's own format would return in 8 bits a channel: DXT2 and DXT4 colours stay
// multiplied by their alpha, floating-point channels are clamped to 0..1, a channel the format
// lacks reads 1.
HRESULT createFromDds(IDirect3DDevice9* device, const void* data, UINT size, UINT width, UINT height, UINT mipLevels,
                      DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DCOLOR colourKey, D3DXIMAGE_INFO* info,
                      IDirect3DTexture9** texture) {
    DdsFile file;
    if (!readDds(data, size, &file)) return D3DXERR_INVALIDDATA;
    // Filled in before the size and format are checked, so a caller refused below still learns
    // what the file holds.
    if (info)
        *info = D3DXIMAGE_INFO{file.width, file.height, 1, file.levels, file.format, D3DRTYPE_TEXTURE, D3DXIFF_DDS};
    // Not resampled.
    if ((!isFileSize(width) && width != file.width) || (!isFileSize(height) && height != file.height)) {
        logLine("D3DX: a DDS texture is made at its own size only");
        return D3DERR_NOTAVAILABLE;
    }
    // Blocks can be kept when both sides are multiples of 4: 8x8 qualifies, 6x6 is decoded. A
    // colour key compares single pixels, so it also forces decoding.
    const bool keepBlocks = file.format == D3DFMT_DXT1 && file.width % 4 == 0 && file.height % 4 == 0 && colourKey == 0;
    D3DFORMAT made = format;
    // With no format asked for, the file decides. An explicit DXT1 is accepted just when the
    // blocks can be kept, since nothing here compresses pixels; the two 32-bit formats are
    // accepted for every file, and a DXT1 file is then decoded.
    if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) {
        made = keepBlocks ? D3DFMT_DXT1 : ((ddsHasAlpha(file) || colourKey != 0) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
    } else if (!(format == D3DFMT_DXT1 && keepBlocks) && format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) {
        logLine("D3DX: a DDS texture of format 0x%x is not made in format 0x%x", static_cast<unsigned>(file.format),
                static_cast<unsigned>(format));
        return D3DERR_NOTAVAILABLE;
    }
    // A request can shorten the file's chain but not extend it, as no levels are generated here:
    // of 3 levels in the file, asking for 2 gives 2 and asking for 5 gives 3.
    UINT levels = file.levels;
    if (mipLevels != 0 && mipLevels != D3DX_DEFAULT && mipLevels != D3DX_FROM_FILE)
        levels = std::min(levels, mipLevels);

    IDirect3DTexture9* created = nullptr;
    HRESULT hr = device->CreateTexture(file.width, file.height, levels, usage, made, pool, &created, nullptr);
    if (FAILED(hr)) return hr;
    for (UINT i = 0; i < levels; ++i) {
        D3DLOCKED_RECT locked{};
        hr = static_cast<Texture*>(created)->lockForUpload(i, &locked);
        // The texture has not been handed to the caller yet, so it must be released here or it
        // would leak.
        if (FAILED(hr)) {
            created->Release();
            return hr;
        }
        if (made == D3DFMT_DXT1) {
            // The blocks as they are, row by row.
            const std::size_t rowBytes = dxtLevelBytes(D3DFMT_DXT1, ddsLevelWidth(file, i), 4);
            const std::uint8_t* blocks = ddsLevelData(file, i);
            // Rows of blocks, not of pixels, rounded up: a level 6 high has (6 + 3) / 4 = 2, and
            // one 2 high still has 1. The file's block rows lie rowBytes apart, the texture's
            // Pitch bytes apart.
            const UINT rows = std::max(1u, (ddsLevelHeight(file, i) + 3) / 4);
            for (UINT row = 0; row < rows; ++row)
                std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(row) * locked.Pitch,
                            blocks + row * rowBytes, rowBytes);
        } else {
            // Decoded in place (an X8R8G8B8 level is made opaque as it is unlocked).
            auto* pixels = static_cast<std::uint32_t*>(locked.pBits);
            // In pixels, not bytes, because it steps a pointer to 32-bit words.
            const UINT pitch = static_cast<UINT>(locked.Pitch) / 4;
            decodeDdsLevel(file, i, pixels, pitch);
            // Each level is keyed by itself after decoding, since the lower levels come from the
            // file and are not averaged from the keyed top one.
            if (colourKey != 0) {
                for (UINT y = 0; y < ddsLevelHeight(file, i); ++y) {
                    std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
                    std::replace(row, row + ddsLevelWidth(file, i), static_cast<std::uint32_t>(colourKey), 0u);
                }
            }
        }
        created->UnlockRect(i);
    }
    *texture = created;
    return D3D_OK;
}

}  // namespace

}  // namespace d3d9

// Picks the DDS or the PNG path by the data itself. The filter arguments and the palette are
// ignored: a PNG is scaled by nearest pixel, and its lower levels are 2x2 averages.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize, UINT Width,
                                            UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                            DWORD, DWORD, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo, PALETTEENTRY*,
                                            IDirect3DTexture9** ppTexture) {
    using namespace d3d9;
    if (!ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    // The output is cleared before this test, so a failure from here on leaves the caller with a
    // null texture, not a stale pointer.
    if (!pDevice || !pSrcData) return D3DERR_INVALIDCALL;
    if (isDdsData(pSrcData, SrcDataSize))
        return createFromDds(pDevice, pSrcData, SrcDataSize, Width, Height, MipLevels, Usage, Format, Pool, ColorKey,
                             pSrcInfo, ppTexture);

    Image image;
    bool transparent = false;
    if (!decodePng(pSrcData, SrcDataSize, &image, &transparent)) return D3DXERR_INVALIDDATA;
    // Describes the file, not the texture to be made: the size is the PNG's before scaling, and
    // the level count is 1 because a PNG holds one picture.
    if (pSrcInfo) {
        *pSrcInfo =
            D3DXIMAGE_INFO{image.width,      image.height, 1, 1, transparent ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8,
                           D3DRTYPE_TEXTURE, D3DXIFF_PNG};
    }

    if (Format == D3DFMT_UNKNOWN || Format == D3DFMT_FROM_FILE) {
        Format = (transparent || ColorKey != 0) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }
    if (Format != D3DFMT_A8R8G8B8 && Format != D3DFMT_X8R8G8B8) {
        logLine("D3DX: PNG textures are made in 32-bit formats only, not format %u", static_cast<unsigned>(Format));
        return D3DERR_NOTAVAILABLE;
    }
    const UINT width = isFileSize(Width) ? image.width : Width;
    const UINT height = isFileSize(Height) ? image.height : Height;
    // Can fail just for sizes the caller gave, as decodePng has already held the image to this
    // limit.
    if (width > kMaxTextureSize || height > kMaxTextureSize) return D3DERR_INVALIDCALL;
    // D3DX_FROM_FILE means the PNG's single level. D3DX_DEFAULT becomes 0, which asks
    // CreateTexture for the full chain; the real count is read back from the texture afterwards.
    UINT levels = (MipLevels == D3DX_FROM_FILE) ? 1 : (MipLevels == D3DX_DEFAULT ? 0 : MipLevels);

    IDirect3DTexture9* texture = nullptr;
    HRESULT hr = pDevice->CreateTexture(width, height, levels, Usage, Format, Pool, &texture, nullptr);
    if (FAILED(hr)) return hr;

    Image level = resample(image, width, height);
    // Keyed before any halving, or the key colour would bleed into the lower levels. A keyed pixel
    // among three opaque white ones averages to (765 + 2) / 4 = 191 in all four channels. Scaling
    // first does no harm, because nearest-pixel picks create no new colours.
    applyColourKey(level, ColorKey);
    levels = texture->GetLevelCount();
    for (UINT i = 0; i < levels; ++i) {
        // Each level is made from the one before, so the loop must run in order from 0. The sizes
        // agree with the texture's because Direct3D also halves, rounding down to no less than 1.
        if (i > 0) level = halve(level);
        D3DLOCKED_RECT locked{};
        hr = static_cast<Texture*>(texture)->lockForUpload(i, &locked);
        if (FAILED(hr)) {
            texture->Release();
            return hr;
        }
        store(level, locked, Format == D3DFMT_X8R8G8B8);
        texture->UnlockRect(i);
    }
    *ppTexture = texture;
    return D3D_OK;
}

// Everything by default: the file's own size, a format chosen from its alpha, the managed pool and
// no colour key. A PNG gets a full mip chain, a DDS the levels it holds.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                          IDirect3DTexture9** ppTexture) {
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               nullptr, nullptr, ppTexture);
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* pDevice, UINT Width, UINT Height, UINT MipLevels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9** ppTexture) {
    if (!pDevice || !ppTexture) return D3DERR_INVALIDCALL;
    switch (Format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_DXT1:
            break;
        // Formats without alpha widen to the 32-bit one without alpha, so the texture still
        // samples as opaque.
        case D3DFMT_R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
            Format = D3DFMT_X8R8G8B8;
            break;
        // Everything else, an unknown format included, gets alpha. The caller may therefore
        // receive another format than it asked for, and should lock and fill the texture by its
        // real one.
        default:
            Format = D3DFMT_A8R8G8B8;
            break;
    }
    // An unspecified side becomes 256, each by itself: 0 by 64 makes a 256x64 texture.
    if (Width == 0 || Width == D3DX_DEFAULT) Width = 256;
    if (Height == 0 || Height == D3DX_DEFAULT) Height = 256;
    if (MipLevels == D3DX_DEFAULT) MipLevels = 0;
    return pDevice->CreateTexture(Width, Height, MipLevels, Usage, Format, Pool, ppTexture, nullptr);
}

// Converts the source rectangle to an Image, applies the key, scales it to the target rectangle
// and stores it. Both palettes and the filter are ignored, so scaling is by nearest pixel.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* pDestSurface, const PALETTEENTRY*, const RECT* pDestRect,
                                  LPCVOID pSrcMemory, D3DFORMAT SrcFormat, UINT SrcPitch, const PALETTEENTRY*,
                                  const RECT* pSrcRect, DWORD, D3DCOLOR ColorKey) {
    using namespace d3d9;
    // The source rectangle is required because nothing else gives the extent of the memory. That
    // memory must hold SrcPitch bytes for each row above src.bottom - 1, and the last row up to
    // src.right.
    if (!pDestSurface || !pSrcMemory || !pSrcRect) return D3DERR_INVALIDCALL;
    const RECT& src = *pSrcRect;
    if (src.left < 0 || src.top < 0 || src.left >= src.right || src.top >= src.bottom) return D3DERR_INVALIDCALL;
    const UINT bytesPerPixel = (SrcFormat == D3DFMT_R8G8B8) ? 3 : 4;
    if (SrcFormat != D3DFMT_R8G8B8 && SrcFormat != D3DFMT_A8R8G8B8 && SrcFormat != D3DFMT_X8R8G8B8) {
        logLine("D3DX: surface loads from format %u are not supported", static_cast<unsigned>(SrcFormat));
        return D3DERR_INVALIDCALL;
    }
    // The rectangle must end within a row: a right edge of 100 at 3 bytes a pixel needs a pitch of
    // at least 300. The product is 64-bit so that a huge right edge cannot wrap round and pass.
    if (static_cast<std::uint64_t>(src.right) * bytesPerPixel > SrcPitch) return D3DERR_INVALIDCALL;

    D3DSURFACE_DESC desc{};
    pDestSurface->GetDesc(&desc);
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8) {
        logLine("D3DX: surface loads into format %u are not supported", static_cast<unsigned>(desc.Format));
        return D3DERR_NOTAVAILABLE;
    }

    Image image;
    image.width = static_cast<UINT>(src.right - src.left);
    image.height = static_cast<UINT>(src.bottom - src.top);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    const auto* base = static_cast<const std::uint8_t*>(pSrcMemory);
    for (UINT y = 0; y < image.height; ++y) {
        const std::uint8_t* row = base + static_cast<std::size_t>(src.top + y) * SrcPitch +
                                  static_cast<std::size_t>(src.left) * bytesPerPixel;
        for (UINT x = 0; x < image.width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * bytesPerPixel;
            // Bytes lie blue, green, red in memory: 0x10, 0x20, 0x30 becomes 0xFF302010. The
            // fourth byte counts for A8R8G8B8 alone; in X8R8G8B8 it is undefined and replaced by
            // 0xFF.
            std::uint32_t argb = p[0] | (p[1] << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
            argb |= (SrcFormat == D3DFMT_A8R8G8B8) ? static_cast<std::uint32_t>(p[3]) << 24 : 0xFF000000u;
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = argb;
        }
    }
    // Sources without alpha have been made opaque by now, so a key for them needs 0xFF in its top
    // byte to match.
    applyColourKey(image, ColorKey);

    RECT dest{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    if (pDestRect) dest = *pDestRect;
    // Checked before the lock, since store writes the whole rectangle without testing bounds. An
    // empty rectangle is refused too, as there would be nothing to scale to.
    if (dest.left < 0 || dest.top < 0 || dest.left >= dest.right || dest.top >= dest.bottom ||
        dest.right > static_cast<LONG>(desc.Width) || dest.bottom > static_cast<LONG>(desc.Height))
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT locked{};
    const HRESULT hr = static_cast<Surface*>(pDestSurface)->lockForUpload(&locked, &dest);
    if (FAILED(hr)) return hr;
    // The image is scaled to exactly the locked rectangle's size, which is what keeps store inside
    // it. For a surface without alpha the top byte is forced to 0xFF, so keyed pixels turn opaque
    // black there.
    store(resample(image, static_cast<UINT>(dest.right - dest.left), static_cast<UINT>(dest.bottom - dest.top)), locked,
          desc.Format == D3DFMT_X8R8G8B8);
    pDestSurface->UnlockRect();
    return D3D_OK;
}
