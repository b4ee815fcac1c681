// Reading the font file: the PNG glyph atlas followed at once by the font table (big-endian):
//
//   int32, 2 x u8, 32 bytes, u8     not used
//   s8     divisor (font units per pixel)
//   s16    line value
//   u16    glyph count N, then N u16 character codes
//   4 x s16 font box, 4 x s16 second box (left, top, right, bottom)
//   N x 7 x s16 glyph records: atlas left, top, right, bottom, advance, offset x, offset y
//   u16    kerning count K, then K x (u32 key = second code x 65536 + first code, s16 adjustment)
//
// A glyph record (l, t, r, b, a, ox, oy) becomes the atlas rectangle (l - 1, t - 1, r + 1, b + 1)
// and the box (ox, oy, ox + r - l + 2, oy + b - t + 2) relative to the pen; the boxes keep the
// same one-pixel margin.
#pragma once

#include "Graph/FFont.h"

class FInStreambuf;

// Reads a font file from the stream's position into the font. The atlas is read up to the PNG's
// end (the table that follows is never taken for an image trailer). A truncated or damaged file
// raises the corrupted-file error (or the stream's "No more bytes" / "val != eof") and leaves
// the font as it was. The calling thread.
void readFontFile(FInStreambuf& stream, FFont& font);
