/*
 * Routes the application's key and pointer events into the widget tree. Apart from pad buttons
 * that act on the focus, a pointer event goes first to the object that captured its device, and
 * otherwise into the group's own delivery if it lies on the logical screen. Keys go to the focus,
 * whose navigation map may move the focus instead, or to the screen itself while the focus is null
 * or hidden. Focus and captured objects are kept as plain pointers, so forgetObject or forgetTree
 * has to run before such an object is gone.
 */
#include "Graph/FScreen.h"

#include "Graph/FScreenHost.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FCallOnOwnerThread.h"

namespace {

bool isDevice(std::int32_t device) { return device >= 0 && device < FSceneObject2D::k_deviceCount; }

enum PointerEvent { k_down, k_move, k_up };

}  // namespace

FScreen::FScreen() : m_focus(this) {}

// The destructor is pure in the class but still needs this body, because the destructors of
// derived screens call it.
FScreen::~FScreen() = default;

// The upper bounds are exclusive: x = 0 is on the screen, x = 800 is not.
bool FScreen::isOnLogicalScreen(const FPoint& position) {
    return position.x >= 0 && position.x < k_logicalWidth && position.y >= 0 && position.y < k_logicalHeight;
}

// Converts a copy, since toParentSpace changes its argument in place. A true result tells the
// caller that the event is consumed and must not enter the tree as well. Moves carry no code, so
// onPointerMove passes 0.
bool FScreen::toCaptured(std::int32_t device, std::int32_t code, const FPoint& position, int kind) {
    FSceneObject2D* object = captured(device);
    if (!object) return false;
    FPoint converted = position;
    object->toParentSpace(converted);
    switch (kind) {
        case k_down:
            object->onPointerDown(device, code, converted);
            break;
        case k_move:
            object->onPointerMove(device, converted);
            break;
        default:
            object->onPointerUp(device, code, converted);
            break;
    }
    return true;
}

void FScreen::onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) {
    // Pad buttons act on the focus as keys do: a bound key moves the focus, else the focus gets
    // the press where the pointer is.
    std::int32_t key = -1;
    // Codes 0 to 3 become keys 0xE003 to 0xE006, so code 2 gives 0xE005; code 6 becomes a space.
    // Other codes leave the key at -1 and take the normal pointer path below.
    if (code >= 0 && code <= 3) key = 0xE003 + code;
    else if (code == 6) key = 0x20;
    // The screen itself is left out because forwarding the press to it would call this method
    // again with the same arguments, without end.
    if (key >= 0 && m_focus && m_focus != this && m_focus->isVisible()) {
        if (FSceneObject2D* target = m_focus->navigationTarget(static_cast<std::uint16_t>(key))) setFocus(target);
        else m_focus->onPointerDown(device, code, position);
        return;
    }
    if (toCaptured(device, code, position, k_down)) return;
    if (isOnLogicalScreen(position)) FSceneGroup2D::onPointerDown(device, code, position);
}

void FScreen::onPointerMove(std::int32_t device, const FPoint& position) {
    // The device is checked before it indexes m_pointerInside. A captured device returns here, so
    // its inside flag stays as it was for as long as the capture lasts.
    if (!isDevice(device) || toCaptured(device, 0, position, k_move)) return;
    if (isOnLogicalScreen(position)) {
        if (!m_pointerInside[device]) {
            m_pointerInside[device] = 1;
            onPointerEnter(device, position);
        }
        FSceneGroup2D::onPointerMove(device, position);
    } else if (m_pointerInside[device]) {
        onPointerLeave(device);
    }
}

void FScreen::onPointerLeave(std::int32_t device) {
    if (!isDevice(device) || !m_pointerInside[device]) return;
    m_pointerInside[device] = 0;
    FSceneGroup2D::onPointerLeave(device);
}

void FScreen::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    if (toCaptured(device, code, position, k_up)) return;
    if (isOnLogicalScreen(position)) FSceneGroup2D::onPointerUp(device, code, position);
}

void FScreen::onInput6(std::int32_t device) {
    if (isPointerInside(device)) onPointerLeave(device);
}

