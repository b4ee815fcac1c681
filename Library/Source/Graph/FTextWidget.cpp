/*
 * Turns a text, its font and four colours into positioned lines, which draw hands to the renderer
 * and the character queries search. Changes that can move line breaks enter at relayout, which
 * wraps the text, may set the height and ends in rebuildLines; colour and alignment changes enter
 * at rebuildLines directly. Both return at once while the label is hidden, so setVisible lays out
 * again when it is shown. Text, font and lines are replaced under m_lock because queries may come
 * from other threads, while the OnOwnerThread twins pass their changes on through marshalCall.
 */
#include "Graph/FTextWidget.h"

#include "Graph/F2DRenderer.h"
#include "Graph/FGraphicsService.h"
#include "Graph/FScreenObjectTable.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FCallOnOwnerThread.h"

#include <algorithm>
#include <cmath>

namespace {

// No text and an empty text differ: an edited field shows its caret on an empty text.
bool sameText(const FSharedPtr<FString>& a, const FSharedPtr<FString>& b) {
    // Two missing texts count as equal, so clearing an absent text lays nothing out. The test also
    // keeps the comparison below from dereferencing an empty handle.
    if (!a || !b) return !a && !b;
    return *a == *b;
}

}  // namespace

FTextWidget::FTextWidget() = default;

// Gives back what setFont and setVisible took: the owner count for holding the font, and the use
// count only if the label is visible, since a hidden label holds no use.
FTextWidget::~FTextWidget() {
    if (m_font) {
        if (isVisible()) m_font->endUse();
        m_font->removeOwner();
    }
}

void FTextWidget::setAlpha(std::uint8_t alpha) {
    // Only the top byte is replaced: alpha 0x80 turns 0xFFFFFFFF into 0x80FFFFFF. Text and shadow
    // fade together this way, while colours 1 and 2 keep their own alpha.
    const std::uint32_t a = std::uint32_t{alpha} << 24;
    m_colours[0] = (m_colours[0] & 0x00FFFFFFu) | a;
    m_colours[3] = (m_colours[3] & 0x00FFFFFFu) | a;
    rebuildLines();
}

std::int32_t FTextWidget::getAlpha() const { return static_cast<std::int32_t>(m_colours[0] >> 24); }

void FTextWidget::onSizeChanged() {
    // relayout sets the height itself when automatic height is on. The flag keeps that change from
    // starting another layout inside the running one.
    if (!m_resizing) relayout();
}

void FTextWidget::onScreenFilesLoaded() {
    FSceneObject2D::onScreenFilesLoaded();
    // A reload queues the texts it exchanges: the layout follows them through the same queue.
    callBehindQueuedCalls(this, &FTextWidget::relayout);
}

void FTextWidget::setVisible(std::uint8_t visible) {
    const bool was = isVisible();
    // The use count moves only on a real change between hidden and visible, so showing a visible
    // label twice takes one use and the single endUse on hiding balances it.
    if (m_font && was != (visible != 0)) {
        // A font used only by hidden labels may give its decoded data back.
        if (visible) m_font->beginUse();
        else m_font->endUse();
    }
    FSceneObject2D::setVisible(visible);
    // Must follow the base call, because relayout tests isVisible: run earlier, a label being
    // shown would still count as hidden and get no lines.
    relayout();
}

// Fields are read strictly in stream order, so a field added or moved here shifts all those after
// it. Font id 0 leaves the current font alone, whereas text id 0 or an unknown text gives an empty
// text rather than none.
void FTextWidget::load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) {
    FSceneObject2D::load(in, table, idList);
    const std::uint16_t fontId = in.readU16();
    if (fontId != 0) setFontOnOwnerThread(findScreenAssetById<FFont>(table, static_cast<std::int16_t>(fontId)));
    const std::uint16_t textId = in.readU16();
    FSharedPtr<FString> text =
        textId != 0 ? findTextEntryById(table, static_cast<std::int16_t>(textId)) : FSharedPtr<FString>();
    setTextOnOwnerThread(text ? text : makeSharedString(u""));
    m_horizontalAlignment = in.readU8();
    m_verticalAlignment = in.readU8();
    m_textOffset.x = in.readS32();
    m_textOffset.y = in.readS32();
    // Each byte gets its own statement because C++ does not fix the order in which the operands of
    // | are evaluated; reads inside one expression could swap the channels.
    const std::uint32_t red = in.readU8();
    const std::uint32_t green = in.readU8();
    const std::uint32_t blue = in.readU8();
    setColor(0, 0xFF000000u | red << 16 | green << 8 | blue);
    m_wrap = in.readU8() == 1;
    relayout();
}

