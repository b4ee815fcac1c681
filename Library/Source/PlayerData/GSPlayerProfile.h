// GSPlayerProfile: everything the game keeps about one player: name, avatar, unlocked clothing,
// progress through the shows, per-show records, stage items already used and the snapshot of a
// show in progress. The game's concrete profile adds saving and the capture of the running show.
// Profiles are copied by value (the twelve slots, the snapshot of a save); copies share the
// history and show records. The thread that owns the profile manager uses them.
#pragma once

#include "PlayerData/AvatarVisualRecord.h"
#include "PlayerData/GSPlayerHistory.h"
#include "Utilities/FSerializer.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <map>
#include <vector>

class FSerializer;

// One unlockable prize: for male or female avatars, its item id and its clothing category (1 to 5).
struct GSPrizeEntry {
    bool m_male = false;
    std::int32_t m_id = 0;
    std::int32_t m_type = -1;

    // "Male", "Type", "Id".
    void serialize(FSerializer& serializer);
};
using GSPrizeList = std::vector<GSPrizeEntry>;

// The items a look wears, one entry per category (1 hairstyle to 5 footwear) for its gender; none
// for a look without a base avatar, nor for a category it leaves bare (a negative index).
GSPrizeList wornItemsOf(const AvatarVisualRecord& look);

// A prize entry inside a prize list is a record section holding its elements.
inline void serializeValue(FSerializer& serializer, const char* name, GSPrizeEntry& entry) {
    std::int32_t section = -1;
    serializer.beginArray(name, section);
    entry.serialize(serializer);
    serializer.endArray(name);
}

class GSPlayerProfile {
public:
    static constexpr const char16_t* k_emptyName = u"<>";
    // Keys of the saved information and saved arrays.
    static constexpr std::int32_t k_unlockedShows = 3;
    static constexpr std::int32_t k_drawnStageAssets = 4;
    static constexpr std::int32_t k_genders = 2;
    static constexpr std::int32_t k_categories = 5;

    GSPlayerProfile();
    GSPlayerProfile(const GSPlayerProfile&) = default;
    GSPlayerProfile& operator=(const GSPlayerProfile&) = default;
    virtual ~GSPlayerProfile() = default;

    // The elements of a profile file: "profileName", "idScreen", "idShow", "phase",
    // "playerTurns", "round", "avatarInfo", "unlockedOutfits", "hasASaveGame", "file", "Player",
    // "Show", "InformationSave", "ArraySave".
    virtual void serialize(FSerializer& serializer);
    // Writes the profile into its file; true when written.
    virtual bool save() = 0;
    // Records the running show into the profile and saves it.
    virtual void captureShowState(bool hasSaveGame) = 0;

    // Marks the slot empty ("<>"), sets the unlocked-shows count to 0 and makes sure the drawn
    // stage assets list exists. Everything else stays. Does not save.
    void markEmpty();
    // markEmpty, then saves.
    void reset();
    // Unlocked-shows count + 1, then saves.
    void incrementShowCounter();
    // The unlocked-shows count; raises "Saved information in GSPlayerProfile not found." when absent.
    std::int32_t getSavedInformation() const;
    // The stage-asset numbers already drawn; raises "Saved Array in GSPlayerProfile not found."
    // when absent.
    std::vector<std::int32_t>& getSavedArray();
    // Empties the drawn stage-asset list (made when absent). Does not save.
    void resetQuestionFlags();

    // Adds or updates the record of a show: the higher score, one more win when won. Does not save.
    void storeShowRecord(std::int32_t showId, std::int32_t score, bool won);
    // The show's high score; 0 when it has no record.
    std::int32_t getShowHighScore(std::int32_t showId) const;

    // The unlocked item ids of a gender (0, 1) and category (1 to 5); empty outside those.
    std::vector<std::int32_t> getUnlockedOutfits(std::int32_t gender, std::int32_t category) const;
    // Adds each entry's id to its gender and category once. Entries outside the categories are
    // ignored. Does not save.
    void unlockOutfits(const GSPrizeList& prizes);
    // Adds the items the avatar wears (wornItemsOf): a profile owns what it wears. True when one
    // was missing. Does not save.
    bool unlockWornItems();
    void resetUnlockedOutfits();

    void setProfileName(const FString& name) { m_profileName = name; }
    const FString& getProfileName() const { return m_profileName; }
    bool isEmptySlot() const { return m_profileName == k_emptyName; }
    void setFile(const FString& file) { m_file = file; }
    const FString& getFile() const { return m_file; }
    AvatarVisualRecord& getAvatarVisual() { return m_avatar; }
    const AvatarVisualRecord& getAvatarVisual() const { return m_avatar; }

    AvatarVisualRecord m_avatar;
    FString m_profileName = k_emptyName;
    // [gender][category - 1] -> item ids.
    std::vector<std::vector<std::vector<std::int32_t>>> m_unlockedOutfits;
    std::int32_t m_idScreen = -1;
    std::int32_t m_idShow = -1;
    std::int32_t m_phase = -1;
    std::int32_t m_playerTurns = -1;
    std::int32_t m_round = -1;
    bool m_hasASaveGame = false;
    bool m_resumingSavedShow = false;  // not saved
    std::map<std::int32_t, FSharedPtr<GSPlayerHistory>> m_player;  // by seat
    std::map<std::int32_t, std::int32_t> m_informationSave;
    std::map<std::int32_t, std::vector<std::int32_t>> m_arraySave;
    std::map<std::int32_t, FSharedPtr<ShowHistoryRecord>> m_show;  // by show number
    FString m_file;
};