void FScreen::setFocus(FSceneObject2D* object) {
    if (object == m_focus) return;
    // The pointer changes between the two calls: during onFocus(false) focus() still gives the old
    // object, during onFocus(true) the new one.
    if (m_focus) m_focus->onFocus(false);
    m_focus = object ? object : this;
    m_focus->onFocus(true);
    onFocusChanged(m_focus);
}

void FScreen::onFocusChanged(FSceneObject2D*) {}
void FScreen::onKeyPreview(std::uint16_t) {}

void FScreen::onKey(std::uint16_t key) {
    // The focus is read only after the preview, so a focus set in onKeyPreview already receives
    // this key.
    onKeyPreview(key);
    if (m_focus && m_focus->isVisible()) {
        if (FSceneObject2D* target = m_focus->navigationTarget(key)) setFocus(target);
        else m_focus->onKeyDown(key);
    } else {
        onKeyDown(key);
    }
}

void FScreen::onKeyRepeated(std::uint16_t key) {
    if (m_focus && m_focus->isVisible()) m_focus->onKeyRepeat(key);
    else onKeyRepeat(key);
}

void FScreen::onKeyReleased(std::uint16_t key) {
    if (m_focus && m_focus->isVisible()) m_focus->onKeyUp(key);
    else onKeyUp(key);
}

// Every entry is compared, as one object can hold several devices. The focus becomes null rather
// than the screen and no onFocus call is made; the key methods test for null and fall back to the
// screen.
void FScreen::forgetObject(const FSceneObject2D* object) {
    for (FSceneObject2D*& entry : m_captured) {
        if (entry == object) entry = nullptr;
    }
    if (m_focus == object) m_focus = nullptr;
}

void FScreen::forgetTree(const FSceneObject2D& object) {
    forgetObject(&object);
    if (const auto* group = dynamic_cast<const FSceneGroup2D*>(&object)) {
        for (std::int32_t i = 0; static_cast<std::size_t>(i) < group->childCount(); ++i) {
            if (const FSceneObject2DRef child = group->getChildAt(i)) forgetTree(*child);
        }
    }
}

void FScreen::setCaptured(std::int32_t device, FSceneObject2D* object) {
    if (isDevice(device)) m_captured[device] = object;
}

FSceneObject2D* FScreen::captured(std::int32_t device) const { return isDevice(device) ? m_captured[device] : nullptr; }

bool FScreen::isPointerInside(std::int32_t device) const { return isDevice(device) && m_pointerInside[device] != 0; }

FScreen::Camera FScreen::camera() const {
    return callLocked(this, [](const FScreen* self) { return self->m_camera; });
}

std::int32_t FScreen::viewWidth() const {
    return callLocked(this, [](const FScreen* self) { return self->m_viewWidth; });
}

void FScreen::setViewWidth(std::int32_t width) { m_viewWidth = width; }

void FScreen::setViewWidthOnOwnerThread(std::int32_t width) { marshalCall(this, &FScreen::setViewWidth, width); }

void FScreen::setViewValueOnOwnerThread(std::int32_t value) { marshalCall(this, &FScreen::setViewValue, value); }

// Must read exactly three 32-bit values for each camera to stay in step with the stream. A stored
// y of 2500 becomes 2.5, while x is taken unscaled. A count of zero or below adds nothing and
// keeps the current camera.
void FScreen::loadCameras(FInStreambuf& in) {
    const std::int16_t count = in.readS16();
    for (std::int16_t i = 0; i < count; ++i) {
        Camera camera;
        camera.x = in.readS32();
        camera.y = in.readS32() / 1000.0;
        camera.z = in.readS32() / 1000.0;
        addCamera(camera);
        if (i == 0) m_camera = camera;  // each file's first camera becomes current
    }
}

void FScreen::addCamera(const Camera& camera) {
    m_cameras.push_back(camera);
    if (m_cameras.size() == 1) m_camera = camera;
}

bool FScreen::isApplicationActive() {
    const FScreenHost* host = FScreenHost::instance();
    return !host || host->isActive();
}

FSceneObject2D::CursorRef FScreen::defaultCursorImage(std::int32_t device) {
    const FScreenHost* host = FScreenHost::instance();
    return host ? host->deviceCursor(device) : CursorRef();
}
