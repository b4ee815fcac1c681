/*
 * Builds the credits roll on first use and keeps it going round. The widget reads texts and
 * objects from its screen through CreditsSource, fills a scroller with lines placed one below the
 * other, and then asks it to restart. The scroll effect moves the scroller's offset, each timed
 * update refreshes which lines are visible, and the end of a pass calls back through the widget's
 * shared delegate to start the next.
 */
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "CreditsWidget.h"

#include "Graph/FScreen.h"
#include "Utilities/FCallOnOwnerThread.h"

#include <algorithm>

CreditsScroller::CreditsScroller() {
    m_scroll = makeSharedPtr<FScrollEffect2D>();
    if (m_scroll) m_scroll->setLinkedObject(this);
}

CreditsScroller::~CreditsScroller() {
    // The effect is shared and may live on after the scroller, so its plain pointer back is
    // cleared here.
    if (m_scroll) m_scroll->setLinkedObject(nullptr);
}

void CreditsScroller::update(std::int32_t now, std::int32_t elapsed) {
    if (m_scroll && m_scroll->isRunning()) {
        // On the frame clock, so that the pass's end is known to the next one. An update without
        // time reaches the scroll too: it moves nothing, but it drops the mark of a pass started
        // by the end of the one before, so that frames without time (a minimise) do not count.
        m_scroll->update(now, elapsed);
        if (elapsed != 0) updateShownLines();
    }
    FSceneGroup2D::update(now, elapsed);
}

void CreditsScroller::setVisible(std::uint8_t visible) {
    FSceneGroup2D::setVisible(visible);
    for (const FTextWidgetRef& line : m_lines) line->setVisibleOnOwnerThread(visible != 0);
}

void CreditsScroller::addTemplate(const FSceneObject2DRef& lineTemplate) { m_templates.push_back(lineTemplate); }

void CreditsScroller::addLine(const FSharedPtr<FString>& text, std::int32_t templateIndex, std::int32_t alignment,
                              std::int32_t xOffset) {
    FTextWidgetRef line = makeSharedPtr<FTextWidget>();
    if (!line) return;
    addChild(shareAs<FSceneObject2D>(line));
    line->setSecondLayoutFlagOnOwnerThread(true);
    line->setLayoutFlagOnOwnerThread(true);
    line->setTextOnOwnerThread(text);
    // An index outside the templates is accepted: the line then keeps a text label's default look.
    if (templateIndex >= 0 && static_cast<std::size_t>(templateIndex) < m_templates.size()) {
        if (const auto* look =
                dynamic_cast<const FTextWidget*>(m_templates[static_cast<std::size_t>(templateIndex)].get())) {
            line->setWidthOnOwnerThread(look->getWidth());
            line->setFontOnOwnerThread(look->getFont());
            line->setColor(0, look->getColor(0));
            line->setAlphaOnOwnerThread(static_cast<std::uint8_t>(look->getAlpha()));
            line->setLineOptionOnOwnerThread(look->getHorizontalAlignment());
            line->setLayoutModeOnOwnerThread(look->getVerticalAlignment());
            line->setTextOffsetOnOwnerThread(look->getTextOffset());
        }
    }
    std::int32_t x = 0;
    if (alignment == 1) x = getWidth() - line->getWidth();
    if (alignment == 2) x = (getWidth() - line->getWidth()) / 2;
    line->setPositionOnOwnerThread({x + xOffset, m_contentHeight});
    // The bottom of this line is the top of the next, and addGap() pushes it further down. The
    // lines therefore lie in the list from top to bottom, which updateShownLines() relies on.
    m_contentHeight = line->getRect().bottom;
    m_lines.push_back(line);
}

// Walks the ordered list once in three stretches: above the window, inside it, below it. With an
// offset of 100 and a height of 400, a line whose bottom is at 100 is hidden, while one whose top
// is at 500 still counts as shown. The shown indices run from m_firstShown up to, but not
// including, m_lastShown.
void CreditsScroller::updateShownLines() {
    const std::int32_t y0 = getOffset().y;
    const std::int32_t h = getHeight();
    auto it = m_lines.begin();
    std::size_t index = 0;
    for (; it != m_lines.end() && (*it)->getRect().bottom <= y0; ++it, ++index) (*it)->setVisibleOnOwnerThread(false);
    m_firstShown = index;
    for (; it != m_lines.end() && (*it)->getRect().top <= y0 + h; ++it, ++index) (*it)->setVisibleOnOwnerThread(true);
    m_lastShown = index;
    for (; it != m_lines.end(); ++it) (*it)->setVisibleOnOwnerThread(false);
}

void CreditsScroller::restartOnOwnerThread(const EndDelegate& onEnd, bool again) {
    if (marshalCall(this, &CreditsScroller::restart, onEnd, again)) requestCallQueueFlush();
}

void CreditsScroller::rewindOnOwnerThread() {
    if (marshalCall(this, &CreditsScroller::rewind)) requestCallQueueFlush();
}

void CreditsScroller::restart(EndDelegate onEnd, bool again) {
    // An offset of minus the height puts the top of the first line at the window's lower edge:
    // with a height of 400, content row 0 appears at row 400.
    setOffset({0, -getHeight()});
    if (!m_scroll) return;
    // Read before start() begins the new pass, because countFrom() needs the end time of the one
    // before.
    const std::int32_t ended = m_scroll->endedAt();
    // Each pass adds its listener anew. Without this removal they would pile up, and one end would
    // restart the roll several times.
    if (!m_onEnd.isNull()) m_scroll->removeEndListener(m_onEnd);
    m_onEnd = std::move(onEnd);
    m_scroll->addEndListener(m_onEnd);
    // The target is the full content height, where the last line has just left at the top. With
    // 3500 rows of content and a window of 400, a pass covers 3900 rows.
    m_scroll->start({0, m_contentHeight}, k_scrollMilliseconds, true, 0);
    if (again) m_scroll->countFrom(ended);
    // Sets the visibility for the new offset at once instead of waiting for the next update with
    // time in it.
    updateShownLines();
}

