// BuzzRelay: the path through which the game screen hands a contestant's buzz to the show
// logic. In the local game modes (0 and 2) a dispatched delegate runs at once; in the online
// mode the lobby delivers buzzes instead and the relay runs nothing. It also keeps six delegate
// slots, the game screen's handlers of an online show, through which the lobby's side delivers
// what the other players do.
//
// Threads: the application thread.
#pragma once

#include "Utilities/FDelegate.h"

#include <array>
#include <cstdint>

class GMRGameModelBase;

using BuzzDelegate = FDelegate<void(std::int32_t)>;

class BuzzRelay {
public:
    static constexpr std::size_t k_slots = 6;
    // The slots the game screen fills: four as it is built (online), the hidden answer when it
    // takes an answer away, the pass target at each board turn.
    static constexpr std::size_t k_seatReadySlot = 0;
    static constexpr std::size_t k_seatReleasedSlot = 1;
    static constexpr std::size_t k_hideAnswerSlot = 2;
    static constexpr std::size_t k_buzzSlot = 3;
    static constexpr std::size_t k_playerActionSlot = 4;
    static constexpr std::size_t k_passTargetSlot = 5;

    explicit BuzzRelay(GMRGameModelBase* owner) : m_owner(owner) {}
    ~BuzzRelay();
    BuzzRelay(const BuzzRelay&) = delete;
    BuzzRelay& operator=(const BuzzRelay&) = delete;

    // Runs the delegate with the argument when the owner's game mode is 0 or 2; nothing
    // otherwise (nor for a null delegate).
    void dispatch(const BuzzDelegate* delegate, std::int32_t argument) const;
    // The same for a member of an object, whose delegate lives for the call.
    template <class Target, class Member>
    void dispatchMember(Target* target, Member member, std::int32_t argument) const {
        BuzzDelegate* delegate = makeMemberDelegate(target, member);
        dispatch(delegate, argument);
        freeDelegate(delegate);
    }
    // Frees the six delegates and empties the slots.
    void clear();

    // A slot 0..5.
    BuzzDelegate*& slot(std::size_t index) { return m_slots.at(index); }
    const BuzzDelegate* slot(std::size_t index) const { return m_slots.at(index); }

private:
    GMRGameModelBase* m_owner;
    std::array<BuzzDelegate*, k_slots> m_slots{};
};

// Frees the delegate the slot holds and stores a clone of the given one (none for none).
void assignDelegateField(BuzzDelegate*& slot, const BuzzDelegate* delegate);
