// Fonts and glyph layout. A font is an asset: a glyph atlas (an ordinary image) and a table that
// places every character's glyph in the atlas, with its metrics and the kerning between pairs of
// characters. The font file and its reader are in FFontFile.h.
//
// Metrics are in font units: pixels of the logical screen multiplied by the font's divisor (an
// atlas drawn at twice the resolution has divisor 2). Layout keeps the integer truncations and
// the divisor arithmetic exactly, because they decide where every line breaks.
//
// Texts may hold escapes (when the line's escape flag is set): a backslash and the letter c, s or
// i (either case), decimal digits and a closing backslash select colour n of the line's four, the
// special glyph n or the image glyph n; two backslashes give one backslash glyph; a backslash
// before any other character is dropped. Line feed and carriage return take the space glyph;
// character 7 too (code 7).
//
// Threads: a font is read by any thread once loaded (every operation waits for the load first);
// it is changed only by its loader.
#pragma once

#include "Images/FAsset.h"
#include "Graph/FPoint.h"
#include "Graph/FRect.h"
#include "Images/FImage.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class FInStreambuf;

// One glyph as the font keeps it.
struct FGlyph {
    FRectF box;  // where the glyph is drawn relative to the pen, font units, margin included
    FRectF atlasRect;  // its pixels in the atlas with one pixel of margin on every side
    std::int32_t advance = 0;  // font units
    bool tinted = true;  // takes the text colour (atlas glyphs)
    float resolution = 0.0f;  // 0: the font's divisor applies; a provider's glyph may give its own
};

// Supplies glyphs the table does not have: special and image escapes, missing characters. The
// lookup is answered when both the image and the glyph are set afterwards.
class FGlyphProvider {
public:
    virtual ~FGlyphProvider() = default;
    virtual void lookup(std::int32_t id, const FImageRef*& image, const FGlyph*& glyph) = 0;
};

struct FPlacedGlyph {
    std::int32_t charIndex = 0;  // where the glyph (or the escape before it) starts in the text
    float x = 0.0f;  // pixels from the line's origin
    bool operator==(const FPlacedGlyph&) const = default;
};

class FFont;

// One laid-out line of text, shared by the font, the text label and the renderer.
struct FTextLine {
    std::int32_t kind = 2;
    bool tinted = true;  // false: every glyph white
    std::uint32_t currentColour = 0xFFFFFFFFu;
    float scale = 1.0f;  // 1 / divisor
    void* drawContext = nullptr;
    FSharedPtr<FString> text;
    std::int32_t horizontalAlignment = 1;  // 0 to 4, see FFont::drawLine
    std::int32_t verticalAlignment = 3;  // 0 to 5
    std::int32_t widthLimit = 0;  // pixels; 0 none
    bool escapes = true;
    const FFont* font = nullptr;
    FRectF work;  // left extent, top, pen, bottom (font units while laying out)
    FRectF box;  // pixels
    std::vector<FPlacedGlyph> glyphs;
    float advanceWidth = 0.0f;
    std::uint32_t colours[4] = {0, 0, 0, 0};
    std::int32_t colourIndex = 0;

    std::int32_t textLength() const { return text ? static_cast<std::int32_t>(text->size()) : 0; }
};

// One glyph to draw: the atlas, the glyph's atlas rectangle, the top-left corner of its box on
// the screen, its scale, colour and the line's draw context.
struct FGlyphDraw {
    const FImageRef* atlas = nullptr;
    const FRectF* atlasRect = nullptr;
    FPointF corner;
    float scale = 1.0f;
    std::uint32_t colour = 0xFFFFFFFFu;
    void* drawContext = nullptr;
};

using FGlyphCallback = std::function<void(const FGlyphDraw&)>;

class FFont : public FAsset {
public:
    // Any thread: an empty font whose loader is the font loader service, when one is published;
    // announced to the debug link as an asset of its own type.
    FFont();
    ~FFont() override;
    FFont(const FFont&) = delete;
    FFont& operator=(const FFont&) = delete;

    // The decoded contents of a font file (FFontFile.h).
    struct Table {
        FImageRef atlas;
        std::int32_t divisor = 1;
        std::int32_t lineValue = 0;
        FRectF fontBox;
        FRectF secondBox;
        std::vector<std::uint16_t> codes;
        std::vector<FGlyph> glyphs;  // in file order, one per code
        std::map<std::int32_t, std::int32_t> kerning;
    };
    // Takes a decoded table: glyphs in file order, a later duplicate code replacing the earlier
    // in the map. A divisor below 1 counts as 1. A font without a glyph for the space gets an
    // empty one, a quarter of the font box high in advance. The loader's thread.
    void setTable(Table table);

