// Delegates: the engine's cloneable callbacks. A delegate is a small engine-heap block that is
// copied by cloning and freed as a plain block (freeDelegate); it owns nothing that needs
// destruction. Whoever stores a delegate stores a clone and frees the clone it replaces;
// whoever passes one keeps its own.
//
// Threads: delegates are immutable after construction; any thread may invoke or clone them.
// A member or function delegate runs on the invoking thread; a posted delegate runs later on
// its dispatcher's thread.
#pragma once

#include "Utilities/FBase.h"
#include "Utilities/FMemory.h"
#include "Utilities/FSharedPtr.h"

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

template <class Signature>
class FDelegate;

template <class R, class... Args>
class FDelegate<R(Args...)> {
public:
    virtual R invoke(Args... args) const = 0;
    // A new block with the same fields; null when the heap has no memory.
    virtual FDelegate* clone() const = 0;

protected:
    FDelegate() = default;
    FDelegate(const FDelegate&) = default;
    ~FDelegate() = default;
};

// Returns a delegate's block to the engine heap. Null is ignored.
template <class Signature>
void freeDelegate(const FDelegate<Signature>* delegate) {
    FHeapRegistry::free(const_cast<void*>(static_cast<const void*>(delegate)));
}

// A clone, or null for null.
template <class Signature>
FDelegate<Signature>* cloneDelegate(const FDelegate<Signature>* delegate) {
    return delegate ? delegate->clone() : nullptr;
}

// Frees the delegate the slot holds, then stores a clone of the given one (null for null).
// The caller keeps the given delegate.
template <class Signature>
void assignDelegateClone(FDelegate<Signature>*& slot, const FDelegate<Signature>* delegate) {
    freeDelegate(slot);
    slot = cloneDelegate(delegate);
}

namespace FDelegateDetail {

// Builds a delegate block in the engine heap; null when the heap has no memory.
template <class D, class... Fields>
D* makeBlock(Fields&&... fields) {
    static_assert(std::is_trivially_destructible_v<D>, "delegates are freed as plain blocks");
    return newOfKind<D>(FHeapRegistry::k_defaultKind, std::forward<Fields>(fields)...);
}

// The signature a member pointer is called with.
template <class Member>
struct MemberSignature;
template <class R, class C, class... A>
struct MemberSignature<R (C::*)(A...)> {
    using type = R(A...);
    using posted = void(A...);
    using Class = C;
};
template <class R, class C, class... A>
struct MemberSignature<R (C::*)(A...) const> {
    using type = R(A...);
    using posted = void(A...);
    using Class = const C;
};

}  // namespace FDelegateDetail

// Calls a member function on an object. The object is stored as the member's class, so a
// member of a base at a non-zero offset runs on that base part (the this-adjustment).
template <class Signature, class Target, class Member>
class FMemberDelegate;

template <class R, class... Args, class Target, class Member>
class FMemberDelegate<R(Args...), Target, Member> final : public FDelegate<R(Args...)> {
public:
    FMemberDelegate(Target* object, Member member) : m_object(object), m_member(member) {}

    R invoke(Args... args) const override { return std::invoke(m_member, m_object, std::forward<Args>(args)...); }
    FDelegate<R(Args...)>* clone() const override {
        return FDelegateDetail::makeBlock<FMemberDelegate>(m_object, m_member);
    }
    Target* object() const { return m_object; }

private:
    Target* m_object;
    Member m_member;
};

template <class Object, class Member>
auto makeMemberDelegate(Object* object, Member member) {
    using Traits = FDelegateDetail::MemberSignature<Member>;
    using Signature = typename Traits::type;
    using Target = typename Traits::Class;
    return static_cast<FDelegate<Signature>*>(
        FDelegateDetail::makeBlock<FMemberDelegate<Signature, Target, Member>>(static_cast<Target*>(object), member));
}

// Calls a free function with bound user data as its first argument.
template <class Signature, class Data>
class FFunctionDelegate;

template <class R, class... Args, class Data>
class FFunctionDelegate<R(Args...), Data> final : public FDelegate<R(Args...)> {
public:
    using Function = R (*)(Data*, Args...);
    FFunctionDelegate(Data* data, Function function) : m_data(data), m_function(function) {}

