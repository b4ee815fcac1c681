/*
 * Builds, saves and looks up the records of a contestant and of a show's results. Both serialize
 * methods use the same calls for reading and writing, so the direction is the serializer's and a
 * field is listed once. create leaves the information map empty: getSavedInformation raises an
 * error until a value is put under the key asked for.
 */
#include "PlayerData/GSPlayerHistory.h"

#include "PlayerData/GSSavedContainers.h"
#include "Utilities/FDebug.h"

FSharedPtr<GSPlayerHistory> GSPlayerHistory::create(std::int32_t playerId, const AvatarVisualRecord& avatar,
                                                    std::int32_t score, std::int32_t type, std::int32_t playOrder,
                                                    std::int32_t hotKey) {
    auto record = FSharedPtr<GSPlayerHistory>::wrap(new GSPlayerHistory);
    record->m_playerId = playerId;
    // A copy: later changes to the caller's avatar do not reach the record.
    record->m_playerAvatar = avatar;
    record->m_playerScore = score;
    record->m_playerType = type;
    record->m_playerPlayOrder = playOrder;
    record->m_playerHotKey = hotKey;
    return record;
}

void GSPlayerHistory::serialize(FSerializer& serializer) {
    serializeInt(serializer, "playerId", m_playerId);
    std::int32_t section = -1;
    // The section keeps the avatar's own elements apart from the record's.
    serializer.beginArray("playerAvatar", section);
    m_playerAvatar.serialize(serializer);
    serializer.endArray("playerAvatar");
    serializeInt(serializer, "playerScore", m_playerScore);
    serializeInt(serializer, "playerType", m_playerType);
    serializeInt(serializer, "playerPlayOrder", m_playerPlayOrder);
    serializeInt(serializer, "playerHotKey", m_playerHotKey);
    gssaved::serializeValue(serializer, "informationPlayer", m_informationPlayer);
}

std::int32_t GSPlayerHistory::getSavedInformation(std::int32_t key) const {
    const auto found = m_informationPlayer.find(key);
    if (found == m_informationPlayer.end()) {
        // The return below counts on raiseError not coming back, as `found` is the end iterator
        // here.
        raiseError(beginError(F_SOURCE_TAG) << "Saved information in GSPlayerHistory not found.");
    }
    return found->second;
}

void ShowHistoryRecord::serialize(FSerializer& serializer) {
    serializeInt(serializer, "showId", m_showId);
    serializeInt(serializer, "showHighScore", m_showHighScore);
    serializeInt(serializer, "showWinTimes", m_showWinTimes);
}
