// The DXT block formats: 4x4 texels in 8 bytes (DXT1: two RGB 5:6:5 colours and a 2-bit index
// per texel) or in 16 (DXT2 and DXT3: a 4-bit alpha per texel, then a colour block; DXT4 and
// DXT5: two alpha values and a 3-bit index per texel, then a colour block). Levels whose sides
// are not multiples of 4 keep whole blocks; the texels past the edge are not used.
#pragma once

#include "Direct3D9/D3D9.h"

#include <cstddef>
#include <cstdint>

namespace d3d9 {

bool isDxtFormat(D3DFORMAT format);
// 8 for DXT1, 16 for DXT2 to DXT5.
UINT dxtBlockBytes(D3DFORMAT format);
// Bytes of a level of that size: partial blocks counted whole, at least one block.
std::size_t dxtLevelBytes(D3DFORMAT format, UINT width, UINT height);

// Decodes rows of blocks (`blockPitch` bytes apart) into A8R8G8B8 pixels. The colours of DXT2
// and DXT4 stay as stored, already multiplied by their alpha: what a device sampling those
// formats returns. A DXT1 block whose first colour is not above its second has three colours and
// transparent black; the colour blocks of the other formats always have four colours.
void decodeDxt(D3DFORMAT format, const std::uint8_t* blocks, UINT blockPitch, UINT width, UINT height,
               std::uint32_t* out, UINT outPitchPixels);

}  // namespace d3d9
