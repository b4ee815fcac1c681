#include "Graph/FFont.h"
#include "Graph/FFontFile.h"
#include "Support/Engine/ArchiveTesting.h"
#include "Support/Engine/TestFont.h"
#include "Utilities/FMemoryStreambuf.h"

#include <gtest/gtest.h>

using archivetest::expectEngineError;
using namespace fonttest;

namespace {

constexpr std::uint32_t k_colours[4] = {0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF000000u};

FTextLine laidOut(const FFont& font, const std::u16string& text, std::int32_t widthLimit = 0,
                  std::int32_t horizontal = 1, std::int32_t vertical = 3) {
    FTextLine line;
    FFont::setupLine(line, font, k_colours, makeSharedString(text), 0, widthLimit, horizontal, vertical);
    return line;
}

std::vector<float> xs(const FTextLine& line) {
    std::vector<float> out;
    for (const FPlacedGlyph& g : line.glyphs) out.push_back(g.x);
    return out;
}

struct Drawn {
    float x, y;
    std::uint32_t colour;
    FRectF atlas;
    float scale;
};

std::vector<Drawn> draw(FTextLine& line, const FFont& font, FPointF origin = {0, 0}, std::int32_t limit = 1000) {
    std::vector<Drawn> out;
    FFont::drawLine(
        origin, line, font,
        [&](const FGlyphDraw& g) {
            out.push_back({g.corner.x, g.corner.y, g.colour, *g.atlasRect, g.scale});
        },
        limit);
    return out;
}

class FontAtDivisor : public ::testing::TestWithParam<int> {
protected:
    int d() const { return GetParam(); }
    FFontRef m_font = loadTestFont(GetParam());
};

INSTANTIATE_TEST_SUITE_P(Divisors, FontAtDivisor, ::testing::Values(1, 2));

}  // namespace

TEST(FontFile, GlyphRecordsBecomeAtlasRectanglesAndBoxesWithAMargin) {
    FontFile file;
    file.divisor = 1;
    file.lineBox = {0, -12, 14, 4};
    file.secondBox = {1, -10, 13, 0};
    file.glyphs = {{u'a', {10, 20, 17, 35}, 9, 0, -12}, {u'b', {1, 1, 3, 3}, 4, 0, 0}, {u'a', {5, 5, 6, 6}, 7, 1, 1}};
    file.kerning = {{u'a', u'b', -2}, {u'a', u'b', -5}};
    file.atlas = {40, 40, 1, std::vector<std::uint8_t>(1600, 0)};
    const FFontRef font = loadFont(writeFontFile(file));

    const FGlyph& first = font->glyphs()[0];
    EXPECT_EQ(first.atlasRect, (FRectF{9, 19, 18, 36}));
    EXPECT_EQ(first.box, (FRectF{0, -12, 9, 5}));
    EXPECT_EQ(first.advance, 9);
    EXPECT_EQ(font->fontBox(), (FRectF{-1, -13, 15, 5}));
    EXPECT_EQ(font->secondBox(), (FRectF{0, -11, 14, 1}));
    // Both glyphs stay; the code maps to the later one, like the later kerning pair.
    EXPECT_EQ(font->glyphs().size(), 4u);  // and a made-up space
    EXPECT_EQ(font->glyphOf(u'a'), &font->glyphs()[2]);
    EXPECT_EQ(font->kerning().at(static_cast<std::int32_t>(u'b' * 65536 + u'a')), -5);
    EXPECT_EQ(font->atlas()->getSize(), (FImage::Size{40, 40}));
    EXPECT_EQ(font->atlas()->getSourceRect(), (FImage::Rect{0, 0, 40, 40}));

    // No glyphs: boxes and pairs are still read.
    file.glyphs.clear();
    const FFontRef empty = loadFont(writeFontFile(file));
    EXPECT_EQ(empty->glyphs().size(), 1u);  // the made-up space
    EXPECT_EQ(empty->secondBox(), (FRectF{0, -11, 14, 1}));
    EXPECT_EQ(empty->kerning().size(), 1u);
}

