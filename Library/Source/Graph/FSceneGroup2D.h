// FSceneGroup2D: the 2D object that holds other 2D objects. It owns the ordered child list
// (drawing order, reverse hit order), routes pointer events to the child under the pointer and
// tracks the hovered child per pointer device, keeps the update set of the objects it updates
// every frame (its children and the effects started on them), and draws its children inside its
// own draw state: a content offset, a scale and a rotation about a pivot, or a placement at a
// depth seen through the screen's camera.
//
// Threads: as for every 2D object, the group is changed on the draining thread; addChild, the
// update set and the transform setters have twins for other threads. Pointer events arrive on
// the application thread.
#pragma once

#include "Graph/FSceneObject2D.h"

#include <cstdint>
#include <vector>

// A handle to any scene object (a 2D object or an effect) that keeps it alive, as the update set
// holds it. Made from a handle of any scene-object type.
class FSceneObjectRef {
public:
    FSceneObjectRef() = default;
    template <class T>
    FSceneObjectRef(const FSharedPtr<T>& handle) : m_object(handle.get()) {
        static_assert(std::is_base_of_v<FGraphSceneObjectBase, T>, "only scene objects are updated");
        if (FSharedPtrHolder* holder = handle.holder()) {
            holder->addRef();
            m_keep = FSharedPtr<void>::fromHolder(holder);
        }
    }

    FGraphSceneObjectBase* get() const { return m_object; }
    FGraphSceneObjectBase* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const FSceneObjectRef& other) const { return m_object == other.m_object; }

private:
    FSharedPtr<void> m_keep;
    FGraphSceneObjectBase* m_object = nullptr;
};

class FSceneGroup2D : public FSceneObject2D {
public:
    // What the group's content undergoes: an offset subtracted from the children's coordinates
    // and a scale, applied only when scaled.
    struct Transform {
        FPoint offset;
        FPointF scale{1.0f, 1.0f};
        bool scaled = false;
    };

    // Any thread: an empty group (room for 100 children), scale 1, no rotation, depth 0.
    FSceneGroup2D();
    // Empties the update set, clears every child's parent and releases the hover entries and
    // the children.
    ~FSceneGroup2D() override;

    // Draining thread: updates every member of the update set (not the child list).
    void update(std::int32_t now, std::int32_t elapsed) override;
    // Draining thread: the group and every member of its update set join or leave the live graph.
    void attach() override;
    void detach() override;
    // Any thread: the 2D object's answer minus the content offset (the children's origin).
    FPoint getAbsolutePosition() const override;
    // Application thread: routed to the child under the pointer (position converted into the
    // group's coordinates), or handled as the group's own when there is none.
    void onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void onPointerMove(std::int32_t device, const FPoint& position) override;
    void onPointerLeave(std::int32_t device) override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void onScreenFilesLoaded() override;
    void onDeactivate() override;
    // The 2D object's fields, the content offset, depth and scale, then the children: each an
    // object id and a type hash, made by the table's widget factory, added to the group and read
    // at once (children nest depth first). An unknown type hash raises the corrupted-file error
    // naming the folder, the object id and the hash: the rest of the file cannot be read past it.
    void load(FInStreambuf& in, ScreenObjectTable& table, std::vector<std::int32_t>& idList) override;
    // Passed to every child (the group's own navigation map is not resolved).
    void resolveIds(const ScreenObjectTable& table) override;
    void reportToDebugLink() override;
    void describe(FString& text) const override;
    // Any thread: inside the rectangle and, unless rect-only hit is set, over a visible child
    // that is hit.
    bool hitTest(const FPoint& point) const override;
    // Draining thread: the decoration, then the visible children with alpha above 0 inside the
    // group's draw state (none when that state is wholly clipped).
    void draw(F2DRenderer& renderer) override;

