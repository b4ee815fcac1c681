/*
 * Implements the shared behaviour of 2D scene objects: the rectangle, visibility, pointer events,
 * dragging, sibling order and reading from screen files. Setters write the state directly, while
 * their OnOwnerThread twins hand the same setter to marshalCall. The rectangle goes through a
 * sequence-counted store, so readers on other threads get four matching edges. Pointer events
 * reach the listener first, then the built-in drag logic, which moves the object through a twin. A
 * drag runs from a press through moves to a release, sharing the drag state, start position and
 * grab offset.
 */
#include "Graph/FSceneObject2D.h"

#include "Graph/FSceneGroup2D.h"
#include "Graph/FScreen.h"
#include "Graph/FDebugLinkService.h"
#include "Graph/FGraphicsService.h"
#include "Graph/FInputService.h"
#include "Graph/FScreenObjectTable.h"
#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FCallQueueService.h"
#include "Win32/Windows.h"

#include <algorithm>

// Reads optimistically without blocking the writer: the four edges count only if the sequence was
// even before them and unchanged after them. If it was 4 before and a full write made it 6
// meanwhile, the edges may be mixed, so the loop starts again.
FRect FPublishedRect::load() const noexcept {
    for (;;) {
        const std::uint32_t before = m_sequence.load(std::memory_order_acquire);
        if (before & 1u) {
            // Gives up the rest of the time slice, so that a writer waiting for this processor can
            // finish.
            Sleep(0);  // a writer is between its two sequence steps
            continue;
        }
        // Acquire reads keep the second sequence read after them (no fence: the thread checker
        // cannot follow fences, and on this processor both forms are plain moves).
        const FRect rect{m_left.load(std::memory_order_acquire), m_top.load(std::memory_order_acquire),
                         m_right.load(std::memory_order_acquire), m_bottom.load(std::memory_order_acquire)};
        // Equal values mean that no store began between the two reads. This must stay after the
        // edge reads, or a write during them would go unnoticed.
        if (m_sequence.load(std::memory_order_relaxed) == before) return rect;
    }
}

void FPublishedRect::store(const FRect& rect) noexcept {
    // A relaxed read is enough because only one thread writes at a time. One store takes the
    // sequence from 4 to 5, writes the edges, then sets 6. Wrapping past the 32-bit maximum keeps
    // the odd and even meaning.
    const std::uint32_t sequence = m_sequence.load(std::memory_order_relaxed);
    m_sequence.store(sequence + 1, std::memory_order_relaxed);
    // Release writes keep the odd sequence ahead of them.
    m_left.store(rect.left, std::memory_order_release);
    m_top.store(rect.top, std::memory_order_release);
    m_right.store(rect.right, std::memory_order_release);
    m_bottom.store(rect.bottom, std::memory_order_release);
    // The release order makes the four edges visible before the even value, so a reader that
    // acquires this value also sees the edges belonging to it.
    m_sequence.store(sequence + 2, std::memory_order_release);
}

namespace {

// Guards the index into the cursor image array.
bool isDevice(std::int32_t device) { return device >= 0 && device < FSceneObject2D::k_deviceCount; }

// A null listener means that nobody subscribed, and the event is dropped silently.
template <class Signature, class... Args>
void notify(const FDelegate<Signature>* listener, Args&&... args) {
    if (listener) listener->invoke(std::forward<Args>(args)...);
}

}  // namespace

// Without a graphics service the answer is 0, so callers cannot tell that case from a setting of
// 0.
std::uint32_t statisticsOverlaySetting() {
    FGraphicsService* graphics = getService<FGraphicsService>(FEngineServices::k_slotGraphics);
    return graphics ? graphics->statisticsOverlay() : 0;
}

void requestCallQueueFlush() {
    if (const FServiceUse<FCallQueueService> service(FEngineServices::k_slotCallQueue); service)
        service->requestFlush();
}

// The screen is reached through the parent, so an object that was already removed has nothing to
// be forgotten by. The delegates freed here are the clones made by the listener setters.
FSceneObject2D::~FSceneObject2D() {
    if (FSceneGroup2D* parent = getParent()) {
        if (FScreen* screen = parent->getScreen()) screen->forgetObject(this);
    }
    freeDelegate(m_onDragStart);
    freeDelegate(m_onOverTarget);
    freeDelegate(m_onDragEnd);
    freeDelegate(m_onDropped);
    freeDelegate(m_onPointerDown);
    freeDelegate(m_onPointerEnter);
    freeDelegate(m_onPointerMove);
    freeDelegate(m_onPointerUp);
    freeDelegate(m_onPointerLeave);
}