TEST(FontFile, TheTableIsReadFromTheEndOfThePngWhateverItsFirstBytes) {
    // The table's first 16 bytes would make an impossible image placement.
    FontFile file = testFont(1);
    file.headerValue = 0x7FFFFFFF;
    file.name = "\x7F\xFF\xFF\xFF\x7F\xFF\xFF\xFF";
    const FFontRef font = loadFont(writeFontFile(file));
    EXPECT_EQ(font->glyphs().size(), file.glyphs.size());
    EXPECT_EQ(font->atlas()->getSize(), (FImage::Size{file.atlas.width, file.atlas.height}));
}

TEST(FontFile, ADivisorOfZeroCountsAsOne) {
    FontFile file = testFont(1);
    file.divisor = 0;
    const FFontRef font = loadFont(writeFontFile(file));
    EXPECT_EQ(font->divisor(), 1);
    const FTextLine line = laidOut(*font, u"abc");
    EXPECT_EQ(xs(line), (std::vector<float>{0, 10, 20}));
    EXPECT_EQ(FFont::measureText(*font, u"abc").x, 30);
}

TEST(FontFile, AFontWithoutASpaceGetsAnEmptyOne) {
    const FFontRef font = loadTestFont(1, false);
    const FGlyph* space = font->glyphOf(32);
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->atlasRect, FRectF{});
    // Unknown characters and line breaks take it; wrapping still breaks at spaces.
    const FTextLine line = laidOut(*font, u"a?b\rc");
    EXPECT_EQ(line.glyphs.size(), 5u);
    std::vector<std::int32_t> starts;
    EXPECT_EQ(FFont::wrapText(*font, u"abcd efgh", {55}, starts), (std::vector<FString>{u"abcd", u"efgh"}));
}

TEST(FontFile, TruncatedOrDamagedFilesRaiseAndLeaveTheFontAsItWas) {
    const std::vector<std::uint8_t> bytes = testFontBytes(1);
    const std::size_t png = bytes.size() - writeFontTable(testFont(1)).size();
    const FFontRef font = loadTestFont(2);
    const std::size_t glyphs = font->glyphs().size();
    // Every cut of the table, and a sample of cuts inside the PNG.
    for (std::size_t size = 0; size < bytes.size(); size += size + 16 < png ? 37 : 1) {
        SCOPED_TRACE(size);
        FMemoryStreambuf stream(bytes.data(), size);
        expectEngineError([&] { readFontFile(stream, *font); }, "");
        EXPECT_EQ(font->divisor(), 2);
        EXPECT_EQ(font->glyphs().size(), glyphs);
    }
    std::vector<std::uint8_t> damaged = bytes;
    damaged[40] ^= 0xFF;  // inside the PNG's data
    FMemoryStreambuf stream(damaged.data(), damaged.size());
    expectEngineError([&] { readFontFile(stream, *font); }, "");
}

