// FSceneObject2D: the 2D object of the scene graph. It has a rectangle in its parent's
// coordinates, visibility, alpha and input transparency, a half-open hit test, pointer events
// with optional listeners, built-in drag and drop, a cursor image per pointer device and a
// key-navigation map that screens use for focus moves. Images, text, buttons and groups derive
// from it; it is abstract (draw).
//
// Threads: the object's visible state is changed only on the thread that drains the call queue
// (or by whoever builds it before it is attached). Other threads use the OnOwnerThread twins,
// which queue the call while the object is attached. Pointer and key events, with their
// listeners, run on the application thread; they change only the event state (drag state) and
// move a dragged object through its twin. The getters may be called from any thread.
#pragma once

#include "Utilities/FGraphSceneObjectBase.h"
#include "Graph/FPoint.h"
#include "Graph/FRect.h"
#include "Utilities/FDelegate.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

class F2DRenderer;
class FCursor;
class FInStreambuf;
class ScreenObjectTable;
class FSceneGroup2D;
class FScreen;
class FSoundAsset;

constexpr FPoint operator+(const FPoint& a, const FPoint& b) { return {a.x + b.x, a.y + b.y}; }
constexpr FPoint operator-(const FPoint& a, const FPoint& b) { return {a.x - b.x, a.y - b.y}; }

// The value truncated toward zero, saturated to the int32 range; NaN gives 0. Scene geometry
// computed in floating point goes back to integers through it.
inline std::int32_t truncToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// Any thread: asks the call queue's owner to drain the queue after the application thread's
// current job (the twins that queue a change the player must see soon).
void requestCallQueueFlush();

// A rectangle written by one thread and read by any: a reader never sees a half-written value.
// Writes come from one thread at a time (the draining thread, or the builder before attach);
// readers retry while a write is in progress.
class FPublishedRect {
public:
    FRect load() const noexcept;
    void store(const FRect& rect) noexcept;

private:
    std::atomic<std::uint32_t> m_sequence{0};  // odd while a write is in progress
    std::atomic<std::int32_t> m_left{0};
    std::atomic<std::int32_t> m_top{0};
    std::atomic<std::int32_t> m_right{0};
    std::atomic<std::int32_t> m_bottom{0};
};

// A colour as four bytes: red, green, blue and alpha.
struct FColorRGBA {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;
    bool operator==(const FColorRGBA&) const = default;
};

class FSceneObject2D : public virtual FGraphSceneObjectBase {
public:
    static constexpr int k_deviceCount = 4;

    using PointerButtonListener =
        FDelegate<void(FSceneObject2D* object, std::int32_t device, std::int32_t code, const FPoint& position)>;
    using PointerListener = FDelegate<void(FSceneObject2D* object, std::int32_t device, const FPoint& position)>;
    using PointerLeaveListener = FDelegate<void(FSceneObject2D* object, std::int32_t device)>;
    using DragListener = FDelegate<void(FSceneObject2D* object, std::int32_t device)>;
    using DropListener = FDelegate<void(FSceneObject2D* object, FSceneObject2D* target, std::int32_t device)>;
    using CursorRef = FSharedPtr<FCursor>;
    using SoundRef = FSharedPtr<FSoundAsset>;

    // Any thread: a detached object without parent, visible, opaque, with an empty rectangle.
    FSceneObject2D() = default;
    // The thread that drops the last handle. A screen above the object forgets it (focus,
    // captured entries); listeners, handles and the navigation map are released.
    ~FSceneObject2D() override;

    // Draining thread: called by the group at the object's first insertion.
    virtual void onFirstInsert();
    // Any thread: the screen at the root of the object's tree, or null.
    virtual const FScreen* getScreenConst() const;
    virtual FScreen* getScreen();
    // Application thread: converts a point in screen coordinates into the parent's coordinates
    // (the space of this object's rectangle); unchanged without a parent.
    virtual void toParentSpace(FPoint& point) const;
    // Draining thread (or the builder): the group that holds the object; not owning.
    virtual void setParent(FSceneGroup2D* parent);
    // Any thread: whether the two rectangles, as stored, overlap; touching edges count.
    virtual bool overlaps(const FSceneObject2D& other) const;
    // Draining thread: the alpha byte (0 transparent, 255 opaque).
    virtual void setAlpha(std::uint8_t alpha);
    // Any thread.
    virtual std::int32_t getAlpha() const;
    // Any thread: the top-left corner in screen coordinates.
    virtual FPoint getAbsolutePosition() const;
    // Any thread: twins of setVisible (asks for a flush when queued) and setIgnoreInput.
    virtual void setVisibleOnOwnerThread(bool visible);
    virtual void setIgnoreInputOnOwnerThread(bool ignore);

