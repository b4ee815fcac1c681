// A small font for the text tests, written by the font file writer. Metrics in pixels (at
// divisor 1; font units are pixels times the divisor):
//
//   letters a-z and A-Z   8 wide, advance 10      'i' 2 wide, advance 4
//   'f' 10 wide, advance 8 (overhangs by 4)      'o' advance 10 + (divisor - 1) font units
//   'W' 12 wide, advance 14                      '\' 6 wide, advance 8
//   space: advance 6, no pixels                  kerning A then V: -3
//
// Glyphs are 10 high, from 10 above the baseline to the baseline (record offset y = -11: the top
// of the one-pixel margin). Line box (-12, 4) vertically, second box (-10, 0).
#pragma once

#include "Graph/FFont.h"
#include "Writers/FontFileWriter.h"

#include <cstdint>
#include <vector>

namespace fonttest {

// The font's description at the divisor (withSpace false leaves out the space glyph).
FontFile testFont(int divisor, bool withSpace = true);
// Its file bytes.
std::vector<std::uint8_t> testFontBytes(int divisor, bool withSpace = true);
// A font read from those bytes (no loader: it counts as loaded).
FFontRef loadFont(const std::vector<std::uint8_t>& bytes);
inline FFontRef loadTestFont(int divisor, bool withSpace = true) { return loadFont(testFontBytes(divisor, withSpace)); }

}  // namespace fonttest
