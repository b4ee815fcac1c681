// FGraphSceneObjectBase: the base of every object of the live scene graph (2D objects, groups,
// screens, effects, and the graphics and asset objects of other subsystems). It carries the two
// flags of the cross-thread rule (tracked, marshal), an own lock and a pause counter.
//
// While attached (marshal flag set) the object is changed only on the thread that drains the
// call queue; other threads reach its setters through their OnOwnerThread twins
// (FCallOnOwnerThread.h) and read it through callLocked.
#pragma once

#include "Utilities/FBase.h"
#include "Utilities/FSyncWindows.h"
#include "Utilities/FThreadCallQueue.h"

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

class FGraphSceneObjectBase : public FBaseFct {
public:
    FGraphSceneObjectBase() = default;
    // The thread that drops the last reference. Calls still queued for the object are dropped
    // (FBase::untrack), so none of them runs on the dead object.
    virtual ~FGraphSceneObjectBase();
    FGraphSceneObjectBase(const FGraphSceneObjectBase&) = delete;
    FGraphSceneObjectBase& operator=(const FGraphSceneObjectBase&) = delete;

    // Any thread: whether reads from threads other than the draining one, and the frame update,
    // take the object's own lock while it is attached. False here; effects answer true.
    virtual bool needsLock() const;
    // Draining thread: advances the object's time (both in milliseconds). Nothing here.
    virtual void update(std::int32_t now, std::int32_t elapsed);
    // Draining thread: the object joins the live scene graph (sets the marshal flag).
    virtual void attach();
    // Draining thread: the object leaves the live scene graph (clears the marshal flag).
    virtual void detach();

    // Any thread: the object's own lock.
    FMutexWindows& lock() const { return m_lock; }

    // Any thread: runs member on object and returns its result. Inside the object's own lock
    // when the object is attached, answers needsLock true and the calling thread is not the call
    // queue's draining thread; otherwise directly.
    template <class Object, class Member, class... Args>
    static decltype(auto) callLocked(Object* object, Member member, Args&&... args);

    // Draining thread: the frame's update of an object: with zero elapsed time while its pause
    // counter is above 0, and inside its own lock when it is attached and asks for one.
    static void updateSceneObject(std::int32_t now, std::int32_t elapsedMs, FGraphSceneObjectBase& object);

    // Draining thread: while above zero the frame update passes the object an elapsed time of 0.
    std::int32_t m_pauseCount = 0;

private:
    mutable FMutexWindows m_lock;
};

template <class Object, class Member, class... Args>
decltype(auto) FGraphSceneObjectBase::callLocked(Object* object, Member member, Args&&... args) {
    static_assert(std::is_base_of_v<FGraphSceneObjectBase, std::remove_const_t<Object>>);
    bool locked = false;
    if (object->isMarshalled() && object->needsLock()) {
        const FCallQueueUse queue;
        locked = !queue || !queue->isDrainingThread();
    }
    if (!locked) return std::invoke(member, object, std::forward<Args>(args)...);
    FScopedLock guard(object->lock());
    return std::invoke(member, object, std::forward<Args>(args)...);
}