    // Any thread: a point inside the rectangle hits the group even where no child is.
    virtual void setRectOnlyHitOnOwnerThread(bool rectOnly);
    // Draining thread: appends the child (drawn last, hit first), adds it to the update set and
    // calls its onFirstInsert at its first insertion. A null handle is ignored.
    virtual void insertChild(FSceneObject2DRef child);
    // Any thread owning the group's set-up: the child at index, or an empty handle.
    virtual FSceneObject2DRef getChildAt(std::int32_t index) const;

    // Any thread: sets the child's parent and inserts it (queued, with a flush request, while the
    // group is attached and the caller is not the draining thread).
    void addChild(const FSceneObject2DRef& child);
    // Draining thread: the child leaves the hover entries, the children and the update set, and
    // the live graph when the group is attached. Its parent pointer is left as it was.
    void removeChild(FSceneObject2DRef child);
    // Any thread.
    void removeChildOnOwnerThread(const FSceneObject2DRef& child);
    // Draining thread: reordering of children of this group.
    void moveChildToEnd(const FSceneObject2DRef& child);
    void moveChildToStart(const FSceneObject2DRef& child);
    void moveChildBefore(const FSceneObject2DRef& moved, const FSceneObject2DRef& reference);
    // Any thread owning the group's set-up: the child handle of an object, or an empty handle.
    FSceneObject2DRef findChild(const FSceneObject2D* object) const;
    // Application thread: the last visible child hit by the point in the group's coordinates.
    FSceneObject2DRef childAt(const FPoint& local) const;
    std::size_t childCount() const { return m_children.size(); }

    // Draining thread: the object joins the update set (each object once) and, when the group
    // is attached, the live graph. The twin may be called from any thread (flush when queued).
    void addToUpdateSet(const FSceneObjectRef& object);
    void addChildOnOwnerThread(const FSceneObjectRef& object);
    bool isInUpdateSet(const FGraphSceneObjectBase* object) const;

    // Any thread: the group's transform (a depth placement goes through the screen's camera).
    Transform transform() const;
    // Any thread: a point in the parent's coordinates converted into the group's coordinates.
    FPoint toLocal(const FPoint& point) const;
    // Any thread: a point in the coordinates of `ancestor` (null: the screen) converted into
    // the group's coordinates.
    FPoint convertFrom(const FPoint& point, const FSceneGroup2D* ancestor) const;

    // Transform setters: draining thread; the twins from any thread.
    void setOffset(const FPoint& offset);
    FPoint getOffset() const;
    void setPivot(const FPoint& pivot);
    void setScale(float x, float y);
    FPointF getScale() const;
    void scaleBy(float x, float y);
    void resetScale();
    void setRotation(float degrees);
    float getRotation() const;
    void setRectOnlyHit(bool rectOnly);
    void setPivotOnOwnerThread(const FPoint& pivot);
    void setScaleOnOwnerThread(float x, float y);
    void scaleByOnOwnerThread(float x, float y);
    void resetScaleOnOwnerThread();
    void setRotationOnOwnerThread(float degrees);
    void setOffsetOnOwnerThread(const FPoint& offset);

    // Application thread: the child under a device's pointer, or an empty handle.
    FSceneObject2DRef hovered(std::int32_t device) const;
    bool isDrawing() const { return m_drawing != 0; }

protected:
    // The group's own pointer-leave: the hovered child of the device leaves, or the group's own
    // leave listener runs when there is none.
    void leaveHovered(std::int32_t device);

    std::vector<FSceneObject2DRef> m_children;
    FSceneObject2DRef m_hovered[k_deviceCount];
    FPoint m_offset;
    float m_angle = 0.0f;
    FPoint m_pivot;
    float m_depth = 0.0f;  // in front of the screen's camera when not 0
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    std::uint8_t m_rotated = 0;
    std::uint8_t m_scaled = 0;
    std::uint8_t m_rectOnlyHit = 0;
    // Updated in the order they joined, not by address: effects that end in the same frame then
    // hand over in the same order on every run.
    std::vector<FSceneObjectRef> m_updateSet;
    // The members of the update running now (empty between updates).
    std::vector<FSceneObjectRef> m_members;
    bool m_updating = false;
    std::uint8_t m_drawing = 0;
};
