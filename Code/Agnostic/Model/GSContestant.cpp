/*
 * Builds a contestant together with its player record and, when the hot key is set, writes it to
 * both.
 */
#include "Agnostic/Model/GSContestant.h"

#include "Agnostic/Model/AvatarBehaviourMachine.h"

#include <utility>

GSContestant::GSContestant(GMRGameModel* owner, std::int32_t seatId, std::int32_t isComputer, AvatarVisualRecord look)
    : m_owner(owner), m_seatId(seatId), m_isComputer(isComputer), m_look(std::move(look)) {
    // Passes m_look because look was already moved from; m_hotKey is still 0 here, while the
    // record starts at 0xE00F.
    m_playerInfo = GSPlayerHistory::create(seatId, m_look, 0, isComputer, 0, k_defaultRecordHotKey);
}

GSContestant::~GSContestant() {
    m_playerInfo.release();
    m_behaviour.release();
}

void GSContestant::setHotKey(std::uint16_t key) {
    m_hotKey = key;
    if (m_playerInfo) m_playerInfo->m_playerHotKey = static_cast<std::int32_t>(static_cast<std::uint32_t>(key));
}
