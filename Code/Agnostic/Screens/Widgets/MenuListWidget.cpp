/*
 * Builds a fixed grid of entries and cell frames once, then replays their entrance on each
 * refresh. A refresh hides and resets every entry and starts staggered delays; the end of a delay
 * reaches the entry through its pop delegate, which starts the pulse. Entries must exist before a
 * select delegate is set, and the visible count must be set before a refresh, because both are
 * applied only at the moment of the call. The delay, pulse and scale effects are children of the
 * entry they act on, so the entry's updates drive them.
 */
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "MenuListWidget.h"

#include "Agnostic/Screens/Widgets/HoverGrowth.h"

#include "Utilities/FCallOnOwnerThread.h"

namespace {

// Plain function for the pop delegate, which binds the entry as its first argument.
void popEntry(MenuEntryPanel* entry) { entry->startPop(); }

template <class T>
FSharedPtr<T> makeHandle() {
    return makeSharedPtr<T>();
}

}  // namespace

MenuEntryPanel::MenuEntryPanel(MenuListOwner* owner) : m_owner(owner) {
    // The raw delegate is only a step towards the shared one and is freed here; from now on
    // m_popDelegate is what the delay effect gets and what the destructor disables.
    FDelegate<void()>* pop = makeFunctionDelegate(this, &popEntry);
    m_popDelegate = makeSharedDelegate(pop);
    freeDelegate(pop);
}

MenuEntryPanel::~MenuEntryPanel() {
    // The delay's end listeners hold copies of the pop delegate: they must no longer reach us.
    if (!m_popDelegate.isNull()) m_popDelegate.holder()->destroyObjectForAll();
    // The effects are shared objects and were given this entry as a bare pointer, so the targets
    // are cleared in case something else still holds an effect after the entry is gone.
    if (m_pulseEffect) m_pulseEffect->setTarget(nullptr);
    if (m_scaleEffect) m_scaleEffect->setGroupTarget(nullptr);
}

void MenuEntryPanel::onFirstInsert() {
    FSceneGroup2D::onFirstInsert();
    init();
}

void MenuEntryPanel::init() {
    // The pulse effect doubles as the mark that set-up has run. Both buildEntries and the first
    // insertion call init, and a second pass would add the effects and children twice.
    if (m_pulseEffect) return;
    m_pulseEffect = makeHandle<FPulseEffect2D>();
    m_delayEffect = makeHandle<FDelayEffect2D>();
    m_scaleEffect = makeHandle<FScaleEffect2D>();
    addChildOnOwnerThread(FSceneObjectRef(m_pulseEffect));
    addChildOnOwnerThread(FSceneObjectRef(m_delayEffect));
    addChildOnOwnerThread(FSceneObjectRef(m_scaleEffect));
    if (m_owner) setRectOnOwnerThread(m_owner->menuFirstEntryRect());

    const FImageWidget* imageTemplate = m_owner ? m_owner->menuEntryImageTemplate() : nullptr;
    const FButtonWidget* buttonTemplate = m_owner ? m_owner->menuEntryButtonTemplate() : nullptr;
    m_image = makeHandle<FImageWidget>();
    m_button = makeHandle<FButtonWidget>();
    m_badge = makeHandle<FImageWidget>();
    // Without a template the widgets are still created and added, only without picture, skin or
    // rectangle, so button(), image() and badge() are not null after init.
    if (imageTemplate) {
        m_image->setImage(imageTemplate->image(), false);
        m_image->setRect(imageTemplate->getRect());
        m_badge->setImage(imageTemplate->image(), false);
        m_badge->setRect(imageTemplate->getRect());
    }
    if (buttonTemplate) {
        m_button->setAsset(buttonTemplate->skin());
        m_button->setRect(buttonTemplate->getRect());
    }
    m_badge->setAlpha(k_badgeAlpha);
    m_badge->setVisible(0);
    // The order of insertion is the stacking order: the picture lies lowest, the button over it
    // and the badge last.
    addChild(shareAs<FSceneObject2D>(m_image));
    addChild(shareAs<FSceneObject2D>(m_button));
    addChild(shareAs<FSceneObject2D>(m_badge));

    m_pulseEffect->setTarget(this);
    m_scaleEffect->setGroupTargetOnOwnerThread(this);
    // The pivot is the middle of the entry, so the pulse and the hover growth spread evenly to all
    // sides instead of pushing away from the top-left corner.
    const FRect rect = getRect();
    setPivotOnOwnerThread({rect.width() / 2, rect.height() / 2});
    m_delayEffect->addEndListener(m_popDelegate);
}

void MenuEntryPanel::startDelay(std::int32_t delay) {
    if (m_delayEffect) m_delayEffect->setDelayOnOwnerThread(delay, true);
}

void MenuEntryPanel::startPop() {
    if (!m_pulseEffect) return;
    m_pulseEffect->setRangeOnOwnerThread(1.0f, k_popScale);
    m_pulseEffect->resumeOnOwnerThread();
}

