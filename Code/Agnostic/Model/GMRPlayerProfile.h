// GMRPlayerProfile: the game's player profile: saves into its slot file through the game
// model's profile access point and captures the running show.
#pragma once

#include "PlayerData/GSPlayerProfile.h"

class GMRUserData;

class GMRPlayerProfile : public GSPlayerProfile {
public:
    explicit GMRPlayerProfile(GMRUserData* owner = nullptr) : m_owner(owner) {}

    // Writes the profile into its file name; false when it has none or the write fails. A failed
    // write leaves the profile newer than its file until a later one succeeds.
    bool save() override;
    bool isNewerThanFile() const { return m_newerThanFile; }
    // Records the screen, show number, phase, round and each seat's spins, passed spins,
    // grumkins and winnings (into the contestants' own history records, which the profile then
    // shares), then saves. Without a running show with three seated contestants nothing is
    // captured.
    void captureShowState(bool hasSaveGame) override;

private:
    GMRUserData* m_owner;
    bool m_newerThanFile = false;
};
