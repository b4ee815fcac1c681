// GSPlayerHistory: one contestant of a show (who, how they look, score, how they play and the
// counters of the show in progress); a contestant and its profile's saved show share it.
// ShowHistoryRecord: a profile's best score and number of wins in one show. Both are held
// through shared handles; the thread that owns the profile uses them.
#pragma once

#include "PlayerData/AvatarVisualRecord.h"
#include "Utilities/FSharedPtr.h"

#include <cstdint>
#include <map>

class FSerializer;

class GSPlayerHistory {
public:
    // Keys of the information map written by a profile's capture of a show.
    enum InformationKey : std::int32_t { k_earnedSpins = 0, k_passedSpins = 1, k_grumkins = 2 };

    GSPlayerHistory() = default;
    virtual ~GSPlayerHistory() = default;

    static FSharedPtr<GSPlayerHistory> create(std::int32_t playerId, const AvatarVisualRecord& avatar,
                                              std::int32_t score, std::int32_t type, std::int32_t playOrder,
                                              std::int32_t hotKey);

    // "playerId", "playerAvatar" (a section), "playerScore", "playerType", "playerPlayOrder",
    // "playerHotKey", "informationPlayer" (a map), in that order.
    virtual void serialize(FSerializer& serializer);

    // The value under `key`; raises "Saved information in GSPlayerHistory not found." when absent.
    std::int32_t getSavedInformation(std::int32_t key) const;

    std::int32_t m_playerId = -1;
    AvatarVisualRecord m_playerAvatar;
    std::int32_t m_playerScore = 0;
    std::int32_t m_playerType = 0;  // 0 human, 1 computer
    std::int32_t m_playerHotKey = -1;
    std::int32_t m_playerPlayOrder = -1;
    std::map<std::int32_t, std::int32_t> m_informationPlayer;
};

class ShowHistoryRecord {
public:
    virtual ~ShowHistoryRecord() = default;

    // "showId", "showHighScore", "showWinTimes".
    virtual void serialize(FSerializer& serializer);

    std::int32_t m_showId = 0;
    std::int32_t m_showHighScore = 0;
    std::int32_t m_showWinTimes = 0;
};