TEST_P(FontAtDivisor, LaysOutWithKerningOverhangAndIntegerDivisions) {
    const struct {
        const char16_t* text;
        std::int32_t limit;
        std::vector<float> x;  // same at both divisors
        float advance;  // pixels
        float right[2];  // box right at divisor 1 and 2
        std::int32_t measured[2];  // measureText width
    } cases[] = {
        {u"abc", 0, {0, 10, 20}, 30, {30, 30.5f}, {30, 30}},
        {u"AV", 0, {0, 7}, 17, {17, 17.5f}, {17, 17}},  // kerned by -3
        {u"VA", 0, {0, 10}, 20, {20, 20.5f}, {20, 20}},  // only A then V
        {u"af", 0, {0, 10}, 18, {22, 21.5f}, {22, 21}},  // f overhangs by 4 font units
        {u"abcdef", 35, {0, 10, 20}, 30, {30, 30.5f}, {62, 61}},  // d would end at 40
        {u"a\rb\nc", 0, {0, 10, 16, 26, 32}, 42, {42, 42.5f}, {42, 42}},  // breaks take a space
        {u"a\\\\b", 0, {0, 10, 18}, 28, {28, 28.5f}, {28, 28}},  // one backslash glyph
        {u"\\qa", 0, {0, 10}, 20, {20, 20.5f}, {20, 20}},  // the backslash is dropped
        {u"\\c1\\ab", 0, {0, 10}, 20, {20, 20.5f}, {20, 20}},
        {u"", 0, {}, 0, {0, 0.5f}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FString(c.text).toUtf8());
        const FTextLine line = laidOut(*m_font, c.text, c.limit);
        EXPECT_EQ(xs(line), c.x);
        EXPECT_FLOAT_EQ(line.advanceWidth, c.advance);
        EXPECT_FLOAT_EQ(line.box.right, c.right[d() - 1]);
        EXPECT_EQ(FFont::measureText(*m_font, c.text).x, c.measured[d() - 1]);
    }
    // Odd font units: the pen keeps them, placed glyphs divide as integers.
    const FTextLine oo = laidOut(*m_font, u"ooa");
    EXPECT_EQ(xs(oo), d() == 1 ? (std::vector<float>{0, 10, 20}) : (std::vector<float>{0, 10, 21}));
    EXPECT_FLOAT_EQ(oo.advanceWidth, d() == 1 ? 30.0f : 31.0f);
    // The height is the font box's, in font units.
    EXPECT_EQ(FFont::measureText(*m_font, u"a").y, d() == 1 ? 18 : 34);
    EXPECT_EQ(m_font->lineHeight(), d() == 1 ? 18 : 17);
}

TEST_P(FontAtDivisor, ColourEscapesColourTheRestOfTheLine) {
    FTextLine line = laidOut(*m_font, u"a\\c2\\bc\\C1\\d\\c7\\e");
    EXPECT_EQ(line.glyphs.size(), 5u);
    EXPECT_EQ(line.glyphs[1].charIndex, 1);  // b's escape starts at 1
    line.currentColour = k_colours[0];
    line.colourIndex = 0;
    std::vector<std::uint32_t> colours;
    for (const Drawn& g : draw(line, *m_font)) colours.push_back(g.colour);
    // A colour beyond the four keeps the current one.
    EXPECT_EQ(colours,
              (std::vector<std::uint32_t>{k_colours[0], k_colours[2], k_colours[2], k_colours[1], k_colours[1]}));
    EXPECT_EQ(line.colourIndex, 0);  // every draw starts alike
    EXPECT_EQ(draw(line, *m_font)[4].colour, k_colours[1]);

    // Untinted lines draw white.
    line.tinted = false;
    for (const Drawn& g : draw(line, *m_font)) EXPECT_EQ(g.colour, 0xFFFFFFFFu);
}

