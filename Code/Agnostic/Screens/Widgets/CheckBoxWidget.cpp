/*
 * Keeps a two-state flag on top of a button and turns each change of it into a skin change. A
 * press and setTicked() both go through showLook(), but only the press calls the delegate.
 */
#include "CheckBoxWidget.h"

#include "Utilities/FCallOnOwnerThread.h"

CheckBoxWidget::~CheckBoxWidget() { freeDelegate(m_onToggle); }

void CheckBoxWidget::onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) {
    FButtonWidget::onPointerDown(device, code, position);
    if (!isEnabled()) return;
    // The flip comes before the delegate call, so a handler that reads isTicked() gets the new
    // state.
    m_ticked = !m_ticked;
    showLook();
    if (m_onToggle) m_onToggle->invoke();
}

void CheckBoxWidget::setLooks(const FButtonSkinRef& tickedLook, const FButtonSkinRef& untickedLook) {
    m_tickedLook = tickedLook;
    m_untickedLook = untickedLook;
}

void CheckBoxWidget::setTicked(bool ticked) {
    if (ticked == m_ticked) return;
    m_ticked = ticked;
    showLook();
}

void CheckBoxWidget::setOnToggle(const ToggleDelegate* delegate) { assignDelegateClone(m_onToggle, delegate); }

void CheckBoxWidget::showLook() { setButtonLookOnOwnerThread(*this, m_ticked ? m_tickedLook : m_untickedLook); }

void setButtonLookOnOwnerThread(FButtonWidget& button, const FButtonSkinRef& look) {
    if (marshalCall(&button, &FButtonWidget::setAsset, look)) requestCallQueueFlush();
}
