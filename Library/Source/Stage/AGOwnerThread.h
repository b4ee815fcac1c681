// How the 3D stage's objects are changed from other threads. Every 3D wrapper (a member named
// after its operation with the suffix OnOwnerThread) runs the operation at once when the caller
// is the thread now draining the call queue, and otherwise writes it, with copies of its
// arguments, as a record of the queue; the next drain runs it. Unlike the 2D objects' wrappers
// they do not look at a marshal flag: a call from any other thread is queued, even before the
// object is part of a scene, and so is a call from the main thread outside a drain.
//
// The queue is the one of the call-queue service that the graphics module handed the graphic
// device. Before that (and in programs without one) the operation runs at once.
//
// A queued record keeps plain pointers: the object, and any name passed as a pointer, must live
// until the record has run. Any thread.
#pragma once

#include "Utilities/FCallOnOwnerThread.h"
#include "Utilities/FThreadCallQueue.h"

#include <type_traits>
#include <utility>

// The 3D stage's call queue: the graphic device's call-queue service's queue; null when none.
FThreadCallQueue* stageCallQueue();

// Any thread: whether 3D objects may be changed here at once: on the thread now draining the
// stage's call queue, or on any thread while there is no queue.
inline bool onStageOwnerThread() {
    const FThreadCallQueue* queue = stageCallQueue();
    return !queue || queue->isDrainingThread();
}

// Runs member on target at once (on the draining thread, or with no queue) or queues it. True
// when queued.
template <class Target, class Member, class... Args>
bool callStageOnOwnerThread(Target* target, Member member, Args&&... args) {
    FThreadCallQueue* queue = stageCallQueue();
    if (!queue) {
        std::invoke(member, target, std::forward<Args>(args)...);
        return false;
    }
    return callOnOwnerThread(*queue, target, member, std::forward<Args>(args)...);
}

// A vector of three f32, copied whole into a record.
struct AGVec3Argument {
    float x = 0, y = 0, z = 0;
};

namespace AGOwnerThreadDetail {

// Payloads have constructors: records are built with parentheses.
template <class Target>
struct Call0 {
    Call0(Target* t, void (Target::*m)()) : target(t), member(m) {}
    Target* target;
    void (Target::*member)();
    void call() { (target->*member)(); }
};

template <class Target>
struct CallVec3 {
    CallVec3(Target* t, void (Target::*m)(const AGVec3Argument&), const AGVec3Argument& v)
        : target(t), member(m), vector(v) {}
    Target* target;
    void (Target::*member)(const AGVec3Argument&);
    AGVec3Argument vector;
    void call() { (target->*member)(vector); }
};

template <class Object>
struct Delete {
    explicit Delete(Object* o) : object(o) {}
    Object* object;
    void call() { delete object; }
};

}  // namespace AGOwnerThreadDetail

// Record writers for callers that made the thread test themselves: they append one record and
// wake the queue's owner.
template <class Target, class Member, class... Args>
void appendCall(FThreadCallQueue& queue, Target* target, Member member, Args&&... args) {
    using Traits = FCallOnOwnerThreadDetail::MemberTraits<Member>;
    using Payload = FCallOnOwnerThreadDetail::CallPayload<typename Traits::Class, Member, typename Traits::Values>;
    queue.post<Payload>(nullptr, target, member, std::forward<Args>(args)...);
}
template <class Target>
void appendCall0(FThreadCallQueue& queue, Target* target, void (Target::*member)()) {
    queue.post<AGOwnerThreadDetail::Call0<Target>>(nullptr, target, member);
}
template <class Target>
void appendCallVec3(FThreadCallQueue& queue, Target* target, void (Target::*member)(const AGVec3Argument&),
                    const AGVec3Argument& vector) {
    queue.post<AGOwnerThreadDetail::CallVec3<Target>>(nullptr, target, member, vector);
}

// Deletes a 3D object through its virtual destructor on the drawing thread: at once there (null:
// nothing), else after every call queued before it (a null object queues a record that does
// nothing).
template <class Object>
void deleteObjectOnOwnerThread(Object* object) {
    static_assert(std::has_virtual_destructor_v<Object>, "3D objects are deleted through their own destructor");
    FThreadCallQueue* queue = stageCallQueue();
    if (!queue || queue->isDrainingThread()) {
        delete object;
        return;
    }
    queue->post<AGOwnerThreadDetail::Delete<Object>>(nullptr, object);
}
