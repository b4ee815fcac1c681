// Glyph atlases rasterised with FreeType: every glyph of a character set at one pixel size,
// packed in rows with a clear border of at least one pixel around each, with the glyphs'
// advances and bearings and the face's kerning pairs.
#pragma once

#include "FontFaces.h"

#include <cstdint>
#include <vector>

namespace content {

struct RasterGlyph {
    std::uint16_t code;
    std::int16_t left, top, right, bottom;  // the glyph's pixels in the atlas (right, bottom exclusive)
    std::int16_t advance;  // pen advance in pixels
    std::int16_t bearingX;  // from the pen to the bitmap's left edge
    std::int16_t bearingY;  // from the baseline up to the bitmap's top edge
};

struct KerningPair {
    std::uint16_t first;
    std::uint16_t second;
    std::int16_t value;  // pixels added to the advance between the two
};

struct GlyphAtlas {
    int pixelSize = 0;
    int ascender = 0;  // pixels above the baseline
    int descender = 0;  // pixels below it (positive)
    int lineHeight = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> coverage;  // width * height, rows top down
    std::vector<RasterGlyph> glyphs;  // in character order
    std::vector<KerningPair> kerning;  // pairs with a non-zero value, in (first, second) order
};

// The characters every placeholder text uses: printable ASCII and Latin-1.
std::vector<std::uint16_t> placeholderCharacters();

// Rasterises `characters` of `face` at `pixelSize`; characters the face lacks are skipped.
GlyphAtlas rasteriseAtlas(FT_Face face, int pixelSize, const std::vector<std::uint16_t>& characters);

}  // namespace content
