#include "Agnostic/Model/AvatarBehaviourMachine.h"

void switchActiveObject(AvatarBehaviourState* newState, AvatarStateSlot& slot) {
    slot.m_previous = slot.m_active;
    if (slot.m_active) slot.m_active->exit();
    slot.m_active = newState;
    if (slot.m_active) slot.m_active->enter();
}

AvatarBehaviourMachine::AvatarBehaviourMachine(GMRGameModel* model, GSContestant* contestant)
    : m_contestant(contestant), m_gameModel(model) {
    for (std::int32_t id = 0; id < k_stateCount; ++id) m_states[id] = std::make_unique<AvatarBehaviourState>(*this, id);
}

AvatarBehaviourMachine::~AvatarBehaviourMachine() = default;

void AvatarBehaviourMachine::update(std::int32_t elapsedMs) {
    if (m_stateSlot.m_active) m_stateSlot.m_active->update(elapsedMs);
}

AvatarBehaviourState* AvatarBehaviourMachine::state(std::int32_t id) const {
    if (id < 0 || id >= k_stateCount) return nullptr;
    return m_states[id].get();
}

void AvatarBehaviourMachine::setState(std::unique_ptr<AvatarBehaviourState> state) {
    if (!state || state->id() < 0 || state->id() >= k_stateCount) return;
    const std::int32_t id = state->id();
    if (m_stateSlot.m_active == m_states[id].get()) m_stateSlot.m_active = state.get();
    if (m_stateSlot.m_previous == m_states[id].get()) m_stateSlot.m_previous = state.get();
    m_states[id] = std::move(state);
}
