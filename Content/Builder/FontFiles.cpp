#include "FontFiles.h"

#include "Writers/FontFileWriter.h"

namespace content {

std::vector<std::uint8_t> fontFileBytes(const GlyphAtlas& atlas, const std::string& name) {
    FontFile font;
    font.name = name;
    font.divisor = 1;
    font.lineValue = static_cast<std::int16_t>(atlas.lineHeight);
    font.lineBox = {0, static_cast<std::int16_t>(-atlas.ascender), 0, static_cast<std::int16_t>(atlas.descender)};
    font.secondBox = font.lineBox;
    for (const RasterGlyph& g : atlas.glyphs) {
        FontFileGlyph out;
        out.code = g.code;
        out.atlas = {g.left, g.top, g.right, g.bottom};
        out.advance = g.advance;
        // The engine draws a glyph with one pixel of margin; the offsets place that margin's
        // top-left relative to the pen on the baseline.
        out.offsetX = static_cast<std::int16_t>(g.bearingX - 1);
        out.offsetY = static_cast<std::int16_t>(-g.bearingY - 1);
        font.glyphs.push_back(out);
    }
    for (const KerningPair& k : atlas.kerning) font.kerning.push_back({k.first, k.second, k.value});
    font.atlas = {atlas.width, atlas.height, 1, atlas.coverage};
    return writeFontFile(font);
}

}  // namespace content