    // Application thread: pointer events. The device is 0 to 3 (0 is the mouse), the code an
    // engine input code, the position in the parent's coordinates.
    virtual void onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position);
    virtual void onPointerEnter(std::int32_t device, const FPoint& position);
    virtual void onPointerMove(std::int32_t device, const FPoint& position);
    virtual void onPointerLeave(std::int32_t device);
    virtual void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position);
    // Application thread: key events with 16-bit engine key codes, delivered by the screen.
    virtual void onKeyDown(std::uint16_t key);
    virtual void onKeyRepeat(std::uint16_t key);
    virtual void onKeyUp(std::uint16_t key);
    // Draining thread: hooks of the rectangle setters.
    virtual void onSizeChanged();
    virtual void onGeometryChanged();
    // The screen has (re)loaded its screen files; groups pass it on. The screen's thread.
    virtual void onScreenFilesLoaded();
    // The screen is switched away after it was shown; groups pass it on. Draining thread.
    virtual void onDeactivate();
    // Application thread: focus gained lights the object as a pointer over its centre would;
    // focus lost leaves it.
    virtual void onFocus(bool gained);
    // Draining thread: announces the object (a group: and everything below it) to the remote
    // debug link, when there is one.
    virtual void reportToDebugLink();
    // Any thread: a one-line description for the debug link.
    virtual void describe(FString& text) const;
    // Any thread that owns the object's set-up: the cursor shown while a device is over the
    // object. Devices outside 0 to 3 are ignored.
    virtual void setCursorImage(std::int32_t device, const CursorRef& image);
    // Draining thread.
    virtual void setVisible(std::uint8_t visible);
    // Any thread: the point (in the parent's coordinates) is inside the rectangle, half-open;
    // always false while the object ignores input.
    virtual bool hitTest(const FPoint& point) const;
    // Draining thread.
    virtual void draw(F2DRenderer& renderer) = 0;
    // Application thread: plays an interface sound through the screen.
    virtual void playUiSound(SoundRef sound);
    // The thread that loads screen files: reads the object's record of a screen file (the 2D
    // object's fields: rectangle, a skipped byte, visibility); derived widgets read their own
    // fields after those of their base. Groups enter the objects they create into the table and
    // their ids into `idList`.
    virtual void load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList);
    // After a screen file was read: the navigation targets read as object ids become the objects
    // of the table (an id without an object: no target).
    virtual void resolveIds(const ScreenObjectTable& table);

    // Rectangle setters, draining thread; each twin may be called from any thread.
    void setRect(const FRect& rect);  // hooks only when the rectangle changes
    void setPosition(const FPoint& position);  // size kept
    void moveBy(const FPoint& delta);
    void setLeft(std::int32_t left);  // width kept
    void setTopLeft(const FPoint& topLeft);  // right and bottom kept
    void setSize(const FPoint& size);
    void setWidth(std::int32_t width);
    void setHeight(std::int32_t height);
    void setCenter(const FPoint& center);
    void setIgnoreInput(std::uint8_t ignore);
    void setRectOnOwnerThread(const FRect& rect);
    void setPositionOnOwnerThread(const FPoint& position);
    void setLeftOnOwnerThread(std::int32_t left);
    void setTopLeftOnOwnerThread(const FPoint& topLeft);
    void setSizeOnOwnerThread(const FPoint& size);
    void setWidthOnOwnerThread(std::int32_t width);
    void setHeightOnOwnerThread(std::int32_t height);
    void setAlphaOnOwnerThread(std::uint8_t alpha);

    // Order among the parent's children (the last is drawn last and hit first). Draining
    // thread; the twins from any thread. Nothing without a parent.
    void bringToFront();
    void sendToBack();
    void placeBefore(FSceneObject2D* other);
    void bringToFrontOnOwnerThread();
    void sendToBackOnOwnerThread();
    void reorderOnOwnerThread(FSceneObject2D* other);
    // Any thread: moves the object from its parent into `parent` (null: only removes it).
    void moveToParent(FSceneGroup2D* parent);

    // Getters, any thread.
    FRect getRect() const;
    FPoint getPosition() const;
    FPoint getSize() const;
    std::int32_t getWidth() const;
    std::int32_t getHeight() const;
    std::int32_t getLeft() const;
    std::int32_t getBounds() const;  // the right edge
    FPoint getCenter() const;
    bool isVisible() const;
    // The object's colour (opaque black until a derived object sets it), read through the
    // object's lock when it asks for one.
    FColorRGBA getColor() const;
    bool ignoresInput() const { return m_ignoreInput.load(std::memory_order_relaxed) != 0; }
    FSceneGroup2D* getParent() const { return m_parent.load(std::memory_order_acquire); }
    bool containsPoint(const FPoint& point) const;
    // The cursor image of a device's state becomes empty.
    void clearStateImage(std::int32_t device) { setCursorImage(device, CursorRef()); }
    // The cursor image of a device (empty outside 0 to 3).
    CursorRef cursorImage(std::int32_t device) const;

    // Set-up by the object's owner, before it is shown or on the application thread.
    // Listeners are stored as clones (null clears); the caller keeps its own delegates. The press
    // handler is the pointer-down listener: it runs first in onPointerDown.
    void setPressHandler(const PointerButtonListener* listener);
    void setPointerEnterListener(const PointerListener* listener);
    void setPointerMoveListener(const PointerListener* listener);
    void setPointerUpListener(const PointerButtonListener* listener);
    void setPointerLeaveListener(const PointerLeaveListener* listener);
    void setDragStartListener(const DragListener* listener);
    void setDragEndListener(const DragListener* listener);
    void setOverTargetListener(const DropListener* listener);
    void setDroppedListener(const DropListener* listener);
    // The focus move a screen makes when this object has the focus and the key is pressed
    // (null target removes the entry).
    void setNavigation(std::uint16_t key, FSceneObject2D* target);
    FSceneObject2D* navigationTarget(std::uint16_t key) const;
    // Drawn by a group before its own content.
    void setDecoration(const FSharedPtr<FSceneObject2D>& decoration) { m_decoration = decoration; }
    const FSharedPtr<FSceneObject2D>& decoration() const { return m_decoration; }

    // Drag and drop, set up by the owner.
    void setDraggable(bool draggable) { m_draggable = draggable ? 1 : 0; }
    void setSnapBack(std::int32_t snapBack) { m_snapBack = snapBack; }
    void addDropTarget(FSceneObject2D* target) { m_dropTargets.push_back(target); }
    bool isDragging() const { return m_dragState == 1; }

    // Set by the group at the first insertion.
    bool wasInserted() const { return m_insertedOnce != 0; }
    void markInserted() { m_insertedOnce = 1; }

    // Whether an input code selects (starts and ends drags): 6, 8, 13 and 19.
    static bool isSelectCode(std::int32_t code);

