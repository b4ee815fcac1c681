// Text labels, the placeholder and the text entry: what their lines hold and what they hand the
// renderer, the character queries, editing by key and pointer, and a screenful of labels drawn by
// the Direct3D 9 renderer compared with a golden picture.
#include "Graph/F2DPreparationRenderer.h"
#include "Modules/Graphics/F2DRendererDX9.h"
#include "Graph/FTextEntryWidget.h"
#include "Graph/FScreenObjectTable.h"
#include "Graph/FTextWidget.h"
#include "Support/Engine/PictureImages.h"
#include "Support/Engine/GraphModuleTesting.h"
#include "Support/GoldenImage.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Writers/ScreenFileWriter.h"
#include "Support/Engine/TestFont.h"
#include "Support/Engine/SceneTestLoop.h"
#include "Modules/Core/FEngine.h"

#include <gtest/gtest.h>

using namespace fonttest;
using namespace graphtest;

namespace {

// Keeps what each drawText call was given.
class TextRecorder final : public F2DPreparationRenderer {
public:
    struct Call {
        FString text;
        FPoint position;
        std::int32_t limit;
        std::uint32_t colour;
    };
    void drawText(const FSharedPtr<FFont>&, FTextLine& line, int, const FPoint& position, int limit) override {
        calls.push_back({line.text ? *line.text : FString(), position, limit, line.currentColour});
    }
    void fillRect(std::uint32_t colour, const FRect& rect) override { fills.push_back({colour, rect}); }
    std::vector<Call> calls;
    std::vector<std::pair<std::uint32_t, FRect>> fills;
};

template <class Widget = FTextWidget>
FSharedPtr<Widget> label(const FFontRef& font, const std::u16string& text, const FRect& rect) {
    FSharedPtr<Widget> widget = makeSharedPtr<Widget>();
    widget->setRect(rect);
    widget->setFont(font);
    widget->setText(makeSharedString(text));
    return widget;
}

std::vector<FString> lineTexts(const FTextWidget& widget) {
    std::vector<FString> out;
    for (const auto& line : widget.lines()) out.push_back(line.text ? *line.text : FString());
    return out;
}

class TextLabel : public ::testing::Test {
protected:
    FFontRef m_font = loadTestFont(1);
};

}  // namespace

TEST_F(TextLabel, KeepsNoLinesWithoutFontOrText) {
    TextRecorder renderer;
    FTextWidget noFont;
    noFont.setRect({0, 0, 100, 20});
    noFont.setText(makeSharedString(u"abc"));
    FTextWidget noText;
    noText.setFont(m_font);
    for (FTextWidget* widget : {&noFont, &noText}) {
        EXPECT_TRUE(widget->lines().empty());
        widget->draw(renderer);
    }
    auto empty = label(m_font, u"", {0, 0, 100, 20});
    empty->draw(renderer);
    EXPECT_TRUE(renderer.calls.empty());

    FPlaceholderWidget placeholder;
    EXPECT_FALSE(placeholder.isVisible());
    EXPECT_TRUE(placeholder.ignoresInput());
}

TEST_F(TextLabel, PlacesItsLineByAlignmentAndRevealsCharactersWithItsShadow) {
    auto widget = label(m_font, u"ab\\c1\\cd", {50, 60, 250, 100});
    TextRecorder renderer;
    widget->draw(renderer);
    ASSERT_EQ(renderer.calls.size(), 1u);
    // Left alignment (1) puts the origin 16 in, vertical 3 in the middle; the line starts white.
    EXPECT_EQ(renderer.calls[0].position, (FPoint{66, 80}));
    EXPECT_EQ(renderer.calls[0].colour, 0xFFFFFFFFu);

    widget->setHorizontalAlignment(3);
    widget->setShadowOffset({2, 3});
    widget->setVisibleLength(5);
    renderer.calls.clear();
    widget->draw(renderer);
    ASSERT_EQ(renderer.calls.size(), 2u);
    EXPECT_EQ(renderer.calls[0].position, (FPoint{236, 83}));  // the shadow, in colour 3, first
    EXPECT_EQ(renderer.calls[0].colour, 0xFF000000u);
    EXPECT_EQ(renderer.calls[1].position, (FPoint{234, 80}));  // w - 16
    EXPECT_EQ(renderer.calls[0].limit, 5);
    EXPECT_EQ(renderer.calls[1].limit, 5);

    widget->setVisibleLength(0);
    renderer.calls.clear();
    widget->draw(renderer);
    EXPECT_TRUE(renderer.calls.empty());

    // An explicit text offset, then the automatic one again.
    widget->setTextOffset({5, 7});
    EXPECT_EQ(widget->lines().back().position, (FPoint{5, 7}));
    widget->resetTextOffsetOnOwnerThread();
    EXPECT_EQ(widget->lines().back().position, (FPoint{184, 20}));
}

