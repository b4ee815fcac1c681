// The DDS texture files D3DX reads: a 128-byte header ("DDS ", then the 124-byte surface
// description with its pixel format), a palette of 256 entries for the palette formats, then the
// mip chain, largest level first. Read are 2D textures in every format a Direct3D 9 texture file
// holds that this device can show: the DXT block formats (DXT1 to DXT5); the formats the pixel
// format names by its bit count and channel masks (RGB with or without alpha, luminance with or
// without alpha, alpha alone, palette indices with or without alpha); and the formats it names
// by their format number or four-character code (16-bit channels, 16-bit and 32-bit
// floating-point channels, the two-pixel packed YUY2, UYVY, R8G8_B8G8 and G8R8_G8B8). Refused
// are cube maps, volumes, the signed bump-map formats (no texture stage of this device reads
// them) and the extended "DX10" header of later Direct3D versions.
#pragma once

#include "Direct3D9/D3D9.h"

#include <cstddef>
#include <cstdint>

namespace d3d9 {

// How the texels of an uncompressed format are stored.
enum class DdsTexels : std::uint8_t {
    masks,  // a little-endian word of `bits` bits (up to 32), each channel under its mask
    luminance,  // the same, the luminance under the red mask
    unorm16,  // 16-bit unsigned normalised channels, red first (`bits` / 16 of them)
    half,  // 16-bit floating-point channels, red first
    single,  // 32-bit floating-point channels, red first
    palette,  // an 8-bit index into the file's palette (under 8 bits of alpha with an alpha mask)
    pairs,  // two pixels in four bytes: a luma (or green) each, their chroma (or red and blue) shared
};

// An uncompressed pixel format. The masks are those a header names the format by (none for
// formats named only by their number or code).
struct DdsPixelLayout {
    D3DFORMAT format;
    DdsTexels texels;
    UINT bits;  // per pixel
    std::uint32_t red, green, blue, alpha;
};

struct DdsFile {
    UINT width = 0;
    UINT height = 0;
    UINT levels = 0;  // 1 or more, each half the size of the one before (at least 1 x 1)
    D3DFORMAT format = D3DFMT_UNKNOWN;  // a DXT format, or the uncompressed format of `layout`
    const DdsPixelLayout* layout = nullptr;  // uncompressed data only
    const std::uint8_t* palette = nullptr;  // palette formats: 256 entries of red, green, blue, alpha
    const std::uint8_t* data = nullptr;  // level 0; the others follow
};

constexpr std::size_t kDdsHeaderSize = 128;
constexpr std::size_t kDdsPaletteSize = 256 * 4;

// Whether the data starts with the DDS signature.
bool isDdsData(const void* data, UINT size);
// Reads the header and checks that the data holds the palette and every level it announces;
// false (with a log line) for a damaged file or one of a kind not read.
bool readDds(const void* data, UINT size, DdsFile* out);

// Whether the texels of the file's format carry alpha (a palette's entries do).
bool ddsHasAlpha(const DdsFile& file);
// Size and bytes of level `level` (rows of blocks, or rows of pixels without padding; a row of a
// two-pixel format holds whole pairs).
UINT ddsLevelWidth(const DdsFile& file, UINT level);
UINT ddsLevelHeight(const DdsFile& file, UINT level);
std::size_t ddsLevelBytes(const DdsFile& file, UINT level);
const std::uint8_t* ddsLevelData(const DdsFile& file, UINT level);
// Level `level` as A8R8G8B8 pixels, `outPitchPixels` apart, as a device sampling the file's own
// format returns them in 8 bits a channel: DXT blocks decoded; channels of fewer than 8 bits
// widened by repeating their bits, wider ones rounded to the nearest; floating-point channels
// clamped to 0..1 (not-a-number reads 0); a luminance is red, green and blue; YUY2 and UYVY
// converted from studio-range BT.601. A channel the format lacks reads 1, but an alpha-only
// format's colour is black.
void decodeDdsLevel(const DdsFile& file, UINT level, std::uint32_t* out, UINT outPitchPixels);

}  // namespace d3d9
