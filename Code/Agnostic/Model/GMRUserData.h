// GMRUserData: the game model's user data: the load/save worker of the per-user data folder,
// its three access points (profiles, the profile index, the settings), the profile manager and
// the settings, and the start-up load of them all. The game model holds it; profiles capture
// the running show through the game model's GMRShowState.
#pragma once

#include "Agnostic/Model/GameSettings.h"
#include "Agnostic/Model/ProfileManager.h"
#include "PlayerData/GSPlayerHistory.h"
#include "PlayerData/GSSaveFiles.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>

// One contestant of the running show as a capture records it; `information` is the
// contestant's own player-information record (empty when the seat holds no contestant).
struct GMRSeatState {
    std::int32_t earnedSpins = 0;
    std::int32_t passedSpins = 0;
    std::int32_t grumkins = 0;
    std::int32_t winnings = 0;
    FSharedPtr<GSPlayerHistory> information;
};

// What a profile reads of the running show when it captures it. The game model answers.
class GMRShowState {
public:
    virtual ~GMRShowState() = default;
    virtual bool hasCurrentScreen() const = 0;
    virtual std::int32_t showNumber() const = 0;
    virtual std::int32_t showPhase() const = 0;
    virtual std::int32_t roundIndex() const = 0;
    // Seats 0, 1, 2.
    virtual GMRSeatState seat(std::int32_t seat) const = 0;
};

class GMRUserData {
public:
    explicit GMRUserData(const GMRShowState* show = nullptr) : m_show(show) {}
    GMRUserData(const GMRUserData&) = delete;
    GMRUserData& operator=(const GMRUserData&) = delete;
    virtual ~GMRUserData() = default;

    // Writes the settings when missing, loads the slots when the index is missing or a slot is
    // free, then reads the settings and the index. False when the settings or the index could
    // not be read. The worker must have been started.
    bool loadUserData();

    GSLoadWorker& worker() { return m_worker; }
    const GSSaveFileAccess& profileAccess() const { return m_profileAccess; }
    const GSSaveFileAccess& indexAccess() const { return m_indexAccess; }
    const GSSaveFileAccess& settingsAccess() const { return m_settingsAccess; }
    const GMRShowState* showState() const { return m_show; }
    ProfileManager& profileManager() { return m_profileManager; }
    GameSettings& settings() { return m_settings; }

private:
    const GMRShowState* m_show;
    GSLoadWorker m_worker;
    GSSaveFileAccess m_profileAccess{&m_worker};
    GSSaveFileAccess m_indexAccess{&m_worker};
    GSSaveFileAccess m_settingsAccess{&m_worker};
    ProfileManager m_profileManager{this};
    GameSettings m_settings{this};
};
