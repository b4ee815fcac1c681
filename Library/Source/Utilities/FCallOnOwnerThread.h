// Owner-thread call wrappers. Every setter of a scene object has a twin, named after it with the
// suffix OnOwnerThread, that any thread may call: it runs the setter at once when that is safe
// and otherwise queues it in the call queue (FThreadCallQueue.h):
//
//     void FSceneObject2D::setRectOnOwnerThread(const FRect& rect) {
//         marshalCall(this, &FSceneObject2D::setRect, rect);
//     }
//
// A queued call keeps copies of its arguments (a shared handle keeps its object alive, a string
// is copied) until it has run. Queued members take their arguments by value or by reference to
// those copies; a member that takes an rvalue reference cannot be queued.
#pragma once

#include "Utilities/FBase.h"
#include "Utilities/FThreadCallQueue.h"

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace FCallOnOwnerThreadDetail {

// The class a member pointer belongs to and the types of the copies its record keeps.
template <class Member>
struct MemberTraits;
template <class R, class C, class... P>
struct MemberTraits<R (C::*)(P...)> {
    using Class = C;
    using Values = std::tuple<std::decay_t<P>...>;
    static constexpr bool takesRvalues = (std::is_rvalue_reference_v<P> || ...);
};
template <class R, class C, class... P>
struct MemberTraits<R (C::*)(P...) noexcept> : MemberTraits<R (C::*)(P...)> {};
template <class R, class C, class... P>
struct MemberTraits<R (C::*)(P...) const> : MemberTraits<R (C::*)(P...)> {
    using Class = const C;
};
template <class R, class C, class... P>
struct MemberTraits<R (C::*)(P...) const noexcept> : MemberTraits<R (C::*)(P...) const> {};

// The payload of one call record: target, member and argument copies. The member's result is
// dropped.
template <class Class, class Member, class Values>
class CallPayload;
template <class Class, class Member, class... Values>
class CallPayload<Class, Member, std::tuple<Values...>> {
public:
    template <class... Args>
    CallPayload(Class* target, Member member, Args&&... args)
        : m_target(target), m_member(member), m_values(std::forward<Args>(args)...) {}

    void call() {
        std::apply([this](Values&... values) { (m_target->*m_member)(values...); }, m_values);
    }

private:
    Class* m_target;
    Member m_member;
    std::tuple<Values...> m_values;
};

// The FBase part through which records for `target` are dropped, or null.
template <class Target>
FBase* ownerOf(Target* target) {
    if constexpr (std::is_base_of_v<FBase, Target>)
        return static_cast<FBase*>(const_cast<std::remove_const_t<Target>*>(target));
    else return nullptr;
}

}  // namespace FCallOnOwnerThreadDetail

// Any thread. On the queue's draining thread calls member on target (converted to the member's
// class) at once and returns false. On any other thread writes a call record with copies of the
// arguments, invokes the queue's waker and returns true; the call then runs at the next drain.
// A caller that needs it run soon asks for a flush when the result is true.
template <class Target, class Member, class... Args>
bool callOnOwnerThread(FThreadCallQueue& queue, Target* target, Member member, Args&&... args) {
    using Traits = FCallOnOwnerThreadDetail::MemberTraits<Member>;
    using Class = typename Traits::Class;
    static_assert(std::is_base_of_v<std::remove_const_t<Class>, std::remove_const_t<Target>>,
                  "the member belongs to the target's class or one of its bases");
    static_assert(std::tuple_size_v<typename Traits::Values> == sizeof...(Args), "one argument per parameter");
    static_assert(!Traits::takesRvalues, "queued members take their arguments by value or by reference");
    Class* object = target;
    if (queue.isDrainingThread()) {
        std::invoke(member, object, std::forward<Args>(args)...);
        return false;
    }
    using Payload = FCallOnOwnerThreadDetail::CallPayload<Class, Member, typename Traits::Values>;
    queue.post<Payload>(FCallOnOwnerThreadDetail::ownerOf(target), object, member, std::forward<Args>(args)...);
    return true;
}

// Any thread. The twin of a member of a scene object (an FBaseFct): calls it at once on the
// calling thread while the object is not attached to the live scene graph (or no call queue is
// published); otherwise callOnOwnerThread on the published queue. True when the call was queued.
template <class Object, class Member, class... Args>
bool marshalCall(Object* object, Member member, Args&&... args) {
    static_assert(std::is_base_of_v<FBaseFct, std::remove_const_t<Object>>, "only scene objects carry a marshal flag");
    if (object->isMarshalled()) {
        // The queue is held only while the call is written: a call made here runs without it.
        const FCallQueueUse queue;
        if (queue && !queue->isDrainingThread())
            return callOnOwnerThread(*queue, object, member, std::forward<Args>(args)...);
    }
    std::invoke(member, object, std::forward<Args>(args)...);
    return false;
}

// Any thread: runs the member behind the calls already queued, on the published queue's
// draining thread (at once when called there), whether or not the object is attached; at once
// when no queue is published. For work that must follow queued changes (a reload's texts).
template <class Object, class Member>
void callBehindQueuedCalls(Object* object, Member member) {
    {
        const FCallQueueUse queue;
        if (queue) {
            callOnOwnerThread(*queue, object, member);
            return;
        }
    }
    std::invoke(member, object);
}

// Any thread. The generic twin of an operation without arguments (an effect's resume or pause,
// a 2D object's hook): marshalCall without arguments. True when the call was queued.
template <class Object, class Member>
bool callVirtualOnOwnerThread(Object* object, Member member) {
    return marshalCall(object, member);
}