void FTextWidget::describe(FString& text) const {
    FString own;
    FSceneObject2D::describe(own);
    const FSharedPtr<FString> current = getText();
    FStringFormatter out(text);
    if (current) out << "\"" << current->toAsciiString() << "\"";
    out << " | " << own;
    out.assignAndClose();
}

void FTextWidget::setText(const FSharedPtr<FString>& text) { showText(text); }

// The non-virtual core of a text change, which an override of setText can call to store the text
// without re-entering itself. The guard's scope closes before relayout, which takes the lock
// itself.
void FTextWidget::showText(const FSharedPtr<FString>& text) {
    if (sameText(text, m_text)) return;
    {
        FScopedLock guard(m_lock);
        m_text = text;
    }
    relayout();
}

void FTextWidget::setTextOnOwnerThread(const FSharedPtr<FString>& text) {
    // setText is virtual, so the call through the member pointer reaches a derived class's
    // override as well.
    marshalCall(this, &FTextWidget::setText, text);
}

FSharedPtr<FString> FTextWidget::getText() const {
    // The handle is copied under the lock, so the caller's reference keeps the old text alive even
    // if the draining thread replaces it right afterwards.
    FScopedLock guard(m_lock);
    return m_text;
}

// Each label holds one owner count on its font and, while visible, one use count. Both are given
// back for the old font and taken for the new one; either may be empty.
void FTextWidget::setFont(const FFontRef& font) {
    if (font == m_font) return;
    const bool visible = isVisible();
    if (m_font) {
        m_font->removeOwner();
        if (visible) m_font->endUse();
    }
    if (font) {
        font->addOwner();
        if (visible) font->beginUse();
    }
    {
        FScopedLock guard(m_lock);
        m_font = font;
    }
    relayout();
}

void FTextWidget::setFontOnOwnerThread(const FFontRef& font) { marshalCall(this, &FTextWidget::setFont, font); }

FFontRef FTextWidget::getFont() const {
    FScopedLock guard(m_lock);
    return m_font;
}

void FTextWidget::setColor(std::int32_t index, std::uint32_t colour) {
    if (index < 0 || index > 3) return;
    // A live label's colours belong to the draining thread, so another caller queues this same
    // method and returns. When the queued call runs on the draining thread, it passes this test
    // and reaches the assignment.
    if (isMarshalled()) {
        const FCallQueueUse queue;
        if (queue && !queue->isDrainingThread()) {
            callOnOwnerThread(*queue, this, &FTextWidget::setColor, index, colour);
            return;
        }
    }
    if (m_colours[index] == colour) return;
    m_colours[index] = colour;
    rebuildLines();
}

std::uint32_t FTextWidget::getColor(std::int32_t index) const {
    return index >= 0 && index <= 3 ? m_colours[index] : 0xFF000000u;
}

void FTextWidget::setHorizontalAlignment(std::int32_t alignment) {
    if (alignment == m_horizontalAlignment) return;
    m_horizontalAlignment = alignment;
    // Alignment does not affect where lines break, so the wrapped pieces stay valid and only the
    // positions are rebuilt.
    rebuildLines();
}

void FTextWidget::setVerticalAlignment(std::int32_t alignment) {
    if (alignment == m_verticalAlignment) return;
    m_verticalAlignment = alignment;
    rebuildLines();
}

void FTextWidget::setWrap(bool wrap) {
    if (wrap == m_wrap) return;
    m_wrap = wrap;
    // Needs relayout, not just rebuildLines: wrapped lines are built from m_wrapped, which only
    // relayout fills.
    relayout();
}

void FTextWidget::setAutoHeight(bool autoHeight) {
    if (autoHeight == m_autoHeight) return;
    m_autoHeight = autoHeight;
    relayout();
}

void FTextWidget::setTextOffset(const FPoint& offset) {
    m_textOffset = offset;
    relayout();
}

// No rebuild is needed, since draw applies the length to the finished lines each time.
void FTextWidget::setVisibleLength(std::int32_t length) { m_visibleLength = length; }

void FTextWidget::setShadowOffset(const FPoint& offset) {
    if (offset == m_shadowOffset) return;
    m_shadowOffset = offset;
    rebuildLines();
}