void FSceneObject2D::onFirstInsert() {}

const FScreen* FSceneObject2D::getScreenConst() const {
    const FSceneGroup2D* parent = getParent();
    return parent ? parent->getScreenConst() : nullptr;
}

FScreen* FSceneObject2D::getScreen() {
    FSceneGroup2D* parent = getParent();
    return parent ? parent->getScreen() : nullptr;
}

void FSceneObject2D::toParentSpace(FPoint& point) const {
    if (const FSceneGroup2D* parent = getParent()) point = parent->convertFrom(point, nullptr);
}

// The release store pairs with the acquire load in getParent, so a thread that sees the new
// pointer also sees what was written to the group before this call.
void FSceneObject2D::setParent(FSceneGroup2D* parent) { m_parent.store(parent, std::memory_order_release); }

bool FSceneObject2D::overlaps(const FSceneObject2D& other) const {
    const FRect a = getRect();
    const FRect b = other.getRect();
    // Inclusive comparisons: a right edge of 10 against a left edge of 10 overlaps. Both
    // rectangles are used as stored, without conversion, so the result is meaningful for objects
    // in the same coordinate space.
    return a.bottom >= b.top && a.top <= b.bottom && a.right >= b.left && a.left <= b.right;
}

void FSceneObject2D::setAlpha(std::uint8_t alpha) { m_alpha.store(alpha, std::memory_order_relaxed); }

std::int32_t FSceneObject2D::getAlpha() const {
    return callLocked(this, [](const FSceneObject2D* self) {
        return static_cast<std::int32_t>(self->m_alpha.load(std::memory_order_relaxed));
    });
}

// Climbs the tree recursively, adding one offset per level: a position of (10, 5) under a parent
// at absolute (100, 50) gives (110, 55).
FPoint FSceneObject2D::getAbsolutePosition() const {
    const FPoint own = getPosition();
    const FSceneGroup2D* parent = getParent();
    return parent ? parent->getAbsolutePosition() + own : own;
}

void FSceneObject2D::setVisibleOnOwnerThread(bool visible) {
    // The flush is requested only when marshalCall returns true. The setter is virtual, so an
    // override of setVisible is the one that runs.
    if (marshalCall(this, &FSceneObject2D::setVisible, static_cast<std::uint8_t>(visible ? 1 : 0)))
        requestCallQueueFlush();
}

void FSceneObject2D::setIgnoreInputOnOwnerThread(bool ignore) {
    marshalCall(this, &FSceneObject2D::setIgnoreInput, static_cast<std::uint8_t>(ignore ? 1 : 0));
}

bool FSceneObject2D::isSelectCode(std::int32_t code) { return code == 6 || code == 8 || code == 13 || code == 19; }

void FSceneObject2D::onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) {
    // Runs for any code, before the select and draggable checks, so a listener that changes the
    // draggable flag affects this very press.
    notify(m_onPointerDown, this, device, code, position);
    if (!isSelectCode(code) || !m_draggable) return;
    m_dragState = 1;
    m_dragStart = getPosition();
    // Keeps the grabbed spot under the pointer. With the object at (100, 50) and a press at (110,
    // 65) the offset is (10, 15); a move to (130, 80) then places the object at (120, 65).
    m_grabOffset = position - m_dragStart;
    // Capture is set before the drag-start listener runs, so that listener finds the drag fully
    // established.
    if (FScreen* screen = getScreen()) screen->setCaptured(device, this);
    notify(m_onDragStart, this, device);
}

void FSceneObject2D::onPointerEnter(std::int32_t device, const FPoint& position) {
    notify(m_onPointerEnter, this, device, position);
    // The input service shows one cursor: the mouse's.
    const FServiceUse<FInputService> input(FEngineServices::k_slotInput);
    if (!input || device != 0) return;
    CursorRef image = cursorImage(device);
    // The object's own image wins over the screen's default. If both are empty, the current cursor
    // stays.
    if (!image) image = FScreen::defaultCursorImage(device);
    if (image) input->setCursor(image);
}