TEST_F(TextLabel, WrapsWithAutoHeightAndCarriesColoursIntoTheNextLine) {
    // Three lines of at most 60 pixels; the first ends in colour 1.
    auto widget = label(m_font, u"aa \\c1\\bb cc dd ee", {0, 0, 60, 10});
    widget->setVerticalAlignment(0);
    widget->setAutoHeight(true);
    widget->setWrap(true);
    EXPECT_EQ(lineTexts(*widget), (std::vector<FString>{u"aa \\c1\\bb", u"cc dd", u"ee"}));
    EXPECT_EQ(widget->lineStarts(), (std::vector<std::int32_t>{0, 10, 16}));
    const std::int32_t step = widget->getLineStep();
    EXPECT_EQ(step, 18);
    EXPECT_EQ(widget->getHeight(), 3 * step);
    ASSERT_EQ(widget->lines().size(), 3u);
    EXPECT_EQ(widget->lines()[0].currentColour, 0xFFFFFFFFu);
    EXPECT_EQ(widget->lines()[1].currentColour, 0xFFFF0000u);
    EXPECT_EQ(widget->lines()[1].colourIndex, 1);
    EXPECT_EQ(widget->lines()[2].position, (FPoint{16, 2 * step}));

    // The revealed count runs over the lines, escapes included.
    widget->setVisibleLength(12);
    TextRecorder renderer;
    widget->draw(renderer);
    ASSERT_EQ(renderer.calls.size(), 2u);
    EXPECT_EQ(renderer.calls[1].limit, 3);
}

// A screen's reload exchanges the texts inside the handles its labels share; its hook afterwards
// lays each label out again: behind the calls queued so far (the exchange among them) when a
// scene drains calls, at once without one.
TEST_F(TextLabel, TheReloadHookLaysTheTextOutAgainBehindTheQueuedCalls) {
    const FSharedPtr<FString> text = makeSharedString(u"ab");
    const auto widget = makeSharedPtr<FTextWidget>();
    widget->setRect({0, 0, 200, 20});
    widget->setFont(m_font);
    widget->setText(text);
    const auto glyphs = [&] { return widget->lines().empty() ? 0u : widget->lines().back().glyphs.size(); };
    EXPECT_EQ(glyphs(), 2u);

    *text = u"abcd";
    EXPECT_EQ(glyphs(), 2u);
    widget->onScreenFilesLoaded();
    EXPECT_EQ(glyphs(), 4u);

    FEngine engine;
    FThreadCallQueue queue;
    TestCallQueueService calls(queue);
    *text = u"abcdef";
    widget->onScreenFilesLoaded();
    EXPECT_EQ(glyphs(), 4u);
    queue.drain();
    EXPECT_EQ(glyphs(), 6u);
}

TEST_F(TextLabel, FindsCharactersAtPointsAndTheirRectangles) {
    auto widget = label(m_font, u"abc", {100, 50, 300, 90});  // origin (116, 70)
    const struct {
        FPoint point;
        bool nearest;
        std::int32_t index;
    } cases[] = {
        {{117, 60}, false, 0}, {{129, 60}, false, 1},  {{129, 60}, true, 1},   {{124, 60}, true, 1},
        {{120, 60}, true, 0},  {{140, 60}, false, 2},  {{146, 60}, false, -1}, {{146, 60}, true, 3},
        {{140, 60}, true, 2},  {{117, 95}, false, -1}, {{99, 60}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " " << c.nearest);
        EXPECT_EQ(widget->charIndexAt(c.point, c.nearest), c.index);
    }
    EXPECT_EQ(widget->charRectAt(1), (FRect{126, 50, 136, 90}));
    EXPECT_EQ(widget->charRectAt(3), (FRect{146, 50, 147, 90}));  // past the end
    FTextWidget empty;
    empty.setRect({5, 6, 50, 30});
    EXPECT_EQ(empty.charRectAt(0), (FRect{5, 6, 6, 30}));
}

// --- Text entry ---------------------------------------------------------------------------------

namespace {

struct EntryLog {
    std::vector<std::pair<FString, FString>> changes;
    std::vector<FString> entered;
    int cancelled = 0;

