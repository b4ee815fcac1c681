/*
 * Renders a character set with FreeType and packs the results into one coverage picture. Bitmaps
 * are gathered first, then given places on shelves, and copied only once the packing has fixed the
 * atlas height. Kerning is read last, for every pair of the glyphs kept.
 */
#include "GlyphAtlas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace content {
namespace {

constexpr int k_atlasWidth = 512;
constexpr int k_gap = 2;  // clear pixels between glyphs and at the edges: a margin of one on each side

struct Bitmap {
    int width = 0, rows = 0;
    std::vector<std::uint8_t> pixels;
};

// FreeType measures in 1/64 pixel: 608 becomes 9.5 and rounds to 10, halves going away from zero.
int pixels26(long value) { return static_cast<int>(std::lround(value / 64.0)); }

}  // namespace

// Leaves out the control codes 0x7f to 0x9f, which gives 95 + 96 = 191 characters.
std::vector<std::uint16_t> placeholderCharacters() {
    std::vector<std::uint16_t> out;
    for (std::uint16_t c = 0x20; c <= 0x7e; ++c) out.push_back(c);
    for (std::uint16_t c = 0xa0; c <= 0xff; ++c) out.push_back(c);
    return out;
}

GlyphAtlas rasteriseAtlas(FT_Face face, int pixelSize, const std::vector<std::uint16_t>& characters) {
    // A width of 0 tells FreeType to use the height for both.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0)
        throw std::runtime_error("glyph atlas: the face has no size " + std::to_string(pixelSize));
    GlyphAtlas atlas;
    atlas.pixelSize = pixelSize;
    atlas.ascender = pixels26(face->size->metrics.ascender);
    // FreeType's descender is negative below the baseline; the atlas stores it as a positive
    // depth.
    atlas.descender = -pixels26(face->size->metrics.descender);
    atlas.lineHeight = pixels26(face->size->metrics.height);

    // Both lists run parallel to atlas.glyphs: entry i of each is the same character, so a skipped
    // character must be missing from all three.
    std::vector<Bitmap> bitmaps;
    std::vector<FT_UInt> indexes;
    for (std::uint16_t code : characters) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // Index 0 means the face lacks the character. A space is kept even then, drawn from glyph
        // 0.
        if (index == 0 && code != 0x20) continue;
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
            throw std::runtime_error("glyph atlas: cannot render character " + std::to_string(code));
        const FT_GlyphSlot slot = face->glyph;
        Bitmap bitmap;
        bitmap.width = static_cast<int>(slot->bitmap.width);
        bitmap.rows = static_cast<int>(slot->bitmap.rows);
        bitmap.pixels.resize(static_cast<std::size_t>(bitmap.width) * bitmap.rows);
        // Copied row by row because FreeType's pitch may be larger than the width; the copy has no
        // padding.
        for (int y = 0; y < bitmap.rows; ++y)
            std::copy_n(slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch, bitmap.width,
                        bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(y) * bitmap.width);
        RasterGlyph glyph{};
        glyph.code = code;
        glyph.advance = static_cast<std::int16_t>(pixels26(slot->advance.x));
        glyph.bearingX = static_cast<std::int16_t>(slot->bitmap_left);
        glyph.bearingY = static_cast<std::int16_t>(slot->bitmap_top);
        atlas.glyphs.push_back(glyph);
        bitmaps.push_back(std::move(bitmap));
        indexes.push_back(index);
    }

    // Shelf packing in character order.
    int x = k_gap, y = k_gap, shelf = 0;
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        // With x at 500, a glyph 10 wide ends exactly at 512 with its gap and stays; one 11 wide
        // starts a new shelf, below the tallest glyph of the current one.
        if (x + b.width + k_gap > k_atlasWidth) {
            x = k_gap;
            y += shelf + k_gap;
            shelf = 0;
        }
        RasterGlyph& g = atlas.glyphs[i];
        g.left = static_cast<std::int16_t>(x);
        g.top = static_cast<std::int16_t>(y);
        g.right = static_cast<std::int16_t>(x + b.width);
        g.bottom = static_cast<std::int16_t>(y + b.rows);
        x += b.width + k_gap;
        shelf = std::max(shelf, b.rows);
    }
    atlas.width = k_atlasWidth;
    // Adds the last shelf, which no wrap has counted yet.
    atlas.height = y + shelf + k_gap;
    atlas.coverage.assign(static_cast<std::size_t>(atlas.width) * atlas.height, 0);
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        const Bitmap& b = bitmaps[i];
        const RasterGlyph& g = atlas.glyphs[i];
        for (int row = 0; row < b.rows; ++row)
            std::copy_n(b.pixels.begin() + static_cast<std::ptrdiff_t>(row) * b.width, b.width,
                        atlas.coverage.begin() + static_cast<std::ptrdiff_t>(g.top + row) * atlas.width + g.left);
    }

    if (FT_HAS_KERNING(face)) {
        for (std::size_t a = 0; a < indexes.size(); ++a)
            for (std::size_t b = 0; b < indexes.size(); ++b) {
                // Kerning also comes in 1/64 pixel; pairs that round to zero are dropped.
                FT_Vector delta;
                if (FT_Get_Kerning(face, indexes[a], indexes[b], FT_KERNING_DEFAULT, &delta) != 0) continue;
                const int value = pixels26(delta.x);
                if (value != 0)
                    atlas.kerning.push_back(
                        {atlas.glyphs[a].code, atlas.glyphs[b].code, static_cast<std::int16_t>(value)});
            }
    }
    return atlas;
}

}  // namespace content