void FSceneObject2D::onPointerMove(std::int32_t device, const FPoint& position) {
    notify(m_onPointerMove, this, device, position);
    if (!m_draggable || m_dragState != 1) return;
    setPositionOnOwnerThread(position - m_grabOffset);
    // The move above may still be queued, in which case the overlap test sees the rectangle from
    // before it. The listener is called again on every move while a target is overlapped.
    dropTargetsOverlapped(device, m_onOverTarget);
}

void FSceneObject2D::onPointerLeave(std::int32_t device) { notify(m_onPointerLeave, this, device); }

void FSceneObject2D::onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) {
    notify(m_onPointerUp, this, device, code, position);
    // Any select code ends the drag, not just the one that started it.
    if (!isSelectCode(code) || !m_draggable || m_dragState != 1) return;
    // State and capture are cleared before the listeners run, so isDragging() is already false in
    // the dropped and drag-end listeners.
    m_dragState = 0;
    if (FScreen* screen = getScreen()) screen->setCaptured(device, nullptr);
    dropTargetsOverlapped(device, m_onDropped);
    notify(m_onDragEnd, this, device);
    // Comes last, so the drop test uses the place where the object was released and not its start
    // position. Only the value 1 turns snapping back on.
    if (m_snapBack == 1) setPositionOnOwnerThread(m_dragStart);
}

void FSceneObject2D::dropTargetsOverlapped(std::int32_t device, DropListener* listener) {
    if (!listener) return;
    // Several overlapped targets get one call each, in the order they were added. The listener
    // must not add drop targets to this object, since growing the vector would invalidate the
    // loop.
    for (FSceneObject2D* target : m_dropTargets) {
        if (target && overlaps(*target)) listener->invoke(this, target, device);
    }
}

// Empty defaults let the callers invoke these hooks without checks, and derived objects override
// what they need.
void FSceneObject2D::onKeyDown(std::uint16_t) {}
void FSceneObject2D::onKeyRepeat(std::uint16_t) {}
void FSceneObject2D::onKeyUp(std::uint16_t) {}
void FSceneObject2D::onSizeChanged() {}
void FSceneObject2D::onGeometryChanged() {}
void FSceneObject2D::onScreenFilesLoaded() {}
void FSceneObject2D::onDeactivate() {}

// Focus is passed on as device 0, so the move and leave listeners also fire on focus changes. The
// enter handler is not called, so gaining focus does not set the cursor.
void FSceneObject2D::onFocus(bool gained) {
    if (gained) {
        const FRect r = getRect();
        onPointerMove(0, {r.width() / 2, r.height() / 2});
    } else {
        onPointerLeave(0);
    }
}

void FSceneObject2D::reportToDebugLink() {
    if (const FServiceUse<FDebugLinkService> link(FEngineServices::k_slotDebugLink); link) {
        FString name;
        describe(name);
        link->addWidget(getParent(), this, name);
    }
}

// A visible object with edges 10, 20, 110, 70 gives ": 10, 20 | 100 x 50 | visible | ". Rectangle
// and visibility are read separately and may come from different moments.
void FSceneObject2D::describe(FString& text) const {
    const FRect r = getRect();
    FStringFormatter out(text);
    out << ": " << r.left << ", " << r.top << " | " << r.width() << " x " << r.height() << " | "
        << (isVisible() ? "visible" : "invisible") << " | ";
    out.appendAndClose();
}

void FSceneObject2D::setCursorImage(std::int32_t device, const CursorRef& image) {
    if (isDevice(device)) m_cursorImages[device] = image;
}

FSceneObject2D::CursorRef FSceneObject2D::cursorImage(std::int32_t device) const {
    return isDevice(device) ? m_cursorImages[device] : CursorRef();
}

void FSceneObject2D::setVisible(std::uint8_t visible) { m_visible.store(visible, std::memory_order_relaxed); }

// Visibility plays no part here: a hidden object can still be hit unless it ignores input.
bool FSceneObject2D::hitTest(const FPoint& point) const { return !ignoresInput() && getRect().contains(point); }

void FSceneObject2D::playUiSound(SoundRef sound) {
    if (FSceneGroup2D* parent = getParent()) parent->playUiSound(std::move(sound));
}

void FSceneObject2D::setRect(const FRect& r) {
    // An equal rectangle runs no hooks. When anything differs both run, even if only the position
    // changed.
    if (rect() == r) return;
    // The setters store before calling the hooks, so an override reads the new rectangle.
    writeRect(r);
    onSizeChanged();
    onGeometryChanged();
}