    R invoke(Args... args) const override { return m_function(m_data, std::forward<Args>(args)...); }
    FDelegate<R(Args...)>* clone() const override {
        return FDelegateDetail::makeBlock<FFunctionDelegate>(m_data, m_function);
    }

private:
    Data* m_data;
    Function m_function;
};

template <class Data, class R, class... Args>
FDelegate<R(Args...)>* makeFunctionDelegate(Data* data, R (*function)(Data*, Args...)) {
    return FDelegateDetail::makeBlock<FFunctionDelegate<R(Args...), Data>>(data, function);
}

// A job a posted delegate hands to its dispatcher: it calls the member on the target with
// copies of the invoker's arguments. The dispatcher owns it and deletes it when it has run or
// was dropped.
class FPostedCall : public FHeapObject {
public:
    virtual ~FPostedCall() = default;
    virtual void invoke() = 0;
    // The object the call is aimed at; a dispatcher drops the jobs of an object that dies.
    const void* target() const { return m_target; }
    // The target's FBase part (null when its class has none): the job is dropped when that
    // object is destroyed first (FBase::untrack).
    FBase* owner() const { return m_owner; }

protected:
    FPostedCall(const void* target, FBase* owner) : m_target(target), m_owner(owner) {}

private:
    const void* m_target;
    FBase* m_owner;
};

// What posted delegates post to: normally the application module, whose thread runs the
// jobs. Any thread may post.
class FCallDispatcher {
public:
    // Takes ownership of the job; null when the job could not be allocated (nothing to run).
    virtual void post(FPostedCall* job) = 0;

protected:
    ~FCallDispatcher() = default;
};

namespace FDelegateDetail {

template <class Target>
FBase* ownerOf(Target* target) {
    if constexpr (std::is_base_of_v<FBase, Target>) return const_cast<std::remove_const_t<Target>*>(target);
    else return nullptr;
}

template <class Target, class Member, class... Values>
class BoundPostedCall final : public FPostedCall {
public:
    template <class... A>
    BoundPostedCall(Target* target, Member member, A&&... args)
        : FPostedCall(target, ownerOf(target)),
          m_target(target),
          m_member(member),
          m_values(std::forward<A>(args)...) {}

    void invoke() override {
        std::apply([this](Values&... values) { std::invoke(m_member, m_target, values...); }, m_values);
    }

private:
    Target* m_target;
    Member m_member;
    std::tuple<Values...> m_values;
};

}  // namespace FDelegateDetail

// A member call that is not run but posted as a job to a dispatcher; the member's result is
// dropped. The job's target identity is the object as the member's class sees it.
template <class Signature, class Target, class Member>
class FPostedDelegate;

template <class... Args, class Target, class Member>
class FPostedDelegate<void(Args...), Target, Member> final : public FDelegate<void(Args...)> {
public:
    FPostedDelegate(FCallDispatcher* dispatcher, Target* target, Member member)
        : m_dispatcher(dispatcher), m_target(target), m_member(member) {}

    void invoke(Args... args) const override {
        using Call = FDelegateDetail::BoundPostedCall<Target, Member, std::decay_t<Args>...>;
        m_dispatcher->post(new (std::nothrow) Call(m_target, m_member, std::forward<Args>(args)...));
    }
    FDelegate<void(Args...)>* clone() const override {
        return FDelegateDetail::makeBlock<FPostedDelegate>(m_dispatcher, m_target, m_member);
    }

private:
    FCallDispatcher* m_dispatcher;
    Target* m_target;
    Member m_member;
};

template <class Object, class Member>
auto makePostedDelegate(FCallDispatcher* dispatcher, Object* target, Member member) {
    using Traits = FDelegateDetail::MemberSignature<Member>;
    using Signature = typename Traits::posted;
    using Target = typename Traits::Class;
    return static_cast<FDelegate<Signature>*>(FDelegateDetail::makeBlock<FPostedDelegate<Signature, Target, Member>>(
        dispatcher, static_cast<Target*>(target), member));
}

// A clone of the delegate in a new shared holder, which frees it; null gives an empty holder.
template <class Signature>
FSharedPtr<FDelegate<Signature>> makeSharedDelegate(const FDelegate<Signature>* delegate) {
    FDelegate<Signature>* copy = cloneDelegate(delegate);
    if (delegate && !copy) return {};
    return FSharedPtr<FDelegate<Signature>>::fromHolder(FSharedPtrHolder::create(copy, &FSharedDeleters::freeBuffer));
}