void FTextWidget::setLineOptionOnOwnerThread(std::int32_t alignment) {
    marshalCall(this, &FTextWidget::setHorizontalAlignment, alignment);
}
void FTextWidget::setLayoutModeOnOwnerThread(std::int32_t alignment) {
    marshalCall(this, &FTextWidget::setVerticalAlignment, alignment);
}
void FTextWidget::setLayoutFlagOnOwnerThread(bool on) { marshalCall(this, &FTextWidget::setWrap, on); }
void FTextWidget::setSecondLayoutFlagOnOwnerThread(bool on) { marshalCall(this, &FTextWidget::setAutoHeight, on); }
void FTextWidget::setTextOffsetOnOwnerThread(const FPoint& offset) {
    marshalCall(this, &FTextWidget::setTextOffset, offset);
}
// The y value is ignored: once x is k_automaticOffset, both coordinates come from defaultOrigin.
void FTextWidget::resetTextOffsetOnOwnerThread() { setTextOffsetOnOwnerThread({k_automaticOffset, 0}); }
void FTextWidget::setVisibleLengthOnOwnerThread(std::int32_t length) {
    marshalCall(this, &FTextWidget::setVisibleLength, length);
}

std::int32_t FTextWidget::getLineHeight() const {
    const FFontRef font = getFont();
    if (!font) return 0;
    font->ensureLoaded();
    return font->lineHeight();
}

std::int32_t FTextWidget::getLineStep() const {
    const FFontRef font = getFont();
    if (!font) return 0;
    font->ensureLoaded();
    const FRectF& box = font->fontBox();
    // The font box is divided by the font's divisor to get pixels, and the fraction is dropped: a
    // box 100 high with divisor 8 and spacing 1.0 gives 12.5, so a step of 12.
    return truncToInt(m_lineSpacing * (box.bottom - box.top) / static_cast<float>(font->divisor()));
}

// The anchor point that the text is aligned against, not its top left corner. In a label 200 wide
// and 60 high, x is 16, 100 or 184 and y is 0, 30 or 60. Values outside the cases leave the
// coordinate at its initial value.
FPoint FTextWidget::defaultOrigin() const {
    const std::int32_t w = getWidth();
    const std::int32_t h = getHeight();
    FPoint origin;
    switch (m_horizontalAlignment) {
        case 0:
        case 1:
            origin.x = 16;
            break;
        case 2:
            origin.x = w / 2;
            break;
        case 3:
        case 4:
            origin.x = w - 16;
            break;
        default:
            break;
    }
    switch (m_verticalAlignment) {
        case 2:
        case 3:
            origin.y = h / 2;
            break;
        case 4:
        case 5:
            origin.y = h;
            break;
        default:
            break;
    }
    return origin;
}

void FTextWidget::relayout() {
    if (!isVisible()) return;
    if (m_wrap && m_font && m_text) {
        std::vector<std::int32_t> starts;
        // Wrapping works on local vectors, so the lock is held only for the two moves and readers
        // are not kept waiting meanwhile. Each entry of starts belongs to the wrapped piece with
        // the same index.
        std::vector<FString> wrapped = FFont::wrapText(*m_font, *m_text, {getWidth()}, starts);
        {
            FScopedLock guard(m_lock);
            m_wrapped = std::move(wrapped);
            m_lineStarts = std::move(starts);
        }
        if (m_autoHeight) {
            m_resizing = true;
            // Three wrapped lines with a step of 20 give a height of 60. The height is set before
            // rebuildLines so that the lines are placed using the new rectangle when the change
            // applies at once.
            setHeightOnOwnerThread(static_cast<std::int32_t>(m_wrapped.size()) * getLineStep());
            m_resizing = false;
        }
    }
    rebuildLines();
}

void FTextWidget::rebuildLines() {
    // Returning here leaves the previous lines in place; draw therefore tests font and text itself
    // before using them.
    if (!isVisible() || !m_font || !m_text) return;
    FScopedLock guard(m_lock);
    if (m_wrap) buildWrappedLines(*m_font);
    else buildSingleLine(*m_font);
}

void FTextWidget::appendLine(Line& line, const FFont& font, const FSharedPtr<FString>& text, std::int32_t colour,
                             std::int32_t widthLimit, std::int32_t vertical) {
    FFont::setupLine(line, font, m_colours.data(), text, colour, widthLimit, m_horizontalAlignment, vertical);
    m_lines.push_back(line);
}

