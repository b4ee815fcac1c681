// GMRUserData: the game model's user data: the load/save worker of the per-user data folder,
// its three access points (profiles, the profile index, the settings), the profile manager and
// the settings, and the start-up load of them all. The game model holds it; profiles capture
// the running show through the game model's GMRShowState (GMRShowState.h).
#pragma once

#include "Agnostic/Model/GMRShowState.h"
#include "Agnostic/Model/GameSettings.h"
#include "Agnostic/Model/ProfileManager.h"
#include "PlayerData/GSSaveFiles.h"

#include <cstdint>

class GMRUserData {
public:
    explicit GMRUserData(const GMRShowState* show = nullptr) : m_show(show) {}
    GMRUserData(const GMRUserData&) = delete;
    GMRUserData& operator=(const GMRUserData&) = delete;
    virtual ~GMRUserData() = default;

    // Writes the settings when missing, loads the slots when the index is missing or a slot is
    // free, then reads the settings and the index; when the current slot is then free and
    // another is used, the first used slot becomes current (and the index is saved). A profile,
    // the settings or the index whose last save failed is newer than its file: it is saved again
    // rather than read over (ProfileManager::loadSlots). False when the settings or the index
    // could not be read. The worker must have been started.
    bool loadUserData();

    // The end of a one-player show in the current profile (nothing without one): no show to
    // resume; when the player won, the show's record with the winnings and, when the show won is
    // the newest one unlocked, its prizes for the avatar's gender and one more unlocked show; then
    // the profile is saved. True when a show was unlocked.
    bool recordShowEnd(std::int32_t show, bool won, std::int32_t winnings);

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
