// GSContestant: one contestant of the running show: seat, human or computer, hot key, answer,
// counters, look, the record that carries it into a saved show, and its behaviour machine. The
// game model holds the contestants through shared handles; the show reads and writes the
// fields directly.
//
// Threads: the application thread.
#pragma once

#include "PlayerData/AvatarVisualRecord.h"
#include "PlayerData/GSPlayerHistory.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>

class AvatarBehaviourMachine;
class GMRGameModel;

class GSContestant {
public:
    // The hot key a fresh player record carries until setHotKey runs (F1).
    static constexpr std::uint16_t k_defaultRecordHotKey = 0xE00F;

    // Builds the contestant's player record: the seat as playerId, score 0, the type, play
    // order 0 and the hot key F1.
    GSContestant(GMRGameModel* owner, std::int32_t seatId, std::int32_t isComputer, AvatarVisualRecord look);
    ~GSContestant();
    GSContestant(const GSContestant&) = delete;
    GSContestant& operator=(const GSContestant&) = delete;

    // The key that buzzes for the contestant; also the record's playerHotKey.
    void setHotKey(std::uint16_t key);
    FSharedPtr<GSPlayerHistory> getPlayerInfoRef() const { return m_playerInfo; }
    void setPlayerInfo(const FSharedPtr<GSPlayerHistory>& record) { m_playerInfo = record; }
    AvatarVisualRecord getAvatarVisual() const { return m_look; }
    void setBehaviourMachine(const FSharedPtr<AvatarBehaviourMachine>& machine) { m_behaviour = machine; }

    GMRGameModel* m_owner;
    std::int32_t m_seatId;
    std::int32_t m_isComputer;
    FSharedPtr<AvatarBehaviourMachine> m_behaviour;
    std::uint16_t m_hotKey = 0;
    // Who answered what: the contestant's answer to the current question as an answer button's
    // index (0 to 3), -1 none. m_answerChosen is the answer its click or its behaviour machine
    // chose, which the show records (its marker goes onto the answer) before it gives it;
    // m_answer is the answer given and scored. A contestant whose time runs out chooses nothing
    // and is given a wrong answer.
    std::int32_t m_answerChosen = -1;
    std::int32_t m_answer = -1;
    std::int32_t m_earnedSpins = 0;
    std::int32_t m_passedSpins = 0;
    std::int32_t m_grumkins = 0;
    std::int32_t m_winnings = 0;
    AvatarVisualRecord m_look;
    FSharedPtr<GSPlayerHistory> m_playerInfo;
};
