// FBoundCall: a job for a threaded module's queue. It binds a member call on a target object
// together with copies of the call's arguments, and may carry a completion signal for a poster
// that waits for it:
//
//     module.postMessage(makeBoundCall(&screen, &Screen::onKey, code));
//
// A job is built and posted by any thread and run on the module's thread. A job without a
// completion signal is deleted by the module once it has run or been dropped; a job with one is
// deleted by its poster after the signal.
#pragma once

#include "Utilities/FBase.h"
#include "Utilities/FMemory.h"
#include "Utilities/FSyncWindows.h"

#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

class FBoundCall : public FHeapObject {
public:
    virtual ~FBoundCall() = default;
    FBoundCall(const FBoundCall&) = delete;
    FBoundCall& operator=(const FBoundCall&) = delete;

    // Runs the call on the target (module thread).
    virtual void invoke() = 0;
    // True when `other` calls the same member on the same object (post-or-replace).
    virtual bool sameCall(const FBoundCall& other) const = 0;

    // The target's FBase part, or null when the target is not an FBase object.
    FBase* target() const { return m_target; }

    // Compared by post-or-replace together with the call.
    std::uint32_t m_key = 0;

    // Gives the job a completion signal (before it is posted); the poster waits on it.
    FSignalWindows& makeCompletion() {
        if (!m_completion) m_completion = std::make_unique<FSignalWindows>();
        return *m_completion;
    }
    FSignalWindows* completion() const { return m_completion.get(); }

    // Done with the job: releases its completion signal, or deletes it when it has none.
    void finish() {
        if (m_completion) {
            m_completion->release();
        } else {
            delete this;
        }
    }

protected:
    explicit FBoundCall(FBase* target) : m_target(target) {}

private:
    FBase* m_target;
    std::unique_ptr<FSignalWindows> m_completion;
};

// A member call with copies of its arguments.
template <class Class, class Member, class... Values>
class FBoundMemberCall final : public FBoundCall {
public:
    template <class... A>
    FBoundMemberCall(FBase* target, Class* object, Member member, A&&... values)
        : FBoundCall(target), m_object(object), m_member(member), m_values(std::forward<A>(values)...) {}

    void invoke() override { call(std::index_sequence_for<Values...>{}); }

    bool sameCall(const FBoundCall& other) const override {
        const auto* call = dynamic_cast<const FBoundMemberCall*>(&other);
        return call && call->m_member == m_member && call->m_object == m_object;
    }

private:
    template <std::size_t... I>
    void call(std::index_sequence<I...>) {
        (m_object->*m_member)(std::get<I>(m_values)...);
    }

    Class* m_object;
    Member m_member;
    std::tuple<Values...> m_values;
};

// A new job calling `member` on `object` with copies of `values`. Any thread.
template <class Object, class Class, class R, class... Params, class... A>
FBoundCall* makeBoundCall(Object* object, R (Class::*member)(Params...), A&&... values) {
    static_assert(sizeof...(Params) == sizeof...(A), "one value per parameter");
    FBase* target = nullptr;
    if constexpr (std::is_base_of_v<FBase, Object>) target = static_cast<FBase*>(object);
    return new FBoundMemberCall<Class, R (Class::*)(Params...), std::decay_t<Params>...>(
        target, static_cast<Class*>(object), member, std::forward<A>(values)...);
}
