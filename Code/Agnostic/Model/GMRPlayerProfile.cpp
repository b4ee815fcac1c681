/*
 * Writes a profile to its file and copies the running show into it. A capture gathers the three
 * seats, replaces the saved players and then saves.
 */
#include "Agnostic/Model/GMRPlayerProfile.h"

#include "Agnostic/Model/GMRUserData.h"
#include "Utilities/FLog.h"

bool GMRPlayerProfile::save() {
    if (!m_owner || m_file.empty()) return false;
    // A failed write leaves the flag set, marking memory as newer than the file.
    m_newerThanFile = !saveSaveFile(m_owner->profileAccess(), m_file, *this);
    return !m_newerThanFile;
}

void GMRPlayerProfile::captureShowState(bool hasSaveGame) {
    const GMRShowState* show = m_owner ? m_owner->showState() : nullptr;
    if (!show) {
        F_LOG(Warn) << "no show is running: nothing to capture into " << m_file;
        return;
    }
    // All seats are gathered and checked before the profile is touched, so an empty seat leaves
    // the earlier capture whole. The gathered records also outlive the clearing of m_player below.
    GMRSeatState seats[GMRShowState::k_seats];
    for (std::int32_t seat = 0; seat < GMRShowState::k_seats; ++seat) {
        seats[seat] = show->seat(seat);
        if (!seats[seat].information) {
            F_LOG(Warn) << "seat " << seat << " has no contestant: the show is not captured";
            return;
        }
    }
    m_idScreen = show->hasCurrentScreen() ? 1 : 0;
    m_idShow = show->showNumber();
    m_phase = show->showPhase();
    m_hasASaveGame = hasSaveGame;
    m_round = show->roundIndex();
    m_player.clear();
    for (std::int32_t seat = 0; seat < GMRShowState::k_seats; ++seat) {
        // This is the contestant's own record, so the writes below also change what the running
        // show holds.
        GSPlayerHistory& record = *seats[seat].information;
        record.m_informationPlayer.clear();
        record.m_informationPlayer[GSPlayerHistory::k_earnedSpins] = seats[seat].earnedSpins;
        record.m_informationPlayer[GSPlayerHistory::k_passedSpins] = seats[seat].passedSpins;
        record.m_informationPlayer[GSPlayerHistory::k_grumkins] = seats[seat].grumkins;
        record.m_playerScore = seats[seat].winnings;
        m_player.emplace(seat, seats[seat].information);
    }
    save();
}