TEST_P(FontAtDivisor, EscapeErrorsAndUnusableTextsRaise) {
    const struct {
        const char16_t* text;
        const char* message;
    } cases[] = {
        {u"a\\c12", "escape=true: charnum (5) < textLen (5) in a\\c12"},
        {u"\\c1x\\", "escape=true: nextchar (120) >= '0' && nextchar<= '9' in \\c1x\\"},
        {u"\\c65536\\", "escape=true: escapeId (65536) < 65536 in \\c65536\\"},
        {u"\\s3\\", "escape=true,special=true: invalid escapeId (3) in \\s3\\"},
        {u"\\i4\\", "escape=true,special=false: invalid escapeId (4) in \\i4\\"},
        {u"ab\\", "Invalid string: ab\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::string what = expectEngineError([&] { laidOut(*m_font, c.text); }, c.message);
        EXPECT_EQ(what.rfind("A string is not valid.", 0), 0u) << what;
    }
    // A text of one complete colour escape is one space glyph.
    FTextLine line = laidOut(*m_font, u"\\c1\\");
    ASSERT_EQ(line.glyphs.size(), 1u);
    std::int32_t position = 0;
    const FImageRef* image = nullptr;
    const FGlyph* glyph = nullptr;
    EXPECT_EQ(FFont::nextGlyph(*m_font, line, position, 4, image, glyph), 0);
    EXPECT_EQ(glyph, m_font->glyphOf(32));
    EXPECT_EQ(position, 3);
}

TEST_P(FontAtDivisor, DrawsEachGlyphAtItsAlignedCorner) {
    const int d = this->d();
    const struct {
        std::int32_t horizontal, vertical;
        float x0[2];  // first corner x at divisor 1 and 2
        float y[2];  // the glyph box's top: 11 pixels above the base, 10.5 at divisor 2
    } cases[] = {
        {1, 3, {100, 100}, {189, 189.5f}}, {0, 0, {100, 100}, {202, 201.5f}},  // v = -font box top: 13, and 25 / 2
        {2, 1, {91, 91}, {200, 199.5f}},  // centred on the pen width (18 and 18.5)
        {3, 2, {82, 82}, {191, 191.5f}},   {4, 4, {78, 79}, {188, 189.5f}},  // right edge with the overhang
        {1, 5, {100, 100}, {184, 185.5f}}, {9, 9, {100, 100}, {189, 189.5f}},  // unknown modes: 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << "/" << c.vertical);
        FTextLine line = laidOut(*m_font, u"af", 0, c.horizontal, c.vertical);
        const std::vector<Drawn> drawn = draw(line, *m_font, {100, 200});
        ASSERT_EQ(drawn.size(), 2u);
        EXPECT_FLOAT_EQ(drawn[0].x, c.x0[d - 1]);
        EXPECT_FLOAT_EQ(drawn[1].x, c.x0[d - 1] + 10);
        EXPECT_FLOAT_EQ(drawn[0].y, c.y[d - 1]);
        EXPECT_FLOAT_EQ(drawn[0].scale, 1.0f / static_cast<float>(d));
        EXPECT_EQ(drawn[0].atlas, m_font->glyphOf(u'a')->atlasRect);
    }
    // The character limit counts the text's characters, escapes included.
    FTextLine line = laidOut(*m_font, u"\\c1\\abc");
    EXPECT_EQ(draw(line, *m_font, {0, 0}, 4).size(), 1u);
    EXPECT_EQ(draw(line, *m_font, {0, 0}, 0).size(), 0u);
    EXPECT_EQ(draw(line, *m_font, {0, 0}, 7).size(), 3u);
}

TEST_P(FontAtDivisor, WrapsAtSpacesAndCutsLongWords) {
    const struct {
        const char16_t* text;
        std::vector<std::int32_t> widths;
        std::vector<FString> lines;
        std::vector<std::int32_t> starts;
    } cases[] = {
        // The first word, the space and one more letter fit: the space belongs to neither line.
        {u"abcd efgh", {60}, {u"abcd", u"efgh"}, {0, 5}},
        {u"abcd efgh", {200}, {u"abcd efgh"}, {0}},
        // Widths alternate over all output lines, paragraphs included; empty paragraphs count.
        {u"aaaa bbbb\ncccc dddd", {200, 50}, {u"aaaa bbbb", u"cccc", u"dddd"}, {0, 10, 15}},
        {u"ab\n\ncd", {200}, {u"ab", u"", u"cd"}, {0, 3, 4}},
        // Only the first glyph starts within the width: the rest is one line.
        {u"abcdef", {5}, {u"abcdef"}, {0}},
        // No space: the word is cut so that each piece fits.
        {u"abcdefgh", {35}, {u"abc", u"def", u"gh"}, {0, 3, 6}},
        // Colour escapes stay with the glyph they precede.
        {u"ab \\c1\\cd", {30}, {u"ab", u"\\c1\\cd"}, {0, 3}},
        // No limit for widths of 0 or less, or none.
        {u"abcd efgh\nij", {0}, {u"abcd efgh", u"ij"}, {0, 10}},
        {u"abcd efgh", {-5}, {u"abcd efgh"}, {0}},
        {u"abcd efgh", {}, {u"abcd efgh"}, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FString(c.text).toUtf8());
        std::vector<std::int32_t> starts{-1};
        EXPECT_EQ(FFont::wrapText(*m_font, c.text, c.widths, starts), c.lines);
        starts.erase(starts.begin());
        EXPECT_EQ(starts, c.starts);
    }
}