// Builds one line over the whole label, preceded by a shadow copy when the offset is not (0, 0).
// The same Line object serves both: the shadow is copied into m_lines first, then position, colour
// and flag are set again for the text.
void FTextWidget::buildSingleLine(const FFont& font) {
    m_lines.clear();
    const FRect r = getRect();
    const FPoint origin = m_textOffset.x == k_automaticOffset ? defaultOrigin() : m_textOffset;
    Line line;
    line.band = FRect::fromSize(r.width(), r.height());
    if (m_shadowOffset != FPoint{}) {
        line.shadow = true;
        line.position = origin + m_shadowOffset;
        FFont::setupLine(line, font, m_colours.data(), m_text, 3, r.width(), m_horizontalAlignment,
                         m_verticalAlignment);
        // Drawing walks the escapes again from the line's first colour.
        line.colourIndex = 3;
        line.currentColour = m_colours[3];
        m_lines.push_back(line);
    }
    line.shadow = false;
    line.position = origin;
    FFont::setupLine(line, font, m_colours.data(), m_text, 0, r.width(), m_horizontalAlignment, m_verticalAlignment);
    line.colourIndex = 0;
    line.currentColour = m_colours[0];
    m_lines.push_back(line);
}

void FTextWidget::buildWrappedLines(const FFont& font) {
    m_lines.clear();
    m_lines.reserve(20);
    const FRect r = getRect();
    const FPoint origin = m_textOffset.x == k_automaticOffset ? defaultOrigin() : m_textOffset;
    // getLineStep takes m_lock again through getFont while rebuildLines already holds it, so the
    // lock has to allow a second acquisition by the same thread.
    const std::int32_t step = getLineStep();
    const std::int32_t count = static_cast<std::int32_t>(m_wrapped.size());
    if (count == 0) return;
    // The last line counts with its line height instead of a full step. Three lines with step 20
    // and line height 18 make 58; with the origin at y 100 and bottom alignment the first line
    // starts at 42.
    const std::int32_t total = (count - 1) * step + font.lineHeight();
    std::int32_t y0 = origin.y;
    switch (m_verticalAlignment) {
        case 2:
        case 3:
            y0 = origin.y - total / 2;
            break;
        case 4:
        case 5:
            y0 = origin.y - total;
            break;
        default:
            break;
    }
    std::int32_t colour = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t y = y0 + i * step;
        const FSharedPtr<FString> text = makeSharedString(m_wrapped[i]);
        Line line;
        // Bands are relative to the label, as a single line's is: the character queries take them
        // so, wherever the label lies in its parent.
        line.band = {0, y, r.width(), y + step};
        // Glyph indices count from the start of the wrapped piece, and the queries add this offset
        // to get back to the whole text: glyph 1 of a piece starting at 6 is character 7.
        line.start = i < static_cast<std::int32_t>(m_lineStarts.size()) ? m_lineStarts[i] : 0;
        if (m_shadowOffset != FPoint{}) {
            line.shadow = true;
            line.position = {origin.x + m_shadowOffset.x, y + m_shadowOffset.y};
            FFont::setupLine(line, font, m_colours.data(), text, 3, r.width(), m_horizontalAlignment, 1);
            line.colourIndex = 3;
            line.currentColour = m_colours[3];
            m_lines.push_back(line);
        }
        line.shadow = false;
        line.position = {origin.x, y};
        // The vertical argument is a fixed 1 because y0 has already placed the whole block;
        // passing the label's alignment would shift each line a second time.
        FFont::setupLine(line, font, m_colours.data(), text, colour, r.width(), m_horizontalAlignment, 1);
        // The last colour escape of a line carries into the next; each line draws from its first.
        const std::int32_t next = line.colourIndex;
        line.colourIndex = colour;
        line.currentColour = m_colours[colour];
        colour = next;
        m_lines.push_back(line);
        // The label's own bottom ends the lines (y counts from the label's top).
        if (y + step >= r.height()) break;
    }
}

