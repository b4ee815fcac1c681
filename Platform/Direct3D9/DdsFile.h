// The DDS texture files D3DX reads: a 128-byte header ("DDS ", then the 124-byte surface
// description with its pixel format) followed by the mip chain, largest level first. Read are 2D
// textures in the DXT block formats (DXT1 to DXT5) and in the common uncompressed formats, which
// the pixel format names by its bit count and channel masks (32-bit with or without alpha, in
// either channel order, 24-bit, 16-bit 5:6:5, 1:5:5:5 and 4:4:4:4 with or without alpha, 8-bit
// luminance, luminance with alpha, 8-bit alpha); cube maps, volumes, palettes and the extended
// header of later formats are refused.
#pragma once

#include "Direct3D9/D3D9.h"

#include <cstddef>
#include <cstdint>

namespace d3d9 {

// An uncompressed pixel format: its bits per pixel and the mask of each channel (a luminance
// format's in `red`; none but `alpha` in an alpha format).
struct DdsPixelLayout {
    D3DFORMAT format;
    UINT bits;
    std::uint32_t red, green, blue, alpha;
    bool luminance;
};

struct DdsFile {
    UINT width = 0;
    UINT height = 0;
    UINT levels = 0;  // 1 or more, each half the size of the one before (at least 1 x 1)
    D3DFORMAT format = D3DFMT_UNKNOWN;  // a DXT format, or the uncompressed format of `layout`
    const DdsPixelLayout* layout = nullptr;  // uncompressed data only
    const std::uint8_t* data = nullptr;  // level 0; the others follow
};

constexpr std::size_t kDdsHeaderSize = 128;

// Whether the data starts with the DDS signature.
bool isDdsData(const void* data, UINT size);
// Reads the header and checks that the data holds every level it announces; false (with a log
// line) for a damaged file or one of a kind not read.
bool readDds(const void* data, UINT size, DdsFile* out);

// Whether the texels of the file's format carry alpha.
bool ddsHasAlpha(const DdsFile& file);
// Size and bytes of level `level` (rows of blocks, or rows of pixels without padding).
UINT ddsLevelWidth(const DdsFile& file, UINT level);
UINT ddsLevelHeight(const DdsFile& file, UINT level);
std::size_t ddsLevelBytes(const DdsFile& file, UINT level);
const std::uint8_t* ddsLevelData(const DdsFile& file, UINT level);
// Level `level` as A8R8G8B8 pixels, `outPitchPixels` apart: DXT blocks decoded, channels widened
// by repeating their bits (a luminance is red, green and blue; an alpha format's colour is black;
// a format without alpha is opaque).
void decodeDdsLevel(const DdsFile& file, UINT level, std::uint32_t* out, UINT outPitchPixels);

}  // namespace d3d9