protected:
    // The rectangle without the locked-call rule.
    FRect rect() const { return m_rect.load(); }

    std::map<std::uint16_t, FSceneObject2D*> m_navigation;
    // Navigation targets as object ids, read from a screen file until resolveIds.
    std::map<std::uint16_t, std::uint32_t> m_navigationIds;
    std::atomic<std::uint8_t> m_visible{1};
    std::atomic<std::uint8_t> m_alpha{255};
    FColorRGBA m_colour;

private:
    FColorRGBA readColor() const { return m_colour; }
    void writeRect(const FRect& rect) { m_rect.store(rect); }
    void dropTargetsOverlapped(std::int32_t device, DropListener* listener);

    std::atomic<FSceneGroup2D*> m_parent{nullptr};
    FPublishedRect m_rect;
    std::atomic<std::uint8_t> m_ignoreInput{0};
    FSharedPtr<FSceneObject2D> m_decoration;
    PointerButtonListener* m_onPointerDown = nullptr;
    PointerListener* m_onPointerEnter = nullptr;
    PointerListener* m_onPointerMove = nullptr;
    PointerButtonListener* m_onPointerUp = nullptr;
    PointerLeaveListener* m_onPointerLeave = nullptr;
    CursorRef m_cursorImages[k_deviceCount];
    std::uint8_t m_draggable = 0;
    FPoint m_dragStart;
    FPoint m_grabOffset;
    std::int32_t m_dragState = 0;
    std::int32_t m_snapBack = 0;
    std::vector<FSceneObject2D*> m_dropTargets;
    DragListener* m_onDragStart = nullptr;
    DropListener* m_onOverTarget = nullptr;
    DragListener* m_onDragEnd = nullptr;
    DropListener* m_onDropped = nullptr;
    std::uint8_t m_insertedOnce = 0;
};

// A 2D object handle.
using FSceneObject2DRef = FSharedPtr<FSceneObject2D>;