void FTextWidget::draw(F2DRenderer& renderer) {
    if (const FSceneObject2DRef& decoration = this->decoration()) decoration->draw(renderer);
    const FRect r = getRect();
    if (m_font && m_text && !m_text->empty()) {
        std::int32_t remaining = m_visibleLength;
        for (Line& line : m_lines) {
            if (remaining <= 0) break;
            // Lines are stored relative to the label, so its corner is added here. A shadow gets
            // the same remaining count as its line and only the line uses it up: with a visible
            // length of 5, a first line of length 4 leaves 1 for the next.
            renderer.drawText(m_font, line, 0, line.position + FPoint{r.left, r.top}, remaining);
            if (!line.shadow) remaining -= line.textLength();
        }
    }
    // The overlay of outlines shows the label's rectangle in opaque red.
    if (statisticsOverlaySetting() == k_overlayOutlines) renderer.drawFrame(0xFFFF0000u, r);
}

std::int32_t FTextWidget::charIndexAt(const FPoint& point, bool nearest) const {
    const FRect r = getRect();
    FScopedLock guard(m_lock);
    for (const Line& line : m_lines) {
        // A shadow copy lies beside its line: the characters are those of the line itself.
        if (line.shadow || line.glyphs.empty()) continue;
        // Brings the point into the line's own coordinates, where glyph x values count from the
        // aligned start of the text.
        const float lx = static_cast<float>(point.x - r.left - (lineOffset(line) + line.position.x));
        const std::int32_t ly = point.y - r.top;
        // With nearest, the band is extended far to the right, so a point beyond the label's edge
        // still finds the end of the line.
        const float right = static_cast<float>(nearest ? line.band.left + 32000 : line.band.right);
        if (lx < static_cast<float>(line.band.left) || lx >= right || ly < line.band.top || ly >= line.band.bottom)
            continue;
        const std::vector<FPlacedGlyph>& glyphs = line.glyphs;
        for (std::size_t k = 0; k < glyphs.size(); ++k) {
            // Stops at the first glyph right of the point, so the one before it contains the
            // point. With glyphs at 0 and 10 and the point at 6, the plain query gives the first
            // character and nearest gives the second, 4 being less than 6.
            if (glyphs[k].x <= lx) continue;
            if (k == 0) return glyphs[0].charIndex + line.start;
            const FPlacedGlyph& before = glyphs[k - 1];
            if (nearest && glyphs[k].x - lx < lx - before.x) return glyphs[k].charIndex + line.start;
            return before.charIndex + line.start;
        }
        const FPlacedGlyph& last = glyphs.back();
        if (nearest) {
            return lx < (last.x + line.advanceWidth) * 0.5f ? last.charIndex + line.start
                                                            : last.charIndex + line.start + 1;
        }
        if (lx < line.advanceWidth) return last.charIndex + line.start;
    }
    return -1;
}

FRect FTextWidget::charRectAt(std::int32_t offset) const {
    const FRect r = getRect();
    FScopedLock guard(m_lock);
    const Line* lastLine = nullptr;
    for (const Line& line : m_lines) {
        if (line.shadow || line.glyphs.empty()) continue;
        lastLine = &line;
        const std::int32_t dx = lineOffset(line) + line.position.x + r.left;
        const std::vector<FPlacedGlyph>& glyphs = line.glyphs;
        for (std::size_t k = 0; k < glyphs.size(); ++k) {
            // Takes the first glyph at or after the offset, so an offset without a glyph of its
            // own gets the next one: with glyphs for characters 0 and 5, offset 2 gives the
            // rectangle of 5.
            if (glyphs[k].charIndex + line.start < offset) continue;
            // A glyph reaches to the start of the next one, or to the line's advance width if it
            // is the last.
            const float x1 = k + 1 < glyphs.size() ? glyphs[k + 1].x : line.advanceWidth;
            return {truncToInt(glyphs[k].x) + dx, line.band.top + r.top, truncToInt(x1) + dx, line.band.bottom + r.top};
        }
    }
    // Without any glyphs there is no line to measure, so the result is a one pixel strip at the
    // label's left edge over its full height.
    if (!m_font || !m_text || !lastLine) return {r.left, r.top, r.left + 1, r.bottom};
    const std::int32_t x = truncToInt(lastLine->advanceWidth) + lineOffset(*lastLine) + lastLine->position.x + r.left;
    return {x, lastLine->band.top + r.top, x + 1, lastLine->band.bottom + r.top};
}

// Both settings go through the OnOwnerThread twins instead of being written directly.
FPlaceholderWidget::FPlaceholderWidget() {
    setVisibleOnOwnerThread(false);
    setIgnoreInputOnOwnerThread(true);
}
