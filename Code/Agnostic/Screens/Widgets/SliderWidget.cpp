/*
 * Converts pointer positions into a clamped whole value and draws that value back as a thumb
 * position and a fill width. A press or drag, on the slider itself or forwarded from the thumb,
 * ends in setValueAt, which goes through setValue to the change delegate and then to refresh. A
 * table shared by all sliders records which one currently owns each thumb's listeners, so that
 * sliders rebuilt over the same thumb can be destroyed in either order.
 */
#include "SliderWidget.h"

#include "Graph/FScreen.h"

#include "Utilities/FSyncWindows.h"

#include <cmath>
#include <map>

namespace {

// Which slider each thumb's listeners lead to: a slider gives the listeners back only while they
// are still its own (a rebuilt panel's slider may have taken them over first).
FMutexWindows g_thumbLock;
// Both pointers are only compared, never followed. The slider named in an entry holds a reference
// to the thumb, so the key stays valid until that slider's destructor erases it.
std::map<const FButtonWidget*, const SliderWidget*> g_thumbOwners;

}  // namespace

SliderWidget::SliderWidget(const FButtonWidgetRef& thumb, FSceneObject2D* track, FSceneObject2D* knob,
                           std::int32_t trackWidth)
    : m_thumb(thumb), m_track(track), m_knob(knob) {
    if (m_thumb) {
        {
            // Overwrites the entry of an older slider on this thumb; from here on that slider's
            // destructor leaves the listeners alone.
            FScopedLock guard(g_thumbLock);
            g_thumbOwners[m_thumb.get()] = this;
        }
        FSceneObject2D::PointerButtonListener* down = makeFunctionDelegate(this, &SliderWidget::thumbDown);
        FSceneObject2D::PointerListener* move = makeFunctionDelegate(this, &SliderWidget::thumbMove);
        FSceneObject2D::PointerButtonListener* up = makeFunctionDelegate(this, &SliderWidget::thumbUp);
        m_thumb->setPressHandler(down);
        m_thumb->setPointerMoveListener(move);
        m_thumb->setPointerUpListener(up);
        freeDelegate(down);
        freeDelegate(move);
        freeDelegate(up);
    }
    // With -1, a bar laid out 200 wide but already shortened to 80 by an earlier slider at value
    // 40 of 100 would count 80 as its full width.
    m_trackWidth = trackWidth >= 0 ? trackWidth : (m_track ? m_track->getWidth() : 0);
}

SliderWidget::~SliderWidget() {
    // The thumb belongs to the screen and may outlive the slider: it must not call into it.
    bool ownsListeners = false;
    // If a second slider was built on this thumb, the entry names that one, and neither the entry
    // nor the listeners are touched here.
    if (m_thumb) {
        FScopedLock guard(g_thumbLock);
        const auto found = g_thumbOwners.find(m_thumb.get());
        ownsListeners = found != g_thumbOwners.end() && found->second == this;
        if (ownsListeners) g_thumbOwners.erase(found);
    }
    // ownsListeners can be true only when there is a thumb, so no further null check is needed.
    if (ownsListeners) {
        m_thumb->setPressHandler(nullptr);
        m_thumb->setPointerMoveListener(nullptr);
        m_thumb->setPointerUpListener(nullptr);
    }
    freeDelegate(m_onChange);
}

void SliderWidget::setOnChange(const ChangeDelegate* delegate) { assignDelegateClone(m_onChange, delegate); }

void SliderWidget::setValue(std::int32_t value) {
    if (value != m_value) {
        m_value = value < 0 ? 0 : (value > m_maximum ? m_maximum : value);
        // The value is stored before the delegate runs, so a listener that reads value() gets the
        // clamped number; the picture follows after it.
        if (m_onChange) m_onChange->invoke(m_value);
    }
    refresh();
}