void CreditsScroller::rewind() {
    setOffset({0, -getHeight()});
    if (m_scroll) m_scroll->pause();
}

namespace {

void restartRoll(CreditsWidget* widget) { widget->rollAgain(); }

}  // namespace

CreditsWidget::CreditsWidget() {
    FDelegate<void()>* restart = makeFunctionDelegate(this, &restartRoll);
    // One shared delegate serves every pass; the raw one is only needed to make it.
    m_restartDelegate = makeSharedDelegate(restart);
    freeDelegate(restart);
}

CreditsWidget::~CreditsWidget() {
    // The scroll may outlive the widget in a queued call: its end must not call into it.
    if (m_scroller) m_scroller->rewindOnOwnerThread();
    if (!m_restartDelegate.isNull()) m_restartDelegate.holder()->destroyObjectForAll();
}

void CreditsWidget::onFirstInsert() {
    FSceneGroup2D::onFirstInsert();
    if (!m_ownerScreen) m_ownerScreen = getScreen();
}

// Gives null when there is no screen or when the screen does not implement CreditsSource, so
// callers must check the result.
CreditsSource* CreditsWidget::source() const {
    FScreen* screen = m_ownerScreen;
    if (!screen) screen = const_cast<CreditsWidget*>(this)->getScreen();
    return dynamic_cast<CreditsSource*>(screen);
}

// Spacing is fixed by id, not by text. For example, 221 and 223 are followed by a gap and 222 is
// not; between 358 and 364 every line has one, and 365 and 366 have none.
bool CreditsWidget::gapAfter(std::int32_t id) {
    if (id >= 221 && id <= 275) return id == 221 || id % 2 == 1;
    static constexpr std::int32_t k_listed[] = {276, 277, 279, 281, 283, 285, 287, 289, 290, 292,
                                                294, 296, 297, 299, 301, 303, 305, 306, 308, 310,
                                                311, 334, 336, 346, 348, 349, 351, 353, 355, 357};
    if (std::find(std::begin(k_listed), std::end(k_listed), id) != std::end(k_listed)) return true;
    if (id >= 313 && id <= 333) return id % 2 == 1;
    return id >= 358 && id <= 364;
}

void CreditsWidget::buildCredits(CreditsSource& source) {
    // Set before anything can fail, so the build is tried only once; without a scroller, later
    // starts simply return.
    m_creditsBuilt = true;
    FSceneGroup2D* page = source.creditsPage();
    if (page) page->setVisibleOnOwnerThread(false);
    FTextWidget* version = source.creditsVersionLabel();
    if (version) version->setTextOnOwnerThread(makeSharedPtr<FString>(source.versionText()));
    m_scroller = makeSharedPtr<CreditsScroller>();
    if (!m_scroller) return;
    // The rectangle has to be in place before the lines are added and the offset is set, as both
    // use the scroller's size.
    if (FSceneObject2D* window = source.creditsWindow()) m_scroller->setRectOnOwnerThread(window->getRect());
    if (page) page->addChild(shareAs<FSceneObject2D>(m_scroller));
    for (std::int32_t t : {0, 1}) m_scroller->addTemplate(source.creditsTemplate(t));
    m_scroller->setOffsetOnOwnerThread({0, -m_scroller->getHeight()});
    if (version) version->setVisibleOnOwnerThread(false);
    if (page) page->setVisibleOnOwnerThread(false);
    for (std::int32_t id = k_firstLineId; id <= k_lastLineId; ++id) {
        const FSharedPtr<FString> text = source.creditText(id);
        // An id without text still adds an empty line. Each line gets a string of its own, takes
        // template 0 and is centred.
        m_scroller->addLine(text ? makeSharedPtr<FString>(*text) : makeSharedPtr<FString>(), 0, 2, 0);
        if (gapAfter(id)) m_scroller->addGap(k_lineGap);
    }
    if (FTextWidget* title = source.creditsTitleLabel()) {
        FString text = source.displayTitle();
        text += u"   ";
        text += source.versionText();
        title->setTextOnOwnerThread(makeSharedPtr<FString>(text));
    }
}

void CreditsWidget::start() { startRoll(false); }

void CreditsWidget::rollAgain() { startRoll(true); }

void CreditsWidget::startRoll(bool again) {
    CreditsSource* credits = source();
    // Without a source the built mark stays clear, so a later start can still build the page.
    if (!m_creditsBuilt && credits) buildCredits(*credits);
    if (!m_scroller) return;
    m_scroller->restartOnOwnerThread(m_restartDelegate, again);
    if (FSceneGroup2D* page = credits ? credits->creditsPage() : nullptr) {
        page->setVisibleOnOwnerThread(true);
        page->bringToFrontOnOwnerThread();
    }
}

void CreditsWidget::rewind() {
    if (m_scroller) m_scroller->rewindOnOwnerThread();
}

void CreditsWidget::setRow(Row row, const FSharedPtr<SliderWidget>& slider, const PopupEntryWidgetRef& knob) {
    // The row is used as an index without a check, so it must be below k_rowCount.
    m_sliders[row] = slider;
    m_knobs[row] = knob;
}
