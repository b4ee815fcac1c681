/*
 * Turns text into placed glyphs of a bitmap font, and measures, wraps and draws it. setTable
 * installs the glyph data; layoutLine walks the text through nextGlyph and records where each
 * glyph starts in the text and its x position. drawLine walks the same text through nextGlyph
 * again and pairs each glyph with its recorded position, so text, escapes setting and font must
 * not change between layout and drawing. Metrics are in font units, and dividing by m_divisor
 * gives the units of the finished layout. Colour escapes change the line's colour state during
 * either walk.
 */
#include "Graph/FFont.h"

#include "Utilities/FDebug.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FServiceSlots.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t k_white = 0xFFFFFFFFu;

// Operations wait for the font's load; the asset's load is safe from any thread.
const FFont& loaded(const FFont& font) {
    const_cast<FFont&>(font).ensureLoaded();
    return font;
}

// Truncation toward zero of layout values (they stay far inside the int32 range: 16-bit metrics
// times the glyphs of one line).
std::int32_t trunc32(float value) {
    // Converting a NaN or out-of-range float to an integer is undefined, so these cases are
    // answered first. 2147483520 is the largest float below 2 to the power 31.
    if (std::isnan(value)) return 0;
    if (value >= 2147483520.0f) return 2147483647;
    if (value <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

FRectF truncated(const FRectF& r) {
    return {static_cast<float>(trunc32(r.left)), static_cast<float>(trunc32(r.top)),
            static_cast<float>(trunc32(r.right)), static_cast<float>(trunc32(r.bottom))};
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

FFont::FFont() {
    if (auto link = debugLink()) link->assetType(this);
    setLoaderFromSlot(FServiceSlots::k_slotLoaderFont);
}

FFont::~FFont() = default;

// Replaces the whole glyph data. The map points into m_glyphs, so it is emptied before that vector
// is replaced, and m_glyphs must not grow beyond the reserved room afterwards. Surplus glyphs or
// codes stay unmapped, and of duplicate codes the last one wins.
void FFont::setTable(Table table) {
    m_atlas = std::move(table.atlas);
    // The divisor is divided by throughout layout and drawing, so it is kept at 1 or more.
    m_divisor = table.divisor < 1 ? 1 : table.divisor;
    m_lineValue = table.lineValue;
    m_fontBox = table.fontBox;
    m_secondBox = table.secondBox;
    m_kerning = std::move(table.kerning);
    m_glyphMap.clear();
    m_glyphs = std::move(table.glyphs);
    m_glyphs.reserve(m_glyphs.size() + 1);  // room for a made-up space: the map's pointers stay valid
    for (std::size_t i = 0; i < m_glyphs.size() && i < table.codes.size(); ++i)
        m_glyphMap[table.codes[i]] = &m_glyphs[i];
    auto space = m_glyphMap.find(32);
    if (space == m_glyphMap.end()) {
        FGlyph empty;
        // The made-up space is a quarter of the font box's height wide, in font units: a box from
        // -24 to 8 gives an advance of 8.
        empty.advance = trunc32((m_fontBox.bottom - m_fontBox.top) / 4.0f);
        m_glyphs.push_back(empty);
        space = m_glyphMap.emplace(std::uint16_t{32}, &m_glyphs.back()).first;
    }
    m_space = space->second;
}

void FFont::releaseData(bool) {
    m_atlas.release();
    m_glyphMap.clear();
    m_glyphs.clear();
    m_kerning.clear();
    // m_space points into the cleared glyphs; once it is null, spaceGlyph falls back to its static
    // empty glyph.
    m_space = nullptr;
}

const FGlyph* FFont::glyphOf(std::uint16_t code) const {
    const auto found = m_glyphMap.find(code);
    return found == m_glyphMap.end() ? nullptr : found->second;
}

const FGlyph& FFont::spaceGlyph() const {
    static const FGlyph k_none;
    return m_space ? *m_space : k_none;
}

// Converted from font units: a box from -24 to 8 with a divisor of 2 gives a height of 16.
std::int32_t FFont::lineHeight() const { return trunc32((m_fontBox.bottom - m_fontBox.top) / m_divisor); }

void FFont::readRecordData(FInStreambuf& stream) { m_flag = stream.readU8() == 1; }

// Finds the next glyph at or after position and returns its code, or 0 for line breaks, provider
// symbols and characters without a glyph. On return image and glyph are both set, which callers
// rely on; text that yields no glyph raises. position is left on the last character used, not past
// it, so the caller adds 1. It must be below length on entry.
std::uint16_t FFont::nextGlyph(const FFont& font, FTextLine& line, std::int32_t& position, std::int32_t length,
                               const FImageRef*& image, const FGlyph*& glyph) {
    const FString& text = *line.text;
    auto space = [&](std::uint16_t code) {
        image = &font.m_atlas;
        glyph = &font.spaceGlyph();
        return code;
    };
    bool escape = false;
    while (position < length) {
        const char16_t c = text[position];
        if (c == 10 || c == 13) return space(0);
        if (c == 7) return space(7);
        if (escape) {
            const char16_t letter = c | 0x20;
            if (letter == u'c' || letter == u's' || letter == u'i') {
                std::int32_t value = 0;
                // Reads the number up to the closing backslash. For \c2\A the loop stops on the
                // second backslash with value 2; no digits at all give 0.
                for (++position;; ++position) {
                    if (position >= length) {
                        F_RAISE(20,
                                "escape=true: charnum (" << position << ") < textLen (" << length << ") in " << text);
                    }
                    const char16_t digit = text[position];
                    if (digit == u'\\') break;
                    if (!isDigit(digit)) {
                        F_RAISE(20, "escape=true: nextchar (" << static_cast<int>(digit)
                                                              << ") >= '0' && nextchar<= '9' in " << text);
                    }
                    value = value * 10 + (digit - u'0');
                    // Testing after each digit also keeps the multiplication far from overflow,
                    // however many digits follow.
                    if (value >= 65536) F_RAISE(20, "escape=true: escapeId (" << value << ") < 65536 in " << text);
                }
                if (letter == u'c') {
                    // Only the four colours exist: a larger number keeps the current colour.
                    if (value < 4) {
                        line.colourIndex = value;
                        line.currentColour = line.colours[value];
                    }
                    // A colour escape that closes the text has no glyph after it, so a space
                    // stands in, as each call has to deliver one.
                    if (position == length - 1) return space(0);
                    ++position;
                    escape = false;
                    continue;
                }
                FGlyphProvider* provider = letter == u's' ? font.m_specialProvider.get() : font.m_imageProvider.get();
                // Both are cleared so that a provider that fills in nothing, or just one of them,
                // is noticed below.
                image = nullptr;
                glyph = nullptr;
                if (provider) provider->lookup(value, image, glyph);
                if (image && glyph) return 0;
                F_RAISE(20, (letter == u's' ? "escape=true,special=true: invalid escapeId ("
                                            : "escape=true,special=false: invalid escapeId (")
                                << value << ") in " << text);
            }
            // A backslash before another character is dropped and that character is looked up as
            // itself, so a doubled backslash yields a single one.
            escape = false;
        } else if (line.escapes && c == u'\\') {
            escape = true;
            ++position;
            continue;
        }
        if (const FGlyph* found = font.glyphOf(c)) {
            image = &font.m_atlas;
            glyph = found;
            return c;
        }
        if (font.m_missingProvider) {
            image = nullptr;
            glyph = nullptr;
            font.m_missingProvider->lookup(c, image, glyph);
            if (image && glyph) return c;
        }
        return space(0);
    }
    F_RAISE(20, "Invalid string: " << text);
}

// Walks the text once with the pen in work.right, in font units, and converts the extents at the
// end. The line's text, escapes setting and width limit must be set beforehand; earlier glyphs and
// boxes are discarded.
void FFont::layoutLine(const FFont& font, FTextLine& line) {
    loaded(font);
    const std::int32_t divisor = font.m_divisor;
    const float fdivisor = static_cast<float>(divisor);
    line.font = &font;
    line.work = {};
    line.box = {};
    line.glyphs.clear();
    line.scale = 1.0f / fdivisor;
    FRectF& work = line.work;  // left extent, top, pen, bottom
    const std::int32_t length = line.textLength();
    std::int32_t lastOverhang = 0;
    std::uint16_t previous = 0;
    for (std::int32_t p = 0; p < length;) {
        const std::int32_t charIndex = p;
        const FImageRef* image = nullptr;
        const FGlyph* glyph = nullptr;
        const std::uint16_t code = nextGlyph(font, line, p, length, image, glyph);
        // Converts the glyph's own units to font units: with divisor 4 and resolution 2, s is 2,
        // so an advance of 10 counts as 20. A resolution of 0 means the glyph is already in font
        // units.
        const float s = glyph->resolution == 0.0f ? 1.0f : fdivisor / glyph->resolution;
        // Kept from before the kerning, so a glyph that breaks the width limit can be taken back
        // completely.
        const FRectF saved = truncated(work);

        // The key holds this code in the upper 16 bits and the previous one in the lower: 65
        // followed by 86 gives 86 * 65536 + 65 = 5636161.
        const auto kern = font.m_kerning.find(static_cast<std::int32_t>(std::uint32_t{code} << 16 | previous));
        if (kern != font.m_kerning.end()) work.right += s * static_cast<float>(kern->second);
        const std::int32_t x = trunc32(work.right);
        if (work.right - work.left < -(glyph->box.left * s)) work.left = (work.right - work.left) - glyph->box.left * s;
        work.top = std::min(work.top, glyph->box.top * s);
        work.bottom = std::max(work.bottom, glyph->box.bottom * s);
        work.right += static_cast<float>(trunc32(static_cast<float>(glyph->advance) * s));
        // The limit is compared in divided units, and 0 means none. The glyph that crosses it is
        // not recorded, so line.glyphs can cover less than the text.
        if (line.widthLimit != 0 && (work.right - work.left) / fdivisor > static_cast<float>(line.widthLimit)) {
            work = saved;
            break;
        }
        // How far the glyph's box reaches past its advance: a right edge of 14 with an advance of
        // 12 gives 2. Being overwritten each time, it ends up describing the last glyph kept.
        lastOverhang = trunc32(glyph->box.right * s - static_cast<float>(glyph->advance) * s);
        // charIndex is where the search began, so for \c2\A it points at the first backslash and a
        // cut there keeps the escape with its letter. The integer division puts x on a whole unit:
        // a pen of 23 with divisor 4 gives 5.
        line.glyphs.push_back({charIndex, static_cast<float>(x / divisor)});
        previous = code;
        p = p + 1;
    }
    const float pen = work.right;
    line.advanceWidth = pen / fdivisor;
    line.box.left = work.left / fdivisor;
    // Adding divisor - 1 makes a later truncation round up: a pen of 21 with divisor 4 gives 24 /
    // 4 = 6, while advanceWidth stays at 5.25.
    work = {0.0f, work.top / fdivisor, (pen + fdivisor - 1.0f) / fdivisor, (work.bottom + fdivisor - 1.0f) / fdivisor};
    line.box.right = work.right;
    if (lastOverhang > 0) line.box.right += static_cast<float>(lastOverhang / divisor);
    // Top and bottom come from the font box instead of the glyphs, so lines of one font have the
    // same vertical box whatever their text.
    line.box.top = font.m_fontBox.top / fdivisor;
    line.box.bottom = (fdivisor - 1.0f + font.m_fontBox.bottom) / fdivisor;
}

void FFont::setupLine(FTextLine& line, const FFont& font, const std::uint32_t colours[4],
                      const FSharedPtr<FString>& text, std::int32_t colourIndex, std::int32_t widthLimit,
                      std::int32_t horizontalAlignment, std::int32_t verticalAlignment) {
    line.tinted = true;
    line.escapes = true;
    std::copy(colours, colours + 4, line.colours);
    line.colourIndex = colourIndex;
    // An index outside 0 to 3 takes the first colour, though colourIndex keeps the number given.
    line.currentColour = colourIndex >= 0 && colourIndex < 4 ? colours[colourIndex] : colours[0];
    line.text = text;
    line.widthLimit = widthLimit;
    line.horizontalAlignment = horizontalAlignment;
    line.verticalAlignment = verticalAlignment;
    layoutLine(font, line);
}

namespace {

// A line for measuring and wrapping: untinted, escapes on, alignments 1 and 3, no limit.
void layoutPlain(const FFont& font, FTextLine& line, const FString& text) {
    line.tinted = false;
    line.escapes = true;
    line.horizontalAlignment = 1;
    line.verticalAlignment = 3;
    line.widthLimit = 0;
    line.text = makeSharedString(text);
    FFont::layoutLine(font, line);
}

}  // namespace

FPoint FFont::measureText(const FFont& font, const FString& text) {
    loaded(font);
    FTextLine line;
    layoutPlain(font, line, text);
    return {trunc32(line.box.right), trunc32(font.m_fontBox.bottom - font.m_fontBox.top)};
}

// Splits the text at line feeds, lays each paragraph out without a limit and cuts it by the
// recorded glyph positions. lineStarts is appended to, not cleared, and gets each line's offset in
// the whole text.
std::vector<FString> FFont::wrapText(const FFont& font, const FString& text, const std::vector<std::int32_t>& widths,
                                     std::vector<std::int32_t>& lineStarts) {
    loaded(font);
    std::vector<FString> lines;
    std::vector<int> offsets;
    std::unique_ptr<FStringVector, void (*)(FStringVector*)> paragraphs(FString::split(text, 10, false, &offsets),
                                                                        deleteStringVector);
    std::size_t made = 0;
    auto emit = [&](const FString& paragraph, std::int32_t offset, std::int32_t from, std::int32_t to) {
        lines.push_back(FString(paragraph.substr(from, to - from)));
        lineStarts.push_back(offset + from);
        ++made;
    };
    for (std::size_t n = 0; paragraphs && n < paragraphs->size(); ++n) {
        const FString& paragraph = (*paragraphs)[n];
        const std::int32_t offset = n < offsets.size() ? offsets[n] : 0;
        const std::int32_t end = static_cast<std::int32_t>(paragraph.size());
        // An empty paragraph still makes a line. Leaving here also guarantees a glyph below, since
        // glyphs.size() - 1 would wrap around on an empty list.
        if (paragraph.empty()) {
            emit(paragraph, offset, 0, 0);
            continue;
        }
        FTextLine line;
        layoutPlain(font, line, paragraph);
        const std::vector<FPlacedGlyph>& glyphs = line.glyphs;
        const std::size_t last = glyphs.size() - 1;
        std::size_t start = 0;
        for (;;) {
            const std::int32_t width = widths.empty() ? 0 : widths[made % widths.size()];
            const float startX = glyphs[start].x;
            if (width <= 0) {  // no limit
                emit(paragraph, offset, glyphs[start].charIndex, end);
                break;
            }
            // Finds the first glyph that starts at or beyond the width. If there is none, the end
            // of the last glyph is checked through advanceWidth.
            std::size_t found = start + 1;
            while (found <= last && glyphs[found].x - startX < static_cast<float>(width)) ++found;
            if (found > last && line.advanceWidth - startX < static_cast<float>(width)) {
                emit(paragraph, offset, glyphs[start].charIndex, end);
                break;
            }
            // g1 is the last glyph that starts inside the width but may stick out of it. With
            // glyphs at 0, 10, 20 and 30 and a width of 25, found is 3 and g1 is 2, so the line
            // may hold glyphs 0 and 1.
            const std::size_t g1 = found > last ? last : found - 1;
            // Nothing lies before g1 to fill a line, so the rest of the paragraph goes out whole;
            // cutting here would repeat the same start endlessly.
            if (g1 == start) {
                emit(paragraph, offset, glyphs[start].charIndex, end);
                break;
            }
            std::size_t spaceAt = 0;
            // Goes backwards to break at the latest space. The line's first glyph is left out, so
            // no break produces an empty line, and 0 can safely mean that no space was found.
            for (std::size_t j = g1 - 1; j > start; --j) {
                if (paragraph[glyphs[j].charIndex] == 32) {
                    spaceAt = j;
                    break;
                }
            }
            if (spaceAt != 0) {
                // The space at the break belongs to neither line.
                emit(paragraph, offset, glyphs[start].charIndex, glyphs[spaceAt].charIndex);
                start = spaceAt + 1;
            } else {
                // No space: the word is cut before g1, which begins the next line.
                emit(paragraph, offset, glyphs[start].charIndex, glyphs[g1].charIndex);
                start = g1;
            }
        }
    }
    return lines;
}

// Gives the shift to add to the origin's x, from the extents layoutLine left behind, so the line
// must be laid out first. For a work width of 60, alignment 2 gives -30 and alignment 3 gives -60.
std::int32_t FFont::horizontalOffset(const FTextLine& line) {
    switch (line.horizontalAlignment) {
        case 0:
            return trunc32(-line.box.left);
        case 1:
            return 0;
        case 2:
            return trunc32(-(line.work.right - line.work.left) * 0.5f);
        case 3:
            return trunc32(-(line.work.right - line.work.left));
        case 4:
            return trunc32(-line.box.right);
        default:
            return 0;
    }
}

// Calls the callback for each glyph that has an image. characterLimit counts characters of the
// text, those of escapes included, not glyphs.
void FFont::drawLine(const FPointF& origin, FTextLine& line, const FFont& font, const FGlyphCallback& callback,
                     std::int32_t characterLimit) {
    loaded(font);
    const FRectF& fb = font.m_fontBox;
    const FRectF& sb = font.m_secondBox;
    std::int32_t v = 0;
    switch (line.verticalAlignment) {
        case 0:
            v = trunc32(-fb.top);
            break;
        case 1:
            v = trunc32(-sb.top);
            break;
        case 2:
            v = trunc32(-sb.top - (fb.bottom - fb.top) * 0.5f);
            break;
        case 4:
            v = trunc32(-sb.bottom);
            break;
        case 5:
            v = trunc32(-fb.bottom);
            break;
        // Alignment 3 and unknown values leave v at 0, so the origin's y is the line from which
        // the glyph boxes are measured.
        default:
            break;
    }
    const float baseX = static_cast<float>(trunc32(static_cast<float>(horizontalOffset(line)) + origin.x));
    // v is still in font units and is divided here, whereas horizontalOffset already returns
    // divided units: a v of 24 with divisor 4 moves the line by 6.
    const float baseY = static_cast<float>(trunc32(static_cast<float>(v / font.m_divisor) + origin.y));
    const std::int32_t length = line.textLength();
    // The colour escapes recolour the glyphs as they are drawn; the line starts every draw alike.
    const std::uint32_t colour = line.currentColour;
    const std::int32_t colourIndex = line.colourIndex;
    std::int32_t i = 0;
    for (const FPlacedGlyph& placed : line.glyphs) {
        // Stopping at the text's end matters because nextGlyph raises when it is called there.
        if (i >= characterLimit || i > length - 1) break;
        const FImageRef* image = nullptr;
        const FGlyph* glyph = nullptr;
        nextGlyph(font, line, i, length, image, glyph);
        if (image && *image) {
            // A glyph with its own resolution is scaled by that alone; the others use the line's
            // scale, which is 1 over the divisor.
            const float scale = glyph->resolution == 0.0f ? line.scale : 1.0f / glyph->resolution;
            FGlyphDraw draw;
            draw.atlas = image;
            // The callback receives pointers into glyph data held by the font or a provider, so
            // they must not be used after that data is released.
            draw.atlasRect = &glyph->atlasRect;
            draw.corner = {static_cast<float>(trunc32(placed.x + baseX)) + scale * glyph->box.left,
                           baseY + scale * glyph->box.top};
            draw.scale = scale;
            // The line's colour applies when both the line and the glyph are tinted; otherwise the
            // glyph is drawn with white.
            draw.colour = line.tinted && glyph->tinted ? line.currentColour : k_white;
            draw.drawContext = line.drawContext;
            callback(draw);
        }
        i = i + 1;
    }
    line.currentColour = colour;
    line.colourIndex = colourIndex;
}
