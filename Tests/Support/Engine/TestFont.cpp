/*
 * Builds a small synthetic font whose glyphs are solid rectangles, so that text tests can work out
 * positions and pixels by hand. The description is assembled in memory, turned into file bytes by
 * the font writer and read back by the font reader, so a loaded font has passed through both.
 */
#include "Support/Engine/TestFont.h"

#include "Graph/FFontFile.h"
#include "Utilities/FMemoryStreambuf.h"

namespace fonttest {

namespace {

struct Shape {
    char16_t code;
    int width;  // pixels
    int advance;  // pixels
};

}  // namespace

FontFile testFont(int divisor, bool withSpace) {
    const auto d = static_cast<std::int16_t>(divisor);
    std::vector<Shape> shapes;
    for (char16_t c = u'a'; c <= u'z'; ++c) shapes.push_back({c, 8, 10});
    for (char16_t c = u'A'; c <= u'Z'; ++c) shapes.push_back({c, 8, 10});
    // Replaces the common metrics of three letters in place, which keeps their position in the
    // atlas.
    for (Shape& s : shapes) {
        if (s.code == u'i') s = {u'i', 2, 4};
        if (s.code == u'f') s = {u'f', 10, 8};
        if (s.code == u'W') s = {u'W', 12, 14};
    }
    shapes.push_back({u'\\', 6, 8});
    if (withSpace) shapes.push_back({u' ', 0, 6});

    FontFile font;
    font.name = "Test";
    font.divisor = static_cast<std::int8_t>(divisor);
    // Boxes are in font units: at divisor 2 this one is 0, -24, 28, 8.
    font.lineBox = {0, static_cast<std::int16_t>(-12 * d), static_cast<std::int16_t>(14 * d),
                    static_cast<std::int16_t>(4 * d)};
    font.secondBox = {0, static_cast<std::int16_t>(-10 * d), static_cast<std::int16_t>(14 * d), 0};
    const int height = 10 * divisor;
    int x = 1;
    for (const Shape& s : shapes) {
        const int w = s.width * divisor;
        FontFileGlyph g;
        g.code = s.code;
        g.atlas = {static_cast<std::int16_t>(x), 1, static_cast<std::int16_t>(x + w),
                   static_cast<std::int16_t>(1 + height)};
        // The extra units give 'o' a fractional advance: at divisor 4 it is 43 units, or 10.75
        // pixels. At divisor 1 nothing is added.
        g.advance = static_cast<std::int16_t>(s.advance * divisor + (s.code == u'o' ? divisor - 1 : 0));
        g.offsetX = 0;
        g.offsetY = static_cast<std::int16_t>(-height - 1);
        font.glyphs.push_back(g);
        // One empty column separates neighbours: at divisor 1, 'a' covers columns 1 to 8 and 'b'
        // starts at 10.
        x += w + 1;
    }
    font.kerning.push_back({u'A', u'V', static_cast<std::int16_t>(-3 * divisor)});
    // x already stands one past the last glyph, which leaves the right margin; the 2 below adds
    // the top and bottom rows.
    font.atlas.width = x;
    font.atlas.height = height + 2;
    font.atlas.channels = 1;
    font.atlas.pixels.assign(static_cast<std::size_t>(font.atlas.width) * font.atlas.height, 0);
    // Right and bottom edges are exclusive, so the zero-width space paints nothing.
    for (const FontFileGlyph& g : font.glyphs) {
        for (int yy = g.atlas.top; yy < g.atlas.bottom; ++yy)
            for (int xx = g.atlas.left; xx < g.atlas.right; ++xx)
                font.atlas.pixels[static_cast<std::size_t>(yy) * font.atlas.width + xx] = 255;
    }
    return font;
}

std::vector<std::uint8_t> testFontBytes(int divisor, bool withSpace) {
    return writeFontFile(testFont(divisor, withSpace));
}

FFontRef loadFont(const std::vector<std::uint8_t>& bytes) {
    FFontRef font = makeSharedPtr<FFont>();
    FMemoryStreambuf stream(bytes.data(), bytes.size());
    readFontFile(stream, *font);
    return font;
}

}  // namespace fonttest
