/*
 * Keeps a player's progress, show records and unlocked clothing, and moves them through a
 * serializer. The outfit table has two genders of five categories: the constructor,
 * resetUnlockedOutfits and a read in serialize all restore that shape, and the lookups index it
 * without checking sizes. The unlocked-shows count and the drawn list live in maps under fixed
 * keys, which have to be filled, as markEmpty does, before their getters are used. Of the methods
 * here, only reset and incrementShowCounter call save; after the others it is left to the caller.
 */
#include "PlayerData/GSPlayerProfile.h"

#include "PlayerData/GSSavedContainers.h"
#include "Utilities/FDebug.h"

#include <algorithm>

void GSPrizeEntry::serialize(FSerializer& serializer) {
    gssaved::serializeValue(serializer, "Male", m_male);
    serializeInt(serializer, "Type", m_type);
    serializeInt(serializer, "Id", m_id);
}

GSPrizeList wornItemsOf(const AvatarVisualRecord& look) {
    GSPrizeList items;
    if (look.m_baseAvatar.empty() || look.m_baseAvatar == u"NULL") return items;
    // The order follows the category numbers, so worn[category - 1] fits: eyewear 3 becomes id 3
    // of type 2. Index 0 counts as worn; only negative ones are skipped.
    const std::int32_t worn[] = {look.m_hairstyle, look.m_eyewear, look.m_top, look.m_bottom, look.m_footwear};
    for (std::int32_t category = 1; category <= GSPlayerProfile::k_categories; ++category)
        if (worn[category - 1] >= 0) items.push_back({look.isMale(), worn[category - 1], category});
    return items;
}

GSPlayerProfile::GSPlayerProfile() { resetUnlockedOutfits(); }

void GSPlayerProfile::serialize(FSerializer& serializer) {
    gssaved::serializeValue(serializer, "profileName", m_profileName);
    serializeInt(serializer, "idScreen", m_idScreen);
    serializeInt(serializer, "idShow", m_idShow);
    serializeInt(serializer, "phase", m_phase);
    serializeInt(serializer, "playerTurns", m_playerTurns);
    serializeInt(serializer, "round", m_round);
    std::int32_t section = -1;
    serializer.beginArray("avatarInfo", section);
    m_avatar.serialize(serializer);
    serializer.endArray("avatarInfo");
    gssaved::serializeValue(serializer, "unlockedOutfits", m_unlockedOutfits);
    gssaved::serializeValue(serializer, "hasASaveGame", m_hasASaveGame);
    gssaved::serializeValue(serializer, "file", m_file);
    gssaved::serializeValue(serializer, "Player", m_player);
    gssaved::serializeValue(serializer, "Show", m_show);
    gssaved::serializeValue(serializer, "InformationSave", m_informationSave);
    gssaved::serializeValue(serializer, "ArraySave", m_arraySave);
    if (serializer.m_reading == 1) {
        // Every gender and category exists whatever the file held.
        m_unlockedOutfits.resize(k_genders);
        // The outer resize comes first so that added genders get their categories too; ids already
        // read stay, and categories beyond the five are dropped.
        for (auto& gender : m_unlockedOutfits) gender.resize(k_categories);
    }
}

void GSPlayerProfile::markEmpty() {
    m_profileName = k_emptyName;
    m_informationSave.erase(k_unlockedShows);
    // emplace leaves an existing key alone, hence the erase before it; try_emplace below relies on
    // the same rule to keep a list already there.
    m_informationSave.emplace(k_unlockedShows, 0);
    m_arraySave.try_emplace(k_drawnStageAssets);
}

void GSPlayerProfile::reset() {
    markEmpty();
    save();
}

void GSPlayerProfile::incrementShowCounter() {
    // Read before the erase: a missing count raises the error with the map untouched.
    const std::int32_t count = getSavedInformation();
    m_informationSave.erase(k_unlockedShows);
    m_informationSave.emplace(k_unlockedShows, count + 1);
    save();
}

std::int32_t GSPlayerProfile::getSavedInformation() const {
    const auto found = m_informationSave.find(k_unlockedShows);
    if (found == m_informationSave.end()) {
        raiseError(beginError(F_SOURCE_TAG) << "Saved information in GSPlayerProfile not found.");
    }
    return found->second;
}

// The reference points into the map, so what the caller adds or removes changes the profile
// itself.
std::vector<std::int32_t>& GSPlayerProfile::getSavedArray() {
    const auto found = m_arraySave.find(k_drawnStageAssets);
    if (found == m_arraySave.end()) raiseError(beginError(F_SOURCE_TAG) << "Saved Array in GSPlayerProfile not found.");
    return found->second;
}

void GSPlayerProfile::resetQuestionFlags() { m_arraySave[k_drawnStageAssets].clear(); }

// Puts a new record in place of the old one instead of changing it, so copies of the profile that
// share the old one keep their values. With 500 points and 2 wins stored, a won show of 300 gives
// 500 and 3.
void GSPlayerProfile::storeShowRecord(std::int32_t showId, std::int32_t score, bool won) {
    auto record = FSharedPtr<ShowHistoryRecord>::wrap(new ShowHistoryRecord);
    record->m_showId = showId;
    record->m_showHighScore = score;
    record->m_showWinTimes = won ? 1 : 0;
    const auto found = m_show.find(showId);
    if (found != m_show.end()) {
        record->m_showWinTimes += found->second->m_showWinTimes;
        record->m_showHighScore = std::max(score, found->second->m_showHighScore);
        m_show.erase(found);
    }
    m_show.emplace(showId, record);
}

std::int32_t GSPlayerProfile::getShowHighScore(std::int32_t showId) const {
    const auto found = m_show.find(showId);
    return found == m_show.end() ? 0 : found->second->m_showHighScore;
}

std::vector<std::int32_t> GSPlayerProfile::getUnlockedOutfits(std::int32_t gender, std::int32_t category) const {
    if (gender < 0 || gender >= k_genders || category < 1 || category > k_categories) return {};
    return m_unlockedOutfits[gender][category - 1];
}

void GSPlayerProfile::unlockOutfits(const GSPrizeList& prizes) {
    for (const GSPrizeEntry& prize : prizes) {
        if (prize.m_type < 1 || prize.m_type > k_categories) continue;
        // Males are row 1 and females row 0, and category 1 is stored at index 0.
        std::vector<std::int32_t>& ids = m_unlockedOutfits[prize.m_male ? 1 : 0][prize.m_type - 1];
        if (std::find(ids.begin(), ids.end(), prize.m_id) == ids.end()) ids.push_back(prize.m_id);
    }
}

bool GSPlayerProfile::unlockWornItems() {
    // unlockOutfits only adds ids, so a difference from this copy means something was missing.
    const auto before = m_unlockedOutfits;
    unlockOutfits(wornItemsOf(m_avatar));
    return m_unlockedOutfits != before;
}

void GSPlayerProfile::resetUnlockedOutfits() {
    m_unlockedOutfits.assign(k_genders, std::vector<std::vector<std::int32_t>>(k_categories));
}