void FSceneObject2D::setPosition(const FPoint& position) {
    const FRect r = rect();
    writeRect(FRect::fromPositionAndSize(position, {r.width(), r.height()}));
    onGeometryChanged();
}

void FSceneObject2D::moveBy(const FPoint& delta) {
    const FRect r = rect();
    writeRect({r.left + delta.x, r.top + delta.y, r.right + delta.x, r.bottom + delta.y});
    onGeometryChanged();
}

void FSceneObject2D::setLeft(std::int32_t left) {
    const FRect r = rect();
    // Moves the right edge along: edges 10 to 60 with a new left of 30 become 30 to 80.
    writeRect({left, r.top, left + r.width(), r.bottom});
    onGeometryChanged();
}

void FSceneObject2D::setTopLeft(const FPoint& topLeft) {
    const FRect r = rect();
    // This resizes the object: edges 10, 10, 60, 40 with a new corner of (20, 15) shrink it from
    // 50 x 30 to 40 x 25, hence the size hook.
    writeRect({topLeft.x, topLeft.y, r.right, r.bottom});
    onSizeChanged();
    onGeometryChanged();
}

void FSceneObject2D::setSize(const FPoint& size) {
    const FRect r = rect();
    writeRect(FRect::fromPositionAndSize({r.left, r.top}, size));
    onSizeChanged();
    onGeometryChanged();
}

void FSceneObject2D::setWidth(std::int32_t width) {
    const FRect r = rect();
    // Going through setSize runs both hooks, as for any other size change.
    setSize({width, r.height()});
}

void FSceneObject2D::setHeight(std::int32_t height) {
    const FRect r = rect();
    setSize({r.width(), height});
}

void FSceneObject2D::setCenter(const FPoint& center) {
    FRect r = rect();
    r.centerOn(center);
    writeRect(r);
    onGeometryChanged();
}

void FSceneObject2D::setIgnoreInput(std::uint8_t ignore) { m_ignoreInput.store(ignore, std::memory_order_relaxed); }

void FSceneObject2D::setRectOnOwnerThread(const FRect& r) { marshalCall(this, &FSceneObject2D::setRect, r); }
void FSceneObject2D::setPositionOnOwnerThread(const FPoint& p) { marshalCall(this, &FSceneObject2D::setPosition, p); }
void FSceneObject2D::setLeftOnOwnerThread(std::int32_t left) { marshalCall(this, &FSceneObject2D::setLeft, left); }
void FSceneObject2D::setTopLeftOnOwnerThread(const FPoint& p) { marshalCall(this, &FSceneObject2D::setTopLeft, p); }
void FSceneObject2D::setSizeOnOwnerThread(const FPoint& size) { marshalCall(this, &FSceneObject2D::setSize, size); }
void FSceneObject2D::setWidthOnOwnerThread(std::int32_t w) { marshalCall(this, &FSceneObject2D::setWidth, w); }
void FSceneObject2D::setHeightOnOwnerThread(std::int32_t h) { marshalCall(this, &FSceneObject2D::setHeight, h); }
void FSceneObject2D::setAlphaOnOwnerThread(std::uint8_t alpha) { marshalCall(this, &FSceneObject2D::setAlpha, alpha); }

void FSceneObject2D::bringToFront() {
    // The parent is looked up when the call runs, so a queued twin acts on the group that holds
    // the object at that time.
    if (FSceneGroup2D* parent = getParent()) parent->moveChildToEnd(parent->findChild(this));
}

void FSceneObject2D::sendToBack() {
    if (FSceneGroup2D* parent = getParent()) parent->moveChildToStart(parent->findChild(this));
}

void FSceneObject2D::placeBefore(FSceneObject2D* other) {
    if (FSceneGroup2D* parent = getParent()) parent->moveChildBefore(parent->findChild(this), parent->findChild(other));
}

void FSceneObject2D::bringToFrontOnOwnerThread() { marshalCall(this, &FSceneObject2D::bringToFront); }
void FSceneObject2D::sendToBackOnOwnerThread() { marshalCall(this, &FSceneObject2D::sendToBack); }
void FSceneObject2D::reorderOnOwnerThread(FSceneObject2D* other) {
    marshalCall(this, &FSceneObject2D::placeBefore, other);
}