void SliderWidget::refresh() {
    FSceneObject2D* mover = m_knob ? m_knob : m_thumb.get();
    const FRect rect = getRect();
    const std::int32_t steps = m_maximum + 1;
    if (mover) {
        // The width is split into maximum + 1 steps and the mover is centred on the left edge of
        // its step. With left 100, width 202 and maximum 100 a step is 2 wide, so value 50 and a
        // mover 20 wide give x = 100 + 100 - 10 = 190.
        const float stepWidth = static_cast<float>(rect.width()) / static_cast<float>(steps);
        const float along = static_cast<float>(m_value) * stepWidth;
        const std::int32_t x =
            truncToInt(static_cast<float>(rect.left) + along - static_cast<float>(mover->getWidth() / 2));
        const std::int32_t y = rect.top + (rect.height() - mover->getHeight()) / 2;
        mover->setPositionOnOwnerThread({x, y});
    }
    // The fill divides by the maximum, not by the step count, so it reaches its full width at the
    // maximum: 50 of 100 over 200 gives 100. A maximum of 0 would divide by zero, so the bar is
    // then emptied.
    if (m_track && m_maximum > 0)
        m_track->setWidthOnOwnerThread(truncToInt(static_cast<double>(m_value) / m_maximum * m_trackWidth));
    else if (m_track) m_track->setWidthOnOwnerThread(0);
}

void SliderWidget::setValueAt(std::int32_t x) {
    // A slider without width has no place for a value: the pointer is ignored.
    const std::int32_t width = getWidth();
    if (width <= 0) return;
    // Rounds up to the next step: with width 202 and maximum 100, x = 99 gives 49.5 and so 50, the
    // value refresh draws at x = 100. Places beyond either end give values outside the range,
    // which setValue clamps.
    const float q = static_cast<float>(m_maximum + 1) / static_cast<float>(width) * static_cast<float>(x);
    setValue(truncToInt(std::ceil(q)));
}

// A knob at (80, 10) turns a thumb event at (15, 4) into (95, 14). Without a knob the thumb and
// the slider share a parent, so nothing changes.
FPoint SliderWidget::fromThumb(const FPoint& position) const {
    if (!m_knob) return position;
    return {m_knob->getLeft() + position.x, m_knob->getRect().top + position.y};
}

void SliderWidget::onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) {
    FImageWidget::onPointerDown(device, code, position);
    setValueAt(position.x - getLeft());
    m_dragging = true;
    // Capturing the device keeps its moves and its release coming to the slider when the pointer
    // leaves the rectangle in mid-drag.
    if (FScreen* screen = getScreen()) screen->setCaptured(device, this);
}

void SliderWidget::onPointerMove(std::int32_t device, const FPoint& position) {
    FImageWidget::onPointerMove(device, position);
    // Moves without a press before them reach only the base class, so hovering does not change the
    // value.
    if (m_dragging) setValueAt(position.x - getLeft());
}

void SliderWidget::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    FImageWidget::onPointerUp(device, code, position);
    m_dragging = false;
    if (FScreen* screen = getScreen()) {
        // The capture is given up only while it is still the slider's own, so another object that
        // has taken the device keeps it.
        if (screen->captured(device) == this) screen->setCaptured(device, nullptr);
    }
}

// The bound slider arrives as self and the sending thumb is ignored. The call goes through the
// virtual handler, so a press on the thumb acts exactly like one on the slider, capture included.
void SliderWidget::thumbDown(SliderWidget* self, FSceneObject2D*, std::int32_t device, std::int32_t code,
                             const FPoint& p) {
    self->onPointerDown(device, code, self->fromThumb(p));
}

void SliderWidget::thumbMove(SliderWidget* self, FSceneObject2D*, std::int32_t device, const FPoint& p) {
    self->onPointerMove(device, self->fromThumb(p));
}

void SliderWidget::thumbUp(SliderWidget* self, FSceneObject2D*, std::int32_t device, std::int32_t code,
                           const FPoint& p) {
    self->onPointerUp(device, code, self->fromThumb(p));
}