// Pausing the delay also cancels a pop still waiting from an earlier refresh. The scale is reset
// after the effects are paused, since a running one could overwrite it, and m_grown is cleared to
// match the normal size.
void MenuEntryPanel::resetEffects() {
    if (m_delayEffect) m_delayEffect->pauseOnOwnerThread();
    if (m_pulseEffect) m_pulseEffect->pauseOnOwnerThread();
    if (m_scaleEffect) m_scaleEffect->pauseOnOwnerThread();
    setScaleOnOwnerThread(1.0f, 1.0f);
    m_grown = false;
}

void MenuEntryPanel::updateHover() {
    hoverGrowthStep(*this, m_button.get(), m_scaleEffect.get(), k_hoverScale, k_hoverMilliseconds, m_grown);
}

MenuListWidget::~MenuListWidget() {
    m_cellFrames.clear();
    m_entries.clear();
}

void MenuListWidget::update(std::int32_t now, std::int32_t elapsed) {
    FSceneGroup2D::update(now, elapsed);
    for (const MenuEntryPanelRef& entry : m_entries) entry->update(now, elapsed);
}

void MenuListWidget::buildEntries(MenuListOwner* owner) {
    // The owner is replaced even when the entries are kept: setCellFrames reads the new one, while
    // the existing entries keep what they copied from the first.
    m_owner = owner;
    if (!m_entries.empty()) return;
    const FPoint pitch = owner ? owner->menuCellPitch() : FPoint{};
    const FRect first = owner ? owner->menuFirstEntryRect() : FRect{};
    const FImageWidget* frameTemplate = owner ? owner->menuCellFrameTemplate() : nullptr;
    const FRect frameRect = frameTemplate ? frameTemplate->getRect() : FRect{};
    for (std::int32_t i = 0; i < k_entryCount; ++i) {
        // Column and row come from the remainder and the quotient: entry 6 is in column 2, row 1,
        // so it moves by two pitches across and one down.
        const FPoint offset{(i % k_columns) * pitch.x, (i / k_columns) * pitch.y};
        MenuEntryPanelRef entry = makeSharedPtr<MenuEntryPanel>(owner);
        m_entries.push_back(entry);
        // The entry's set-up (its first rectangle) runs now, before the move, also when the list is
        // live and the insertion waits in the call queue (its own run at the insertion does nothing).
        addChild(shareAs<FSceneObject2D>(entry));
        entry->init();
        entry->setPositionOnOwnerThread({first.left + offset.x, first.top + offset.y});
        FImageWidgetRef frame = makeSharedPtr<FImageWidget>();
        m_cellFrames.push_back(frame);
        // The frame is added after its entry and would cover it, which is why the entry is moved
        // to the end of the children below.
        addChild(shareAs<FSceneObject2D>(frame));
        if (frameTemplate) frame->setImageOnOwnerThread(frameTemplate->image(), false);
        // Both corners move by the same offset, so the size stays: a frame from 10 to 110 with a
        // pitch of 120 runs from 130 to 230 in the next column.
        frame->setRectOnOwnerThread({frameRect.left + offset.x, frameRect.top + offset.y, frameRect.right + offset.x,
                                     frameRect.bottom + offset.y});
        // Through the list, so that a live list moves the entry after its queued insertions.
        if (marshalCall(this, &FSceneGroup2D::moveChildToEnd, shareAs<FSceneObject2D>(entry))) requestCallQueueFlush();
    }
}

// Takes over the delegate and frees it at the end, so the caller must not use it afterwards.
// Called before buildEntries it reaches no button.
void MenuListWidget::setOnSelect(const SelectDelegate* delegate) {
    for (const MenuEntryPanelRef& entry : m_entries)
        if (entry->button()) entry->button()->setOnClick(delegate);
    freeDelegate(delegate);
}

void MenuListWidget::resetAll() {
    for (const MenuEntryPanelRef& entry : m_entries) {
        entry->resetEffects();
        entry->setVisibleOnOwnerThread(false);
    }
}

void MenuListWidget::refresh() {
    resetAll();
    // With a visible count of 3 the delays are 0, 50 and 100 ms; a full list ends with entry 11 at
    // 550 ms of effect time. Entries past the count get no delay and stay hidden from resetAll.
    for (std::int32_t i = 0; i < m_visibleCount && i < static_cast<std::int32_t>(m_entries.size()); ++i)
        m_entries[static_cast<std::size_t>(i)]->startDelay(i * k_popInterval);
}

void MenuListWidget::updateHover() {
    if (!isVisible()) return;
    for (std::int32_t i = 0; i < m_visibleCount && i < static_cast<std::int32_t>(m_entries.size()); ++i)
        m_entries[static_cast<std::size_t>(i)]->updateHover();
}

// An index outside 0 to 4, or a missing owner, selects the default picture; without a frame
// template the image stays empty and the frames receive that.
void MenuListWidget::setCellFrames(std::int32_t index) {
    FImageRef image;
    if (index >= 0 && index <= 4 && m_owner) image = m_owner->menuCategoryFrame(index);
    else if (const FImageWidget* frameTemplate = m_owner ? m_owner->menuCellFrameTemplate() : nullptr)
        image = frameTemplate->image();
    for (const FImageWidgetRef& frame : m_cellFrames) frame->setImageOnOwnerThread(image, false);
}
