// FTextWidget: the text label. It shows a text in a font with four colours (colour escapes pick
// one; colour 0 is the text colour, colour 3 the shadow colour), an optional drop shadow,
// alignment inside its rectangle, optional word wrapping with automatic height, and a visible
// length that reveals the text character by character.
//
// Lines are laid out only while the label is visible and has both a font and a text; a hidden
// label keeps its last lines. Becoming visible, a new font or text, wrap and auto-height changes,
// size changes and relayout lay the text out again; colour and alignment changes rebuild the lines.
//
// FPlaceholderWidget: a hidden 2D object that ignores input and draws nothing.
//
// Threads: the setters run on the thread that drains the call queue (or the builder before the
// label is attached); their OnOwnerThread twins from any thread. The character queries and the
// getters may be called from any thread.
#pragma once

#include "Graph/FFont.h"
#include "Graph/FSceneObject2D.h"
#include "Utilities/FSyncWindows.h"

#include <array>
#include <cstdint>
#include <vector>

class FTextWidget : public FSceneObject2D {
public:
    // A laid-out line with its place in the label.
    struct Line : FTextLine {
        std::int32_t start = 0;  // offset of the line's text in the label's text
        FRect band;  // the line's band, relative to the label
        FPoint position;  // origin of the text, relative to the label
        bool shadow = false;  // the shadow copy drawn before the line it shadows
    };

    // The text offset x that means the default origin (the smallest int32 plus one).
    static constexpr std::int32_t k_automaticOffset = -2147483647;

    // Any thread: no text, no font, colours white, red, green and black (all opaque).
    FTextWidget();
    ~FTextWidget() override;

    bool needsLock() const override { return false; }
    // The alpha is colour 0's; setting it writes colours 0 and 3 and rebuilds the lines.
    void setAlpha(std::uint8_t alpha) override;
    std::int32_t getAlpha() const override;
    void onSizeChanged() override;
    // The screen has (re)loaded its files: the text is laid out again on the draining thread,
    // once the texts the load exchanged have reached it.
    void onScreenFilesLoaded() override;
    void setVisible(std::uint8_t visible) override;
    void describe(FString& text) const override;
    // The 2D object's fields, then font id, text id (u16), alignments (u8), text offset (s32 x, y),
    // colour 0 (R, G, B) and the wrap byte; then the text is laid out.
    void load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) override;
    void draw(F2DRenderer& renderer) override;

    // Draining thread: replaces the text (nothing when it has the same characters) and lays it
    // out again.
    virtual void setText(const FSharedPtr<FString>& text);
    void setTextOnOwnerThread(const FSharedPtr<FString>& text);
    // Any thread: a new reference to the text (empty without one).
    FSharedPtr<FString> getText() const;

    void setFont(const FFontRef& font);
    void setFontOnOwnerThread(const FFontRef& font);
    FFontRef getFont() const;
    // Colour 0 to 3 (ARGB). Marshalled itself: queued when the label is live and the caller is
    // not the draining thread. Rebuilds the lines when the colour changes.
    void setColor(std::int32_t index, std::uint32_t colour);
    std::uint32_t getColor(std::int32_t index) const;
    using FSceneObject2D::getColor;
    void setHorizontalAlignment(std::int32_t alignment);
    void setVerticalAlignment(std::int32_t alignment);
    void setWrap(bool wrap);
    void setAutoHeight(bool autoHeight);
    // The text's origin inside the label (x = k_automaticOffset: the default origin).
    void setTextOffset(const FPoint& offset);
    void setVisibleLength(std::int32_t length);
    // The drop shadow's offset ((0, 0): none). Rebuilds the lines when either value changes.
    void setShadowOffset(const FPoint& offset);
    // Twins, any thread. The line option is the horizontal alignment, the layout mode the vertical
    // one; the layout flag switches wrapping on, the second layout flag automatic height.
    void setLineOptionOnOwnerThread(std::int32_t alignment);
    void setLayoutModeOnOwnerThread(std::int32_t alignment);
    void setLayoutFlagOnOwnerThread(bool on);
    void setSecondLayoutFlagOnOwnerThread(bool on);
    void setTextOffsetOnOwnerThread(const FPoint& offset);
    void resetTextOffsetOnOwnerThread();
    void setVisibleLengthOnOwnerThread(std::int32_t length);

    std::int32_t getHorizontalAlignment() const { return m_horizontalAlignment; }
    std::int32_t getVerticalAlignment() const { return m_verticalAlignment; }
    FPoint getTextOffset() const { return m_textOffset; }
    std::int32_t getVisibleLength() const { return m_visibleLength; }
    bool wraps() const { return m_wrap; }
    bool autoHeight() const { return m_autoHeight; }
    // The font's line height and the line step (line spacing times the font box height), pixels.
    std::int32_t getLineHeight() const;
    std::int32_t getLineStep() const;

    // Any thread: the text offset of the character under a point in the parent's coordinates, or
    // -1. With nearest, the nearer of two characters and any point right of a line's start.
    std::int32_t charIndexAt(const FPoint& point, bool nearest) const;
    // Any thread: the rectangle (parent's coordinates) of the character at a text offset; one
    // pixel wide at the end of the text.
    FRect charRectAt(std::int32_t offset) const;

    // Draining thread: wraps the text again (with auto height: sets the height) and rebuilds the
    // lines; only while visible.
    void relayout();

    // Draining thread (tests and the renderer's callers).
    const std::vector<Line>& lines() const { return m_lines; }
    const std::vector<std::int32_t>& lineStarts() const { return m_lineStarts; }

protected:
    // The label's own text change (what setText does here): nothing for the same characters,
    // else store and lay out. Draining thread.
    void showText(const FSharedPtr<FString>& text);
    // The origin used while the text offset is automatic, relative to the label.
    FPoint defaultOrigin() const;
    void rebuildLines();
    // The horizontal offset of a laid-out line by its alignment.
    static std::int32_t lineOffset(const Line& line) { return FFont::horizontalOffset(line); }

private:
    void buildSingleLine(const FFont& font);
    void buildWrappedLines(const FFont& font);
    void appendLine(Line& line, const FFont& font, const FSharedPtr<FString>& text, std::int32_t colour,
                    std::int32_t widthLimit, std::int32_t vertical);

    // Guards the text handle and the lines against readers on other threads.
    mutable FMutexWindows m_lock;
    FSharedPtr<FString> m_text;
    FFontRef m_font;
    std::vector<Line> m_lines;
    std::vector<std::int32_t> m_lineStarts;
    std::vector<FString> m_wrapped;
    std::array<std::uint32_t, 4> m_colours{0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF000000u};
    bool m_wrap = false;
    bool m_autoHeight = false;
    FPoint m_shadowOffset;
    std::int32_t m_horizontalAlignment = 1;
    std::int32_t m_verticalAlignment = 3;
    FPoint m_textOffset{k_automaticOffset, 0};
    bool m_resizing = false;
    float m_lineSpacing = 1.0f;
    std::int32_t m_visibleLength = 2147483647;
};

using FTextWidgetRef = FSharedPtr<FTextWidget>;

class FPlaceholderWidget : public FSceneObject2D {
public:
    FPlaceholderWidget();
    void draw(F2DRenderer&) override {}
};
