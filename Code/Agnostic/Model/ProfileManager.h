// ProfileManager: the twelve player-profile slots, the current one, the profile index
// "profiles.xml" and the lists of unlockable prizes. The thread that owns the game model.
#pragma once

#include "Agnostic/Model/GMRPlayerProfile.h"
#include "Utilities/FString.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

class FSerializer;
class GSSaveFileAccess;
struct GSKeptFiles;
class GMRUserData;

class ProfileManager {
public:
    static constexpr std::int32_t k_slots = 12;
    static constexpr std::size_t k_maxNameLength = 12;

    explicit ProfileManager(GMRUserData* owner);
    ProfileManager(const ProfileManager&) = default;
    ProfileManager& operator=(const ProfileManager&) = default;
    virtual ~ProfileManager() = default;

    // "CurrentProfileId", then the map "Profiles".
    virtual void serialize(FSerializer& serializer);
    // Writes "profiles.xml"; true when written. A failed write leaves the index newer than its
    // file until a later one succeeds.
    virtual bool save();
    // Makes slot `index` current, saves the index and returns the slot; none (and nothing
    // written) for an index outside the slots.
    virtual GMRPlayerProfile* selectSlot(std::int32_t index);
    // Reads the prize lists from the document `name` (the first match over the mounts),
    // replacing those held; false (lists unchanged) when there is no such document.
    virtual bool loadPrizeLists(const FString& name);

    // Loads every slot file, then the index. A profile read owns the items it wears (those saved
    // before that rule may lack them: they are added, and saved with its next save). A file that
    // is missing is written afresh (an empty slot, an empty index); one that exists but is
    // rejected (damaged, or saved with other salts) is first kept aside under a new name, never
    // written over, and the player is told once which files were kept. One that cannot be moved
    // stays as it is: nothing writes over it while it is there, its slot is empty and no new
    // profile goes into it, and the player is told that too. One that cannot be read just now is
    // left as it is, its slot out of play until a later load reads it, and the player is told.
    //
    // A slot that holds a live profile (a later load in the same run) is never emptied nor read
    // over by its file: a profile newer than its file (its last save failed, or its delete's) is
    // saved again instead of read; one whose file was rejected and kept aside is written again
    // whole; one whose file is held goes to the first free slot (recorded in the index), and the
    // player is told where; once that file reads again, an older copy of the profile in it is
    // emptied. Every slot and the index are read whatever a write does; the files that could not
    // be written are told once. False when a write failed.
    bool loadSlots();
    // Saves again each profile in play and the index when newer than their files, as loadSlots
    // does; for a later load of the user data that does not read the slots. False when a write
    // failed.
    bool saveAgainNewerThanFiles();
    // A later read of the index: it is read again unless newer than its file; then it is saved
    // again instead. True when the index and its file agree.
    bool reloadIndex();
    bool isIndexNewerThanFile() const { return m_indexNewerThanFile; }
    // When the current slot is not in use and another is, the first used slot becomes current
    // and the index is saved. False when nothing changed.
    bool selectUsedSlotWhenCurrentIsFree();
    // The current slot; none when the current index is outside the slots.
    GMRPlayerProfile* getCurrentProfile();
    GMRPlayerProfile* slot(std::int32_t index);
    std::int32_t countUsedProfiles() const;
    // False for an index outside the slots.
    bool isSlotUsed(std::int32_t index) const;
    // The slot of the n-th used slot (from 0); 0 when there are not that many.
    std::int32_t findNthUsedSlot(std::int32_t n) const;
    // Puts a new profile into the first free slot (one that was read and is empty, not one whose
    // damaged file stays in its place) and makes it current: its name, its look (named as the
    // profile), the unlocked items `unlocks` and the items the look wears, written in one save.
    // False for a name over 12 characters (reported), a name in use, no free slot (the index is
    // saved), or a failed save, which leaves the slot and the current profile as they were
    // (unless only the save's end failed: its file then reads back as the new profile, which is
    // made). The index itself is left to the caller to save.
    bool createProfile(const FString& name, const AvatarVisualRecord& look = AvatarVisualRecord(),
                       const GSPrizeList& unlocks = {});
    // The entries of a prize list for one gender, in file order; empty for a list the file
    // does not have.
    GSPrizeList prizesForGender(std::int32_t list, bool male) const;

    std::int32_t m_currentProfileId = 0;
    // "Profiles": by slot, the name of a profile in play that left the slot for another while the
    // slot's file was held (damaged, not movable): that file holds an older copy of it. The record
    // ends once the file is read and no longer holds the profile (an older copy found is emptied).
    std::map<std::int32_t, FString> m_profiles;

private:
    // What a load did beyond the files it rejected, for the last lines of the player's warning.
    struct LoadReport {
        std::vector<std::int32_t> leftOut;  // slots whose file was rejected, not in play
        bool notInPlay = false;  // a rejected file's profile is not in play (nor in another slot)
        bool savedAgain = false;  // a profile in play was written again over its kept file
        std::vector<FString> moved;  // profiles in play saved elsewhere, or not at all
    };

    // True for a slot a new profile may go into: its file was read (loaded, or found missing or
    // rejected and written afresh), it is empty, and no held file stands in its place.
    bool isFree(std::int32_t index) const;
    bool loadSlot(std::int32_t index, GSKeptFiles& files, LoadReport& report);
    // True for a slot whose profile in memory is saved again rather than read over: newer than
    // its file (its last save failed, or its delete's), or in play while its file is held.
    bool mustSaveRatherThanRead(std::int32_t index) const;
    // A slot that must be saved rather than read, saved: when its file is held, the file is read
    // first (a hold ends once it reads again), then saveInPlay.
    bool saveAgain(std::int32_t index, LoadReport& report);
    // Saves the profile in play in the slot; when its file is held, into the first free slot,
    // which it then holds (the report says where, or that it could not be saved).
    bool saveInPlay(std::int32_t index, LoadReport& report);
    void tellReport(const GSKeptFiles& files, const LoadReport& report);
    // Ends the records of profiles that left their slots whose files now read: an older copy of
    // the profile found there is emptied. False when a write failed.
    bool settleMovedProfiles();

    std::vector<GSPrizeList> m_prizeLists;
    std::array<GMRPlayerProfile, k_slots> m_slots;
    std::array<bool, k_slots> m_read{};
    GMRUserData* m_owner;
    bool m_indexNewerThanFile = false;
};