    void changed(FTextEntryWidget*, const FString& from, const FString& to) { changes.push_back({from, to}); }
    void enter(FTextEntryWidget*, const FString& text) { entered.push_back(text); }
    void cancel(FTextEntryWidget*) { ++cancelled; }
};

template <class Signature>
FSharedPtr<FDelegate<Signature>> shared(FDelegate<Signature>* delegate) {
    auto handle = makeSharedDelegate(delegate);
    freeDelegate(delegate);
    return handle;
}

class TextEntry : public TextLabel {
protected:
    TextEntry() {
        m_entry = label<FTextEntryWidget>(m_font, u"", {0, 0, 120, 20});
        m_entry->addChangedListener(shared(makeMemberDelegate(&m_log, &EntryLog::changed)));
        m_entry->addEnteredListener(shared(makeMemberDelegate(&m_log, &EntryLog::enter)));
        m_entry->addCancelledListener(shared(makeMemberDelegate(&m_log, &EntryLog::cancel)));
    }
    void type(const std::u16string& keys) {
        for (char16_t key : keys) m_entry->handleKey(key);
    }
    FString text() const { return *m_entry->getText(); }

    EntryLog m_log;
    FTextEntryWidgetRef m_entry;
};

}  // namespace

TEST_F(TextEntry, EditsWithAllowedCharactersAndLimits) {
    m_entry->setAllowedCharacters(u"abcdefghijklmnopqrstuvwxyz");
    type(u"ab1c");
    EXPECT_EQ(text(), u"abc");
    EXPECT_EQ(m_entry->caret(), 3);
    // A letter replaces the selection (anchor 1, caret 3).
    m_entry->setCaret(1);
    m_entry->onPointerDown(0, 6, {16 + 10, 10});
    m_entry->onPointerMove(0, {16 + 30, 10});
    EXPECT_EQ(m_entry->anchor(), 1);
    EXPECT_EQ(m_entry->caret(), 3);
    m_entry->onPointerUp(0, 6, {16 + 30, 10});
    type(u"z");
    EXPECT_EQ(text(), u"az");

    m_entry->setMaxLength(8);
    type(u"bcdefgh");
    EXPECT_EQ(text(), u"azbcdefg");
    EXPECT_FALSE(m_entry->handleKey(u'h'));  // a ninth is refused
    m_entry->setCaret(8);
    m_entry->onPointerDown(0, 6, {16 + 70, 10});  // anchor and caret at 7 (f advances 8)
    m_entry->onPointerMove(0, {16 + 80, 10});  // caret at 8
    EXPECT_TRUE(m_entry->handleKey(u'q'));  // replacing keeps eight
    EXPECT_EQ(text(), u"azbcdefq");

    // The width limit keeps the text within the width less 15 pixels (105).
    m_entry->setMaxLength(FTextEntryWidget::k_widthLimit);
    m_entry->setAllowedCharacters(u"");
    type(u"rs");
    EXPECT_EQ(text(), u"azbcdefqrs");
    EXPECT_FALSE(m_entry->handleKey(u't'));
}

TEST_F(TextEntry, NeverInsertsEngineKeysOrControlCodes) {
    for (std::uint16_t key : {0xE001, 0xE00B, 0xE00F, 0xE01A, 0xE022, 0x0D, 0x1B, 0x08}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(m_entry->handleKey(key));
    }
    EXPECT_EQ(text(), u"");
    type(u"a b");
    EXPECT_EQ(text(), u"a b");
}

TEST_F(TextEntry, MovesTheCaretAndErasesByKey) {
    type(u"abc");
    m_entry->handleKey(FTextEntryWidget::k_keyLeft);
    m_entry->handleKey(FTextEntryWidget::k_keyLeft);
    m_entry->handleKey(FTextEntryWidget::k_keyBackspace);
    EXPECT_EQ(text(), u"bc");
    EXPECT_EQ(m_entry->caret(), 0);
    EXPECT_FALSE(m_entry->handleKey(FTextEntryWidget::k_keyBackspace));  // at 0 without a selection
    EXPECT_EQ(text(), u"bc");
    m_entry->handleKey(FTextEntryWidget::k_keyDelete);
    EXPECT_EQ(text(), u"c");
    m_entry->handleKey(FTextEntryWidget::k_keyRight);
    m_entry->handleKey(FTextEntryWidget::k_keyRight);  // stays at the end
    EXPECT_EQ(m_entry->caret(), 1);
    m_entry->handleKey(FTextEntryWidget::k_keyDelete);  // at the end: unchanged
    EXPECT_EQ(text(), u"c");
    EXPECT_TRUE(m_entry->caretVisible());
}

TEST_F(TextEntry, ReportsToItsListeners) {
    type(u"ab");
    m_entry->setText(makeSharedString(u"xy"));
    m_entry->setText(makeSharedString(u"xy"));  // the same text: one call
    EXPECT_EQ(m_log.changes, (std::vector<std::pair<FString, FString>>{{u"", u"a"}, {u"a", u"ab"}, {u"ab", u"xy"}}));
    m_entry->handleKey(FTextEntryWidget::k_keyEnter);  // unchanged, still entered
    m_entry->handleKey(FTextEntryWidget::k_keyEscape);
    EXPECT_EQ(m_log.entered, (std::vector<FString>{u"xy"}));
    EXPECT_EQ(m_log.cancelled, 1);
    EXPECT_EQ(m_log.changes.size(), 3u);
}

