/*
 * Runs buzz delegates in the two local modes and frees the delegates held in its slots.
 */
#include "Agnostic/Model/BuzzRelay.h"

#include "Agnostic/Model/GMRGameModelBase.h"

BuzzRelay::~BuzzRelay() { clear(); }

void BuzzRelay::dispatch(const BuzzDelegate* delegate, std::int32_t argument) const {
    if (!delegate || !m_owner) return;
    const std::int32_t mode = m_owner->gameMode();
    if (mode == GMRGameModelBase::k_modeOnePlayer || mode == GMRGameModelBase::k_modeLocalPlayers)
        delegate->invoke(argument);
}

void BuzzRelay::clear() {
    for (BuzzDelegate*& delegate : m_slots) {
        freeDelegate(delegate);
        // The null keeps a later clear, such as the destructor's, from freeing the same delegate
        // twice.
        delegate = nullptr;
    }
}

void assignDelegateField(BuzzDelegate*& slot, const BuzzDelegate* delegate) { assignDelegateClone(slot, delegate); }