    // The glyph walk: from `position`, the next glyph of the line's text and its code (0 for a
    // space that stands for a line break, an unknown character or an escape that ends the text).
    // `position` ends on the glyph's character (past any escape). Colour escapes change the
    // line's colour; a colour beyond the four keeps the current one. Raises the invalid-string
    // error for malformed escapes and for a text with no glyph left.
    static std::uint16_t nextGlyph(const FFont& font, FTextLine& line, std::int32_t& position, std::int32_t length,
                                   const FImageRef*& image, const FGlyph*& glyph);
    // Lays out the line's text: placed glyphs, box, advance width, with kerning and width limit.
    static void layoutLine(const FFont& font, FTextLine& line);
    // Fills the line for drawing (tinted, escapes on, the colours, the current one selected by
    // colourIndex) and lays it out.
    static void setupLine(FTextLine& line, const FFont& font, const std::uint32_t colours[4],
                          const FSharedPtr<FString>& text, std::int32_t colourIndex, std::int32_t widthLimit,
                          std::int32_t horizontalAlignment, std::int32_t verticalAlignment);
    // The width (pixels) and height (font units) of a text.
    static FPoint measureText(const FFont& font, const FString& text);
    // Cuts the text into lines at line feeds and at the given widths (pixels, used in turn; a
    // width of 0 or less, or none, is no limit). Appends each line's start in the text.
    static std::vector<FString> wrapText(const FFont& font, const FString& text,
                                         const std::vector<std::int32_t>& widths,
                                         std::vector<std::int32_t>& lineStarts);
    // Draws a laid-out line from origin glyph by glyph, at most characterLimit characters
    // (escapes counted). Colour escapes recolour the glyphs after them; the line's colour is the
    // same after the draw as before.
    static void drawLine(const FPointF& origin, FTextLine& line, const FFont& font, const FGlyphCallback& callback,
                         std::int32_t characterLimit);

    // The horizontal offset drawLine gives a laid-out line for its alignment.
    static std::int32_t horizontalOffset(const FTextLine& line);

    // Screen-file record data: one byte, the flag is set when it is 1.
    void readRecordData(FInStreambuf& stream) override;
    bool flag() const { return m_flag; }

    // Providers are owned by the font. Set by the code that installs them.
    void setSpecialProvider(std::unique_ptr<FGlyphProvider> provider) { m_specialProvider = std::move(provider); }
    void setImageProvider(std::unique_ptr<FGlyphProvider> provider) { m_imageProvider = std::move(provider); }
    void setMissingProvider(std::unique_ptr<FGlyphProvider> provider) { m_missingProvider = std::move(provider); }

    // The loaded data; any thread once loaded (these do not wait for the load).
    const FImageRef& atlas() const { return m_atlas; }
    std::int32_t divisor() const { return m_divisor; }
    std::int32_t lineValue() const { return m_lineValue; }
    const FRectF& fontBox() const { return m_fontBox; }
    const FRectF& secondBox() const { return m_secondBox; }
    const std::vector<FGlyph>& glyphs() const { return m_glyphs; }
    const FGlyph* glyphOf(std::uint16_t code) const;
    const std::map<std::int32_t, std::int32_t>& kerning() const { return m_kerning; }
    // The line height in pixels (font box height over the divisor, truncated).
    std::int32_t lineHeight() const;

    void releaseData(bool full) override;

private:
    const FGlyph& spaceGlyph() const;

    bool m_flag = false;
    FRectF m_fontBox;
    FRectF m_secondBox;
    std::vector<FGlyph> m_glyphs;
    std::map<std::uint16_t, const FGlyph*> m_glyphMap;
    std::map<std::int32_t, std::int32_t> m_kerning;
    FImageRef m_atlas;
    std::int32_t m_lineValue = 0;
    std::int32_t m_divisor = 1;
    const FGlyph* m_space = nullptr;
    std::unique_ptr<FGlyphProvider> m_specialProvider;
    std::unique_ptr<FGlyphProvider> m_imageProvider;
    std::unique_ptr<FGlyphProvider> m_missingProvider;
};

using FFontRef = FSharedPtr<FFont>;