TEST_F(TextEntry, DrawsTheSelectionAndTheCaret) {
    type(u"abcd");
    m_entry->onFocus(true);
    m_entry->onPointerDown(0, 6, {16 + 10, 10});
    m_entry->onPointerMove(0, {16 + 30, 10});
    m_entry->setSelectionColor(0xFF0000FFu);
    TextRecorder renderer;
    m_entry->draw(renderer);
    ASSERT_EQ(renderer.fills.size(), 2u);
    EXPECT_EQ(renderer.fills[0], (std::pair<std::uint32_t, FRect>{0xFF0000FFu, {26, 0, 46, 20}}));
    EXPECT_EQ(renderer.fills[1], (std::pair<std::uint32_t, FRect>{0xFFFFFFFFu, {46, 0, 48, 18}}));
    EXPECT_EQ(renderer.calls.size(), 1u);
}

TEST_F(TextEntry, ReadsItsScreenFileRecord) {
    screenfile::ByteWriter bytes;
    bytes.s16(10).s16(20).s16(100).s16(30).u8(0).u8(1);  // the 2D object
    bytes.s16(5).s16(7).u8(3).u8(0).s32(-2147483647).s32(4);  // font, text, alignments, offset
    bytes.u8(255).u8(128).u8(0).u8(1);  // colour 0, wrap
    bytes.u8(1).u8(2).u8(3).u8(200).u32(0).u32(0);  // selection colour, no targets
    ScreenObjectTable table;
    m_font.holder()->addRef();
    table.m_assets[5] = FAssetRef::fromHolder(m_font.holder());
    table.m_texts[7] = makeSharedString(u"Name");
    FMemoryStreambuf in(bytes.data().data(), bytes.data().size());
    FTextEntryWidget entry;
    std::vector<std::int32_t> ids;
    entry.load(in, table, ids);
    EXPECT_EQ(entry.getRect(), (FRect{10, 20, 110, 50}));
    EXPECT_EQ(entry.getFont(), m_font);
    EXPECT_EQ(*entry.getText(), u"Name");
    EXPECT_EQ(entry.getHorizontalAlignment(), 3);
    EXPECT_EQ(entry.getColor(0), 0xFFFF8000u);
    EXPECT_TRUE(entry.wraps());
    EXPECT_EQ(entry.getSelectionColor(), 0xC8010203u);
    EXPECT_EQ(lineTexts(entry), (std::vector<FString>{u"Name"}));
    EXPECT_EQ(in.position(), static_cast<std::int64_t>(bytes.data().size()));
}

// --- Drawn by the renderer ----------------------------------------------------------------------

namespace {

class TextPicture : public GraphModuleTest {
protected:
    FFontRef m_font = loadTestFont(2);
};

}  // namespace

TEST_F(TextPicture, LabelsMatchTheirGoldenPicture) {
    startDrawing();
    const FRect rows[] = {{0, 0, 160, 20},   {0, 20, 160, 40},   {0, 40, 160, 60}, {0, 60, 160, 80},
                          {0, 80, 160, 100}, {0, 100, 160, 120}, {170, 0, 230, 10}};
    std::vector<FTextWidgetRef> labels = {
        label(m_font, u"Left", rows[0]),
        label(m_font, u"Centre", rows[1]),
        label(m_font, u"Right", rows[2]),
        label(m_font, u"a\\c1\\bc\\c2\\de\\c0\\f", rows[3]),
        label(m_font, u"Shadow", rows[4]),
        label(m_font, u"Revealed", rows[5]),
        label(m_font, u"aa bb\\c2\\ cc dd ee", rows[6]),
    };
    labels[1]->setHorizontalAlignment(2);
    labels[2]->setHorizontalAlignment(3);
    labels[4]->setColor(3, k_blue);
    labels[4]->setShadowOffset({2, 2});
    labels[5]->setVisibleLength(3);
    labels[6]->setAutoHeight(true);
    labels[6]->setWrap(true);
    EXPECT_EQ(labels[6]->getHeight(), 3 * 17);

    m_scene.onDraw = [&] {
        for (const FTextWidgetRef& widget : labels) widget->draw(*m_module->renderer());
    };
    paint();
    m_scene.onDraw = nullptr;
    const d3d9testing::Picture back = picture();
    d3d9testing::Picture part{240, 120, {}};
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 240; ++x) part.pixels.push_back(back.at(x, y));
    EXPECT_TRUE(d3d9test::matchesGolden(part, "Graph/text_labels.png"));
}