void FSceneObject2D::moveToParent(FSceneGroup2D* parent) {
    FSceneGroup2D* old = getParent();
    // An object without a parent is left alone, even when a new parent is given.
    if (!old) return;
    // The handle keeps the object alive between its removal and its insertion.
    const FSceneObject2DRef self = old->findChild(this);
    old->removeChildOnOwnerThread(self);
    // Clears the old link before the insertion, so that addChild receives an object without a
    // parent.
    setParent(nullptr);
    if (parent && self) parent->addChild(self);
    if (const FServiceUse<FDebugLinkService> link(FEngineServices::k_slotDebugLink); link)
        link->reparentWidget(this, parent);
}

FRect FSceneObject2D::getRect() const {
    return callLocked(this, [](const FSceneObject2D* self) { return self->rect(); });
}

FPoint FSceneObject2D::getPosition() const {
    // One read supplies both coordinates, so they belong to the same rectangle; separate getters
    // could straddle a write.
    const FRect r = getRect();
    return {r.left, r.top};
}

FPoint FSceneObject2D::getSize() const {
    const FRect r = getRect();
    return {r.width(), r.height()};
}

std::int32_t FSceneObject2D::getWidth() const { return getRect().width(); }
std::int32_t FSceneObject2D::getHeight() const { return getRect().height(); }
std::int32_t FSceneObject2D::getLeft() const { return getRect().left; }
std::int32_t FSceneObject2D::getBounds() const { return getRect().right; }
FPoint FSceneObject2D::getCenter() const { return getRect().center(); }

bool FSceneObject2D::isVisible() const {
    return callLocked(this,
                      [](const FSceneObject2D* self) { return self->m_visible.load(std::memory_order_relaxed) != 0; });
}

FColorRGBA FSceneObject2D::getColor() const { return callLocked(this, &FSceneObject2D::readColor); }

// Goes through the virtual hitTest, so a derived shape test applies here too.
bool FSceneObject2D::containsPoint(const FPoint& point) const { return hitTest(point); }

void FSceneObject2D::setPressHandler(const PointerButtonListener* l) { assignDelegateClone(m_onPointerDown, l); }
void FSceneObject2D::setPointerEnterListener(const PointerListener* l) { assignDelegateClone(m_onPointerEnter, l); }
void FSceneObject2D::setPointerMoveListener(const PointerListener* l) { assignDelegateClone(m_onPointerMove, l); }
void FSceneObject2D::setPointerUpListener(const PointerButtonListener* l) { assignDelegateClone(m_onPointerUp, l); }
void FSceneObject2D::setPointerLeaveListener(const PointerLeaveListener* l) {
    assignDelegateClone(m_onPointerLeave, l);
}
void FSceneObject2D::setDragStartListener(const DragListener* l) { assignDelegateClone(m_onDragStart, l); }
void FSceneObject2D::setDragEndListener(const DragListener* l) { assignDelegateClone(m_onDragEnd, l); }
void FSceneObject2D::setOverTargetListener(const DropListener* l) { assignDelegateClone(m_onOverTarget, l); }
void FSceneObject2D::setDroppedListener(const DropListener* l) { assignDelegateClone(m_onDropped, l); }

void FSceneObject2D::setNavigation(std::uint16_t key, FSceneObject2D* target) {
    // The map stores plain pointers and does not keep the target alive.
    if (target) m_navigation[key] = target;
    else m_navigation.erase(key);
}

FSceneObject2D* FSceneObject2D::navigationTarget(std::uint16_t key) const {
    const auto found = m_navigation.find(key);
    return found == m_navigation.end() ? nullptr : found->second;
}

void FSceneObject2D::load(FInStreambuf& in, ScreenObjectTable&, std::vector<std::int32_t>&) {
    // Position and size are read in file order as signed 16-bit values and turned into edges: 10,
    // 20, 100, 50 becomes 10, 20, 110, 70.
    const std::int32_t x = in.readS16();
    const std::int32_t y = in.readS16();
    const std::int32_t w = in.readS16();
    const std::int32_t h = in.readS16();
    setRectOnOwnerThread({x, y, x + w, y + h});
    in.readU8();
    // Only the value 1 means visible; any other byte hides the object.
    setVisibleOnOwnerThread(in.readU8() == 1);
}

void FSceneObject2D::resolveIds(const ScreenObjectTable& table) {
    for (const auto& [key, id] : m_navigationIds) {
        // Id 0 leaves the key's present entry untouched, whereas an id that yields no object
        // passes null and erases it.
        if (id == 0) continue;
        setNavigation(key, findScreenWidgetById(table, id).get());
    }
}
