#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "PopupEntryWidget.h"

#include "Graph/FScreen.h"

PopupEntryWidget::PopupEntryWidget(const FButtonWidgetRef& button, const FSceneObject2DRef& imageWidget,
                                   const FImageRef& normal, const FImageRef& hovered, const FImageRef& pressed,
                                   const FImageRef& spare)
    : m_imageWidget(imageWidget),
      m_button(button),
      m_normal(normal),
      m_hovered(hovered),
      m_pressed(pressed),
      m_spare(spare) {}

PopupEntryWidget::~PopupEntryWidget() = default;

void PopupEntryWidget::onFirstInsert() {
    FSceneGroup2D::onFirstInsert();
    arrange();
}

void PopupEntryWidget::arrange() {
    if (!m_button) return;
    setRectOnOwnerThread(m_button->getRect());
    const FSceneObject2DRef button = shareAs<FSceneObject2D>(m_button);
    for (const FSceneObject2DRef& part : {m_imageWidget, button}) {
        if (!part || part->getParent() == this) continue;
        part->moveToParent(this);
    }
    if (m_imageWidget) {
        m_imageWidget->setIgnoreInputOnOwnerThread(true);
        m_imageWidget->setPositionOnOwnerThread({0, 0});
    }
    m_button->setPositionOnOwnerThread({0, 0});
    centreImage();
    m_button->bringToFrontOnOwnerThread();
    if (m_imageWidget) m_imageWidget->bringToFrontOnOwnerThread();
    setVisibleOnOwnerThread(true);
    m_button->setVisibleOnOwnerThread(true);
    if (m_imageWidget) m_imageWidget->setVisibleOnOwnerThread(true);
    refresh();
    onPointerLeave(0);
}

void PopupEntryWidget::refresh() {
    if (m_button) m_button->setEnabledOnOwnerThread(true);
    show(m_normal);
}

void PopupEntryWidget::show(const FImageRef& image) {
    if (auto* widget = dynamic_cast<FImageWidget*>(m_imageWidget.get())) widget->setImageOnOwnerThread(image, false);
}

void PopupEntryWidget::centreImage() {
    if (!m_imageWidget || !m_button) return;
    const FRect b = m_button->getRect();
    const FPoint size = m_imageWidget->getSize();
    m_imageWidget->setPositionOnOwnerThread({b.left + (b.width() - size.x) / 2, b.top + (b.height() - size.y) / 2});
}

// The entry's own listeners run, then the button gets the event in the entry's coordinates
// (routing it through the group as well would press the button twice).
void PopupEntryWidget::onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) {
    FSceneObject2D::onPointerDown(device, code, position);
    if (!m_button) return;
    m_button->onPointerDown(device, code, toLocal(position));
    // A pressed button holds the device; the entry holds it in its place, so that the moves and
    // the release still pass through the entry (which hands them on to the button) and the
    // release puts the normal picture back. The button's release frees the device.
    FScreen* screen = getScreen();
    if (screen && screen->captured(device) == m_button.get()) screen->setCaptured(device, this);
    if (m_button->isEnabled()) show(m_pressed);
}

void PopupEntryWidget::onPointerEnter(std::int32_t device, const FPoint& position) {
    FSceneObject2D::onPointerEnter(device, position);
    if (!m_button) return;
    m_button->onPointerEnter(device, toLocal(position));
    if (m_button->isEnabled()) show(m_hovered);
}

void PopupEntryWidget::onPointerMove(std::int32_t device, const FPoint& position) {
    FSceneObject2D::onPointerMove(device, position);
    if (m_button && m_button->isEnabled()) m_button->onPointerMove(device, toLocal(position));
}

void PopupEntryWidget::onPointerLeave(std::int32_t device) {
    FSceneObject2D::onPointerLeave(device);
    if (!m_button) return;
    m_button->onPointerLeave(device);
    if (m_button->isEnabled()) {
        centreImage();
        show(m_normal);
    }
}

void PopupEntryWidget::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    FSceneObject2D::onPointerUp(device, code, position);
    if (!m_button) return;
    m_button->onPointerUp(device, code, toLocal(position));
    if (m_button->isEnabled()) show(m_normal);
}
